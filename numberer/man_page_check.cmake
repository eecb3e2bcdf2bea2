# The man page as installed: cmake --install puts it under share/man/man1,
# and groff reads it without a warning.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(page ${PREFIX}/share/man/man1/numberer.1)
if(NOT EXISTS ${page})
  message(FATAL_ERROR "no man page at ${page}")
endif()
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -ww -z ${page}
                  RESULT_VARIABLE checked ERROR_VARIABLE warnings)
  if(NOT checked EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff: ${warnings}")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
