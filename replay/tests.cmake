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

# Errors before the first call: exit status 1 and a message.
add_test(NAME replay.usage COMMAND cabguard-replay)
add_test(NAME replay.no_plugin COMMAND cabguard-replay ${CMAKE_CURRENT_SOURCE_DIR}/logs)
add_test(NAME replay.no_log
         COMMAND cabguard-replay $<TARGET_FILE_DIR:cabguard> ${CMAKE_CURRENT_SOURCE_DIR}/no-such.log)
set_tests_properties(replay.usage PROPERTIES PASS_REGULAR_EXPRESSION "usage: cabguard-replay")
set_tests_properties(replay.no_plugin PROPERTIES PASS_REGULAR_EXPRESSION "cannot load .*libcabguard.so")
set_tests_properties(replay.no_log PROPERTIES PASS_REGULAR_EXPRESSION "cannot open .*no-such.log")
