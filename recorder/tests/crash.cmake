# A recording host killed mid-drive (cmake -P). Definitions:
#   HOST            cabguard_rec_crash_host of the build under test
#   RECORDER        its recorder library, PLUGIN its plug-in
#   LOG             the drive's calls; its settings files lie beside it
#   FRAMES          the frame after which the host kills itself
#   REPLAY, LINUX_PLUGIN  the Linux replayer and plug-in that check the log
#   WORK            a scratch folder of this test's own
#   WIN_BUILD_DIR   set: HOST, RECORDER and PLUGIN are Windows files, run
#                   under Wine in that build's prefix
# The log holds every frame up to the last second of host time before the
# kill, ends at a whole line, and checks to 0 differences.
cmake_minimum_required(VERSION 3.20)

get_filename_component(log_dir "${LOG}" DIRECTORY)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/vehicle" "${WORK}/check")
file(GLOB settings "${log_dir}/*.ini")
file(COPY "${RECORDER}" "${PLUGIN}" ${settings} DESTINATION "${WORK}/vehicle")
file(COPY "${LINUX_PLUGIN}" DESTINATION "${WORK}/check")
get_filename_component(recorder_name "${RECORDER}" NAME)

set(launch "")
set(path_prefix "")
if(WIN_BUILD_DIR)
  set(launch ${CMAKE_COMMAND} -E env "WINEPREFIX=${WIN_BUILD_DIR}/wineprefix" WINEDEBUG=-all
             "WINEDLLOVERRIDES=mscoree,mshtml=" --unset=DISPLAY wine)
  set(path_prefix "Z:")
endif()
execute_process(COMMAND ${launch} "${HOST}" "${path_prefix}${WORK}/vehicle/${recorder_name}"
                        "${path_prefix}${LOG}" "${FRAMES}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc EQUAL 0 OR NOT out MATCHES "^([0-9]+) ([0-9]+) (-?[0-9]+)")
  message(FATAL_ERROR "the host was not killed mid-drive: status ${rc}\n${out}${err}")
endif()
set(driven ${CMAKE_MATCH_1})
set(settled ${CMAKE_MATCH_2})
if(settled LESS 10)
  message(FATAL_ERROR "only ${settled} frames lie a second before the kill: drive longer")
endif()

file(GLOB logs "${WORK}/vehicle/cabguard-logs/*.log")
list(LENGTH logs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "${n} logs after the crash, expected 1")
endif()
file(READ "${logs}" text)
string(LENGTH "${text}" size)
math(EXPR last "${size} - 1")
string(SUBSTRING "${text}" ${last} 1 end)
if(NOT end STREQUAL "\n")
  message(FATAL_ERROR "the log does not end at a whole line")
endif()
if(text MATCHES "\nDispose\n")
  message(FATAL_ERROR "the log has a Dispose: the host was not killed mid-drive")
endif()
file(STRINGS "${logs}" elapses REGEX "^Elapse ")
list(LENGTH elapses kept)
if(kept LESS settled OR kept GREATER driven)
  message(FATAL_ERROR "the log keeps ${kept} frames of the ${driven} driven; every one of the "
                      "${settled} up to a second before the kill must be there")
endif()

# Every line whole and readable, the settings from the log itself.
execute_process(COMMAND "${REPLAY}" --check "${WORK}/check" "${logs}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "the replay agrees with the recording")
  message(FATAL_ERROR "--check on the log after the crash: status ${rc}\n${out}${err}")
endif()
message(STATUS "killed after ${driven} frames; the log keeps ${kept}, ${settled} required")
