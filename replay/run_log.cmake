# Runs one call log through cabguard-replay (cmake -P). Definitions:
#   REPLAY, PLUGIN  the Linux replayer and libcabguard.so
#   LOG             the call log; its settings files lie beside it
#   WORK            a scratch folder of this test's own
#   MALFORMED       ON: the log names the line and message it must fail with
#   WIN_BUILD_DIR   set: also run the Windows replayer of that cross build
#                   under Wine and compare its output byte for byte
cmake_minimum_required(VERSION 3.20)

get_filename_component(log_dir "${LOG}" DIRECTORY)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/linux")
file(GLOB settings "${log_dir}/*.ini")

# The plug-in reads its settings from its own folder, so each build gets a
# folder with the library and copies of the settings.
file(COPY "${PLUGIN}" ${settings} DESTINATION "${WORK}/linux")
execute_process(COMMAND "${REPLAY}" "${WORK}/linux" "${LOG}"
                OUTPUT_FILE "${WORK}/linux.out" ERROR_VARIABLE linux_err RESULT_VARIABLE linux_rc)

# Outputs expected: one line per Elapse and GetPluginVersion call, up to the
# malformed line when there is one.
file(STRINGS "${LOG}" log_lines)
set(expected_calls 0)
set(stop_line 0)
if(MALFORMED)
  file(STRINGS "${LOG}" header REGEX "^# expect-(line|message): ")
  string(REGEX REPLACE ".*# expect-line: ([0-9]+).*" "\\1" stop_line "${header}")
  string(REGEX REPLACE ".*# expect-message: ([^;\r]*).*" "\\1" message "${header}")
endif()
set(n 0)
foreach(line IN LISTS log_lines)
  math(EXPR n "${n} + 1")
  if(MALFORMED AND n GREATER_EQUAL stop_line)
    break()
  endif()
  if(line MATCHES "^[ \t]*(Elapse|GetPluginVersion)([ \t\r]|$)")
    math(EXPR expected_calls "${expected_calls} + 1")
  endif()
endforeach()

file(STRINGS "${WORK}/linux.out" out_lines)
list(LENGTH out_lines out_count)
if(NOT out_count EQUAL expected_calls)
  message(FATAL_ERROR "${out_count} output lines, expected ${expected_calls}\n${linux_err}")
endif()
foreach(line IN LISTS out_lines)
  if(NOT line MATCHES "^(V -?[0-9]+|E( -?[0-9]+)+ \\|( [0-9]+=-?[0-9]+)* \\|( [0-9]+=-?[0-9]+)*)$")
    message(FATAL_ERROR "output line not in the output format: ${line}")
  endif()
endforeach()

if(MALFORMED)
  if(NOT linux_rc EQUAL 2)
    message(FATAL_ERROR "exit status ${linux_rc}, expected 2\n${linux_err}")
  endif()
  string(FIND "${linux_err}" "${LOG}:${stop_line}: ${message}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "error message '${linux_err}' lacks '${LOG}:${stop_line}: ${message}'")
  endif()
elseif(NOT linux_rc EQUAL 0 OR NOT linux_err MATCHES "^cabguard-replay: settings: [^\n]*\n$")
  message(FATAL_ERROR "exit status ${linux_rc}\n${linux_err}")
endif()

if(WIN_BUILD_DIR)
  set(win_replay "${WIN_BUILD_DIR}/replay/cabguard-replay.exe")
  set(win_plugin "${WIN_BUILD_DIR}/src/cabguard.dll")
  foreach(f "${win_replay}" "${win_plugin}")
    if(NOT EXISTS "${f}")
      message(FATAL_ERROR "${f} not built")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${WORK}/win")
  file(COPY "${win_plugin}" ${settings} DESTINATION "${WORK}/win")
  # The Windows program reads the log from standard input, the Linux one from
  # the file, so that both ways are used. Z: is the root of the Unix tree.
  set(wine ${CMAKE_COMMAND} -E env "CABGUARD_WINEPREFIX=${WIN_BUILD_DIR}/wineprefix" bash
           "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
  execute_process(
    COMMAND ${wine} "${win_replay}" "Z:${WORK}/win"
    INPUT_FILE "${LOG}" OUTPUT_FILE "${WORK}/win.out" ERROR_VARIABLE win_err
    RESULT_VARIABLE win_rc)
  if(NOT win_rc EQUAL linux_rc)
    message(FATAL_ERROR "Windows exit status ${win_rc}, Linux ${linux_rc}\n${win_err}")
  endif()
  if(MALFORMED)
    string(FIND "${win_err}" "<stdin>:${stop_line}: ${message}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "Windows error message '${win_err}' lacks the line and message")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/linux.out" "${WORK}/win.out"
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "Windows output ${WORK}/win.out differs from Linux output ${WORK}/linux.out")
  endif()
endif()
