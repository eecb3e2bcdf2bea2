# The man page as installed: cmake --install puts it under share/man/man1,
# and groff reads it without a warning; the completion scripts beside it.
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
# The completion scripts of both programs, beside the manual pages; bash
# takes its own.
foreach(program sorvek numberer)
  foreach(script bash-completion/completions/${program} zsh/vendor-completions/_${program}
                 fish/vendor_completions.d/${program}.fish)
    if(NOT EXISTS ${PREFIX}/share/${script})
      message(FATAL_ERROR "no completion script at ${PREFIX}/share/${script}")
    endif()
  endforeach()
  find_program(BASH bash)
  if(BASH)
    execute_process(COMMAND ${BASH} --norc -c
                            "source ${PREFIX}/share/bash-completion/completions/${program} && complete -p ${program}"
                    RESULT_VARIABLE registered OUTPUT_QUIET ERROR_QUIET)
    if(NOT registered EQUAL 0)
      message(FATAL_ERROR "bash does not complete ${program} with its script")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
