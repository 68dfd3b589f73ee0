# The fuzz targets' seed corpus as a regression test of the ordinary test
# command: each target's entry function linked with a plain main that runs
# every corpus file, with whatever compiler and checkers the build uses.
set(CABGUARD_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(target calls settings)
  add_executable(cabguard_replay_${target}
    ${CABGUARD_FUZZ_DIR}/fuzz_${target}.cpp
    ${CABGUARD_FUZZ_DIR}/replay_main.cpp)
  target_include_directories(cabguard_replay_${target} PRIVATE ${CABGUARD_FUZZ_DIR}
                             ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(cabguard_replay_${target} PRIVATE cabguard_settings_files)
  add_test(NAME FuzzCorpus.${target}
           COMMAND cabguard_replay_${target} ${CABGUARD_FUZZ_DIR}/corpus/${target})
endforeach()
