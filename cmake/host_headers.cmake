# Header-only libraries of the build machine for the Windows cross build.
# Their folders are linked into the build folder one by one, so that the
# cross compiler sees those headers and never the build machine's C library.
function(cabguard_host_headers target header folder)
  if(TARGET ${target})
    return()
  endif()
  find_path(dir_${folder} ${header} PATHS /usr/include /usr/local/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT dir_${folder})
    message(FATAL_ERROR "${header} not found on the build machine (scripts/install-deps.sh)")
  endif()
  set(root ${CMAKE_BINARY_DIR}/host_headers)
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${dir_${folder}}/${folder} ${root}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${root})
endfunction()
