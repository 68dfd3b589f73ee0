# Tests of the recorder in the Linux build.
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(cabguard_recorder_tests tests/log_buffer_test.cpp tests/recorder_test.cpp
  tests/allocation_test.cpp ${PROJECT_SOURCE_DIR}/tests/alloc_counter.cpp)
target_include_directories(cabguard_recorder_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(cabguard_recorder_tests PRIVATE cabguard_recorder_core GTest::gtest_main)
target_compile_definitions(cabguard_recorder_tests PRIVATE
  CABGUARD_RECORDER="$<TARGET_FILE:cabguard-rec>"
  CABGUARD_PLUGIN="$<TARGET_FILE:cabguard>"
  CABGUARD_PARTIAL_PLUGIN="$<TARGET_FILE:cabguard_partial_plugin>"
  CABGUARD_LOGS_DIR="${PROJECT_SOURCE_DIR}/replay/logs")
add_dependencies(cabguard_recorder_tests cabguard-rec cabguard cabguard_partial_plugin)
gtest_discover_tests(cabguard_recorder_tests)

# The recorder between the replayer and the plug-in on every scripted log,
# and with a cross build the same under Wine for two of them (the modes of
# the others add nothing to what crosses the boundary).
file(GLOB recorder_logs ${PROJECT_SOURCE_DIR}/replay/logs/*/call.log)
foreach(log IN LISTS recorder_logs)
  get_filename_component(dir ${log} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  set(win_dir "")
  if(CABGUARD_WIN_BUILD_DIR AND name MATCHES "^(section|code)$")
    set(win_dir ${CABGUARD_WIN_BUILD_DIR})
  endif()
  add_test(NAME recorder.through.${name}
           COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:cabguard-replay>
                   -DRECORDER=$<TARGET_FILE:cabguard-rec> -DPLUGIN=$<TARGET_FILE:cabguard>
                   -DLOG=${log} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/work/${name}
                   -DVERSION=${PROJECT_VERSION}
                   -DWIN_BUILD_DIR=${win_dir}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/through_recorder.cmake)
  if(win_dir)
    set_tests_properties(recorder.through.${name} PROPERTIES RESOURCE_LOCK cabguard_wineprefix)
  endif()
endforeach()

# A recording host killed mid-drive: SIGKILL here, TerminateProcess under
# Wine with the cross build's recorder.
add_executable(cabguard_rec_crash_host tests/crash_host.cpp)
target_link_libraries(cabguard_rec_crash_host PRIVATE cabguard_hostlib)
set(crash_log ${PROJECT_SOURCE_DIR}/replay/logs/section/call.log)
add_test(NAME recorder.crash
         COMMAND ${CMAKE_COMMAND} -DHOST=$<TARGET_FILE:cabguard_rec_crash_host>
                 -DRECORDER=$<TARGET_FILE:cabguard-rec> -DPLUGIN=$<TARGET_FILE:cabguard>
                 -DLOG=${crash_log} -DFRAMES=400 -DREPLAY=$<TARGET_FILE:cabguard-replay>
                 -DLINUX_PLUGIN=$<TARGET_FILE:cabguard> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/work/crash
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/crash.cmake)
if(CABGUARD_WIN_BUILD_DIR)
  add_test(NAME recorder.crash.wine
           COMMAND ${CMAKE_COMMAND}
                   -DHOST=${CABGUARD_WIN_BUILD_DIR}/recorder/cabguard_rec_crash_host.exe
                   -DRECORDER=${CABGUARD_WIN_BUILD_DIR}/recorder/cabguard-rec.dll
                   -DPLUGIN=${CABGUARD_WIN_BUILD_DIR}/src/cabguard.dll
                   -DLOG=${crash_log} -DFRAMES=400 -DREPLAY=$<TARGET_FILE:cabguard-replay>
                   -DLINUX_PLUGIN=$<TARGET_FILE:cabguard> -DWIN_BUILD_DIR=${CABGUARD_WIN_BUILD_DIR}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/work/crash-wine
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/crash.cmake)
  set_tests_properties(recorder.crash.wine PROPERTIES RESOURCE_LOCK cabguard_wineprefix)
endif()
