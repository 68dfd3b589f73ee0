# Tests of the replayer in the Linux build: every log under logs/ runs to its
# end (or to its malformed line), and with CABGUARD_WIN_BUILD_DIR set the
# Windows replayer gives the same bytes under Wine.
set(CABGUARD_WIN_BUILD_DIR "" CACHE PATH
    "Cross build folder whose cabguard-replay.exe is compared with the Linux one under Wine")

function(add_replay_test name log malformed)
  add_test(NAME replay.${name}
           COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:cabguard-replay>
                   -DPLUGIN=$<TARGET_FILE:cabguard> -DLOG=${log}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/work/${name} -DMALFORMED=${malformed}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/run_log.cmake)
  if(CABGUARD_WIN_BUILD_DIR)
    add_test(NAME replay.wine.${name}
             COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:cabguard-replay>
                     -DPLUGIN=$<TARGET_FILE:cabguard> -DLOG=${log}
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/work/wine.${name} -DMALFORMED=${malformed}
                     -DWIN_BUILD_DIR=${CABGUARD_WIN_BUILD_DIR}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/run_log.cmake)
    # One Wine prefix for all of them; starting it twice at once can fail.
    set_tests_properties(replay.wine.${name} PROPERTIES RESOURCE_LOCK cabguard_wineprefix)
  endif()
endfunction()

file(GLOB logs ${CMAKE_CURRENT_SOURCE_DIR}/logs/*/call.log)
foreach(log IN LISTS logs)
  get_filename_component(dir ${log} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  add_replay_test(${name} ${log} OFF)
endforeach()
file(GLOB malformed_logs ${CMAKE_CURRENT_SOURCE_DIR}/logs/malformed/*.log)
foreach(log IN LISTS malformed_logs)
  get_filename_component(name ${log} NAME_WE)
  add_replay_test(malformed.${name} ${log} ON)
endforeach()

# The command line and errors before the first call: the emulator's exit
# statuses (2 for usage and bad input) and a message naming what was wrong.
function(add_replay_cli_test name status expect)
  string(REPLACE ";" "|" args "${ARGN}")
  add_test(NAME replay.cli.${name}
           COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:cabguard-replay> "-DARGS=${args}"
                   -DINPUT=/dev/null -DSTATUS=${status} "-DEXPECT=${expect}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/run_cli.cmake)
endfunction()
set(plugin_dir $<TARGET_FILE_DIR:cabguard>)
set(logs ${CMAKE_CURRENT_SOURCE_DIR}/logs)
add_replay_cli_test(usage 2 "usage: cabguard-replay")
add_replay_cli_test(too_many 2 "usage: cabguard-replay" a b c)
add_replay_cli_test(help 0
  "usage: cabguard-replay \\[--check\\] \\[--settings-dir DIR\\] PLUGIN_DIR.*--check.*--version"
  --help)
add_replay_cli_test(version 0 "^cabguard-replay ${PROJECT_VERSION}\n$" --version)
add_replay_cli_test(unknown_option 2 "unknown option '--hepl' \\(did you mean '--help'\\?\\)"
                    --hepl)
add_replay_cli_test(no_plugin 2 "cannot load .*logs/libcabguard.so" ${logs})
add_replay_cli_test(plugin_not_a_folder 2 "no-such is not a folder" ${logs}/no-such)
add_replay_cli_test(no_log 2 "cannot open .*no-such.log" ${plugin_dir} ${logs}/no-such.log)
add_replay_cli_test(log_is_a_folder 2 "logs is a folder, not a call log" ${plugin_dir} ${logs})
add_replay_cli_test(malformed 2 "bad_float.log:[0-9]+: " ${plugin_dir} ${logs}/malformed/bad_float.log)
add_replay_cli_test(empty_stdin 0 "^cabguard-replay: settings: the log records none, so the result depends on the settings given \\(the files beside [^\n]*\\)\n$" ${plugin_dir} -)

# The plug-in named by its file, and the default one: in a build folder the
# library in src/ beside the replayer's folder.
add_replay_cli_test(library_file 0 "E [0-9]+ [0-9]+ -?[0-9]+ -?[0-9]+ [|]"
                    --library $<TARGET_FILE:cabguard> ${logs}/pattern/call.log)
add_replay_cli_test(default_plugin 0 "E [0-9]+ [0-9]+ -?[0-9]+ -?[0-9]+ [|]" ${logs}/pattern/call.log)
add_replay_cli_test(library_missing 2 "cannot load .*no-such.so" --library ${logs}/no-such.so -)

# --check on a drive the emulator records, on this build and, with a cross
# build, on the Windows one.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME replay.check
         COMMAND ${CMAKE_COMMAND} -DSIM=$<TARGET_FILE:cabguard-sim>
                 -DREPLAY=$<TARGET_FILE:cabguard-replay> -DPLUGIN=$<TARGET_FILE:cabguard>
                 -DSCENARIO=${PROJECT_SOURCE_DIR}/sim/examples/pattern_stop/pattern_stop.json
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/work/check
                 -DWIN_BUILD_DIR=${CABGUARD_WIN_BUILD_DIR} -DPYTHON=${Python3_EXECUTABLE}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_log.cmake)
if(CABGUARD_WIN_BUILD_DIR)
  set_tests_properties(replay.check PROPERTIES RESOURCE_LOCK cabguard_wineprefix)
endif()
