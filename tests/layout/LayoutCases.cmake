# Runs cmake/CheckLayout.cmake on small trees and checks its verdicts:
# window code in a core file fails the check, anywhere else it passes.
#   cmake -DCHECK=<CheckLayout.cmake> -DWORK=<scratch dir> -P LayoutCases.cmake
set(cases
  "core file with a Qt header|src/link/Comm_x.cpp|#include <QString>|fail"
  "core header with a Qt header|src/params/X.h|#  include <QtWidgets/QWidget>|fail"
  "core file with a ui/ header|src/params/Y.cpp|#include \"shell/ui/MAIN.h\"|fail"
  "window file with Qt|src/shell/ui/Z.cpp|#include <QWidget>|pass"
  "parameter editors with Qt|src/params_ui/W.cpp|#include <QTableWidget>|pass"
  "program entry with Qt|src/apps/KIVO_Soft/main.cpp|#include <QApplication>|pass"
  "core file with plain headers|src/link/V.cpp|#include <queue>\n#include \"link/Comm_base.h\"|pass")
set(failures "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  list(GET parts 2 text)
  list(GET parts 3 expect)
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(root ${WORK}/${id})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/src/link/Clean.cpp "#include <string>\n")
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE ${root}/${path} "${text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(expect STREQUAL "fail" AND rc EQUAL 0)
    string(APPEND failures "\n  ${name}: passed, should fail")
  elseif(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    string(APPEND failures "\n  ${name}: failed, should pass:\n${err}")
  elseif(expect STREQUAL "fail" AND NOT err MATCHES "${path}")
    string(APPEND failures "\n  ${name}: the message does not name ${path}:\n${err}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Layout check cases failed:${failures}")
endif()
message(STATUS "every case as expected")
