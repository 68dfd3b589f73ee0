# Writes SHA256SUMS at the top of the installed folder: one line per file,
# "<hash>  <path>", sorted by path, as sha256sum -c reads it.
set(top "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${top}" "${top}/*")
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(text "")
foreach(f IN LISTS files)
  file(SHA256 "${top}/${f}" hash)
  string(APPEND text "${hash}  ${f}\n")
endforeach()
file(WRITE "${top}/SHA256SUMS" "${text}")
