# Fails when a core file includes window code: outside a ui/ folder,
# src/params_ui/ and src/apps/, no file under src/ may include a Qt header
# (<Q...>) or a header from a ui/ folder.
#   cmake -DROOT=<source dir> -P CheckLayout.cmake
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayout: ROOT is not set")
endif()
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.hpp ${ROOT}/src/*.cpp ${ROOT}/src/*.cc)
set(bad "")
foreach(f IN LISTS files)
  if(f MATCHES "(^|/)ui/" OR f MATCHES "^src/params_ui/" OR f MATCHES "^src/apps/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(l IN LISTS lines)
    if(l MATCHES "#[ \t]*include[ \t]*<Q" OR l MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]*/)?ui/")
      string(STRIP "${l}" l)
      string(APPEND bad "\n  ${f}: ${l}")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Core files include window code (Qt or a ui/ header); "
                      "move the window part into the folder's ui/:${bad}")
endif()
