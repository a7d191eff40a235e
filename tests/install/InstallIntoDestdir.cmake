# Installs the build into a fresh DESTDIR for the tests of the installed
# tree: cmake -DBUILD_DIR=... -DDESTDIR=... -DPREFIX=/usr -P InstallIntoDestdir.cmake
foreach(var BUILD_DIR DESTDIR PREFIX)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${DESTDIR}")
set(ENV{DESTDIR} "${DESTDIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${DESTDIR} failed (${result}): build everything first")
endif()
