# CPack's packaging step (the External generator): packs the staged release
# folder with make_archive.py, so the archive's bytes depend only on the files.
set(archive "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.${CPACK_CABGUARD_ARCHIVE}")
execute_process(
  COMMAND "${CPACK_CABGUARD_PYTHON}" "${CPACK_CABGUARD_SOURCE}/make_archive.py"
          ${CPACK_CABGUARD_ARCHIVE} "${CPACK_TEMPORARY_DIRECTORY}/release" "${CPACK_PACKAGE_FILE_NAME}"
          "${archive}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not pack ${archive}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${archive}")
