# The recorder between the replayer and the plug-in (cmake -P). Definitions:
#   REPLAY, RECORDER, PLUGIN  the Linux replayer, libcabguard-rec.so and
#                             libcabguard.so
#   LOG                       a call log; its settings files lie beside it
#   WORK                      a scratch folder of this test's own
#   VERSION                   the project's version, which both builds carry
#   WIN_BUILD_DIR             set: the same with cabguard-rec.dll, cabguard.dll
#                             and the Windows replayer of that cross build
#                             under Wine
# Through the recorder the host gets exactly what the plug-in gives it; the
# log the recorder writes holds the same calls and checks to 0 differences
# on both builds.
cmake_minimum_required(VERSION 3.20)

get_filename_component(log_dir "${LOG}" DIRECTORY)
file(REMOVE_RECURSE "${WORK}")
file(GLOB settings "${log_dir}/*.ini")
file(MAKE_DIRECTORY "${WORK}/direct" "${WORK}/linux")
file(COPY "${PLUGIN}" ${settings} DESTINATION "${WORK}/direct")
file(COPY "${PLUGIN}" "${RECORDER}" ${settings} DESTINATION "${WORK}/linux")
get_filename_component(recorder_name "${RECORDER}" NAME)

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_FILE "${out}" ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit status ${rc}\n${err}")
  endif()
endfunction()
function(same a b what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${b}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${what}: ${b} differs from ${a}")
  endif()
endfunction()
# The one log the recorder wrote in folder.
function(recorded folder var)
  file(GLOB logs "${folder}/cabguard-logs/*.log")
  list(LENGTH logs n)
  if(NOT n EQUAL 1 OR EXISTS "${folder}/cabguard-logs/cabguard-rec-problem.txt")
    message(FATAL_ERROR "${folder}: ${n} logs, expected 1, and no problem file")
  endif()
  set(${var} "${logs}" PARENT_SCOPE)
endfunction()
function(check_agrees replay plugin_dir log)
  execute_process(COMMAND ${ARGN} "${replay}" --check "${plugin_dir}" "${log}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "the replay agrees with the recording")
    message(FATAL_ERROR "--check ${log} on ${plugin_dir}: exit status ${rc}\n${out}${err}")
  endif()
endfunction()

run("${WORK}/direct.out" "${REPLAY}" "${WORK}/direct" "${LOG}")
run("${WORK}/linux.out" "${REPLAY}" --library "${WORK}/linux/${recorder_name}" "${LOG}")
same("${WORK}/direct.out" "${WORK}/linux.out" "through the recorder")
recorded("${WORK}/linux" linux_log)
# The log names the plug-in's build and the recorder's; a check on another
# build than the recorded one says so, and still compares.
function(versions_named log)
  file(STRINGS "${log}" versions REGEX "^#@ version ")
  if(NOT versions STREQUAL "#@ version plugin=${VERSION} recorder=${VERSION}")
    message(FATAL_ERROR "${log}: the version line is '${versions}'")
  endif()
endfunction()
versions_named("${linux_log}")
file(READ "${linux_log}" text)
string(REPLACE "#@ version plugin=${VERSION} " "#@ version plugin=0.9.0 " text "${text}")
file(WRITE "${WORK}/older.log" "${text}")
execute_process(COMMAND "${REPLAY}" --check "${WORK}/direct" "${WORK}/older.log"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES
   "\nwarning: the drive was recorded with plug-in 0.9.0; this replay loads ${VERSION}\n")
  message(FATAL_ERROR "--check on a log of another build: status ${rc}\n${out}${err}")
endif()
# The replayer keeps its arrays from frame to frame as a host does, so the
# recorder lists the host's arrays once, before the first frame, and then
# only what each frame changed.
file(STRINGS "${linux_log}" host_lines REGEX "^#< ")
list(LENGTH host_lines host_count)
if(NOT host_count EQUAL 1)
  message(FATAL_ERROR "${host_count} lines of the host's own changes, expected 1: ${linux_log}")
endif()
# The recorded calls, replayed plainly, give the same outputs again.
run("${WORK}/replayed.out" "${REPLAY}" "${WORK}/direct" "${linux_log}")
same("${WORK}/direct.out" "${WORK}/replayed.out" "the recorded log replayed")
check_agrees("${REPLAY}" "${WORK}/direct" "${linux_log}")
# The log alone is the whole case: it carries the settings files, so a
# plug-in without any beside it agrees too, and says where they came from;
# other files given instead are used, and said to be.
file(MAKE_DIRECTORY "${WORK}/bare")
file(COPY "${PLUGIN}" DESTINATION "${WORK}/bare")
execute_process(COMMAND "${REPLAY}" --check "${WORK}/bare" "${linux_log}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^settings: as the log recorded them at its Initialize")
  message(FATAL_ERROR "--check on a folder without settings: status ${rc}\n${out}${err}")
endif()
# The section drive's settings move its curves, so without them it differs.
get_filename_component(log_name "${log_dir}" NAME)
if(log_name STREQUAL "section")
  execute_process(COMMAND "${REPLAY}" --check --settings-dir "${WORK}/bare" "${WORK}/bare"
                          "${linux_log}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(said "^settings: the files in --settings-dir [^\n]*, not the ones the log records")
  if(NOT rc EQUAL 3 OR NOT out MATCHES "${said}" OR NOT out MATCHES "differs from the recording")
    message(FATAL_ERROR "--check with other settings: status ${rc}\n${out}${err}")
  endif()
endif()

if(WIN_BUILD_DIR)
  set(wine ${CMAKE_COMMAND} -E env "CABGUARD_WINEPREFIX=${WIN_BUILD_DIR}/wineprefix" bash
           "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh")
  set(win_replay "${WIN_BUILD_DIR}/replay/cabguard-replay.exe")
  file(MAKE_DIRECTORY "${WORK}/win-direct" "${WORK}/win")
  file(COPY "${WIN_BUILD_DIR}/src/cabguard.dll" ${settings} DESTINATION "${WORK}/win-direct")
  file(COPY "${WIN_BUILD_DIR}/src/cabguard.dll" "${WIN_BUILD_DIR}/recorder/cabguard-rec.dll"
       ${settings} DESTINATION "${WORK}/win")
  run("${WORK}/win.out" ${wine} "${win_replay}" --library "Z:${WORK}/win/cabguard-rec.dll"
      "Z:${LOG}")
  same("${WORK}/direct.out" "${WORK}/win.out" "through the recorder under Wine")
  recorded("${WORK}/win" win_log)
  versions_named("${win_log}")
  # Either build's recording checks on either build.
  check_agrees("${REPLAY}" "${WORK}/direct" "${win_log}")
  check_agrees("${win_replay}" "Z:${WORK}/win-direct" "Z:${win_log}" ${wine})
  check_agrees("${win_replay}" "Z:${WORK}/win-direct" "Z:${linux_log}" ${wine})

  # In folders named outside every ANSI code page (Polish and Cyrillic,
  # Greek, CJK, and U+10348 beyond the Basic Multilingual Plane) the replayer
  # takes the paths, the recorder finds itself, loads the plug-in beside it
  # and writes its log there, and the plug-in reads its settings.
  set(unicode "${WORK}/Lok ł Ж/Λ 車両 𐍈")
  file(MAKE_DIRECTORY "${unicode}")
  file(COPY "${WIN_BUILD_DIR}/src/cabguard.dll" "${WIN_BUILD_DIR}/recorder/cabguard-rec.dll"
       ${settings} DESTINATION "${unicode}")
  run("${WORK}/win-unicode.out" ${wine} "${win_replay}" --library "Z:${unicode}/cabguard-rec.dll"
      "Z:${LOG}")
  same("${WORK}/direct.out" "${WORK}/win-unicode.out" "through the recorder in ${unicode}")
  recorded("${unicode}" unicode_log)
  check_agrees("${REPLAY}" "${WORK}/direct" "${unicode_log}")

  # The recorder alone stops the train: every frame gives the emergency
  # notch (9 until the vehicle is described with at least one service
  # notch) with power cut, whatever the driver asks; nothing is recorded,
  # and the reason lies in the log folder.
  file(MAKE_DIRECTORY "${WORK}/win-alone")
  file(COPY "${WIN_BUILD_DIR}/recorder/cabguard-rec.dll" DESTINATION "${WORK}/win-alone")
  file(WRITE "${WORK}/alone.log" "Load\nInitialize 0\nSetPower 5\nSetReverser 1\n"
       "Elapse 0 60 1000\nSetVehicleSpec 5 0 0 0 0\nElapse 1 60 1020\n"
       "SetBrake 12\nSetVehicleSpec 0 0 0 0 0\nElapse 2 60 1040\nDispose\n")
  run("${WORK}/win-alone.out" ${wine} "${win_replay}" --library
      "Z:${WORK}/win-alone/cabguard-rec.dll" "Z:${WORK}/alone.log")
  file(STRINGS "${WORK}/win-alone.out" frames REGEX "^E ")
  string(REGEX REPLACE " [|][^;]*" "" handles "${frames}")
  if(NOT handles STREQUAL "E 9 0 1 0;E 6 0 1 0;E 9 0 1 0")
    message(FATAL_ERROR "without cabguard.dll the handles were: ${handles}")
  endif()
  file(GLOB alone_logs "${WORK}/win-alone/cabguard-logs/*.log")
  set(problem "${WORK}/win-alone/cabguard-logs/cabguard-rec-problem.txt")
  if(alone_logs OR NOT EXISTS "${problem}")
    message(FATAL_ERROR "without cabguard.dll: logs '${alone_logs}', and no ${problem}")
  endif()
  file(READ "${problem}" why)
  if(NOT why MATCHES "cannot load .*cabguard.dll.*no protection.*emergency brake")
    message(FATAL_ERROR "without cabguard.dll the problem file says: ${why}")
  endif()
endif()
