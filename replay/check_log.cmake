# cabguard-replay --check on a drive recorded by cabguard-sim (cmake -P).
# Definitions:
#   SIM, REPLAY, PLUGIN  the Linux emulator, replayer and libcabguard.so
#   SCENARIO             the scenario to record; its settings files lie beside it
#   WORK                 a scratch folder of this test's own
#   PYTHON               Python 3, which edits the recording
#   WIN_BUILD_DIR        set: also check the recording with the Windows
#                        replayer and cabguard.dll of that cross build under Wine
# The recording checks to 0 differences; a brake and a panel element planted
# into its results lines are each found at their frame, with both values;
# a log without results lines and a malformed results line are bad input.
cmake_minimum_required(VERSION 3.20)

get_filename_component(scenario_dir "${SCENARIO}" DIRECTORY)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/linux")
file(GLOB settings "${scenario_dir}/*.ini")
file(COPY "${PLUGIN}" ${settings} DESTINATION "${WORK}/linux")
execute_process(COMMAND "${SIM}" run "${SCENARIO}" --record "${WORK}/drive.log" --quiet
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cabguard-sim exit status ${rc}\n${err}")
endif()

function(check log status expect)
  execute_process(COMMAND "${REPLAY}" --check "${WORK}/linux" "${log}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL status)
    message(FATAL_ERROR "--check ${log}: exit status ${rc}, expected ${status}\n${out}${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "${expect}")
    message(FATAL_ERROR "--check ${log}: output does not match '${expect}'\n${out}${err}")
  endif()
endfunction()

check("${WORK}/drive.log" 0 "drive.log: the replay agrees with the recording: [1-9][0-9]* frames")

# Plants a change into the results line of frame FRAME (counted from 1) and
# expects it found there, with the log line of that frame's Elapse. The log
# has some 25,000 lines: plant.py edits it, which CMake's script does slowly.
function(plant name frame from to expect)
  execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/plant.py" "${WORK}/drive.log"
                          "${WORK}/${name}.log" ${frame} "${from}" "${to}"
                  OUTPUT_VARIABLE planted_at ERROR_VARIABLE err RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: ${err}")
  endif()
  check("${WORK}/${name}.log" 3
        "${name}.log:${planted_at}: drive 1, frame ${frame} \\(frame ${frame} of the log\\) differs from the recording:\n  ${expect}\n$")
endfunction()
plant(brake 100 "^#= E ([0-9]+)" "#= E 9\\1" "brake: recorded 9[0-9]+, replayed [0-9]+")
plant(panel 120 "^(#= E [-0-9 ]+) \\|" "\\1 | 3=777" "panel\\[3\\]: recorded 777, replayed [-0-9]+")

# Without results lines, or with one that cannot be read.
execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/plant.py" "${WORK}/drive.log"
                        "${WORK}/plain.log" --calls RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "plain.log: ${err}")
endif()
check("${WORK}/plain.log" 2 "plain.log: no results lines to check against")
file(WRITE "${WORK}/malformed.log" "Load\nGetPluginVersion\n#= V\n")
check("${WORK}/malformed.log" 2 "malformed.log:3: results line is neither")
file(WRITE "${WORK}/orphan.log" "Load\n#= E 0 0 0 0 | |\n")
check("${WORK}/orphan.log" 2 "orphan.log:2: an Elapse results line after no Elapse")

if(WIN_BUILD_DIR)
  set(win_replay "${WIN_BUILD_DIR}/replay/cabguard-replay.exe")
  file(MAKE_DIRECTORY "${WORK}/win")
  file(COPY "${WIN_BUILD_DIR}/src/cabguard.dll" ${settings} DESTINATION "${WORK}/win")
  set(wine ${CMAKE_COMMAND} -E env "CABGUARD_WINEPREFIX=${WIN_BUILD_DIR}/wineprefix" bash
           "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
  execute_process(
    COMMAND ${wine} "${win_replay}" --check "Z:${WORK}/win" "Z:${WORK}/drive.log"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "the replay agrees with the recording")
    message(FATAL_ERROR "Windows --check: exit status ${rc}\n${out}${err}")
  endif()
endif()
