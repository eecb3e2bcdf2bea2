# The check of the layers finds what it is for: small trees, each with one
# fault, fail it with the fault named; the same tree without it passes.
#   cmake -DCHECK=<include_layers.cmake> -DSCRATCH=<folder> -P check_the_check.cmake
cmake_minimum_required(VERSION 3.25)

# A tree of the checked folders with one file each and the includes given
# as "FILE:INCLUDED" pairs; the check's output must match expected ("" :
# it must pass).
function(expect name expected)
  set(tree ${SCRATCH}/${name})
  file(REMOVE_RECURSE ${tree})
  foreach(f platform/a.hpp sorvek/services/a.hpp numberer/base/a.hpp numberer/passes/a.hpp
            numberer/record/a.hpp numberer/record/b.hpp)
    file(WRITE ${tree}/${f} "#pragma once\n")
  endforeach()
  foreach(pair IN LISTS ARGN)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 f)
    list(GET pair 1 included)
    file(APPEND ${tree}/${f} "#include \"${included}\"\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${tree} -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${name}: the check fails a good tree:\n${out}")
    endif()
  elseif(status EQUAL 0 OR NOT out MATCHES "${expected}")
    message(SEND_ERROR "${name}: expected a failure naming '${expected}', got status ${status}:\n${out}")
  endif()
endfunction()

expect(good ""
       numberer/passes/a.hpp:numberer/record/a.hpp numberer/record/a.hpp:numberer/base/a.hpp
       numberer/base/a.hpp:platform/a.hpp sorvek/services/a.hpp:platform/a.hpp)
expect(arrow_up "numberer/record/a.hpp: includes numberer/passes/a.hpp"
       numberer/record/a.hpp:numberer/passes/a.hpp)
expect(platform_up "platform/a.hpp: includes sorvek/services/a.hpp"
       platform/a.hpp:sorvek/services/a.hpp)
expect(across "sorvek/services/a.hpp: includes numberer/base/a.hpp"
       sorvek/services/a.hpp:numberer/base/a.hpp)
expect(circle "numberer/record/a.hpp: in a circle"
       numberer/record/a.hpp:numberer/record/b.hpp numberer/record/b.hpp:numberer/record/a.hpp)
expect(no_path "not by a path" numberer/record/a.hpp:b.hpp)
expect(testkit_in_code "numberer/base/a.hpp: includes \"testkit/x.hpp\""
       numberer/base/a.hpp:testkit/x.hpp)
file(WRITE ${SCRATCH}/stray/numberer/other/a.hpp "#pragma once\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SCRATCH}/stray -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR NOT out MATCHES "numberer/other has no place")
  message(SEND_ERROR "stray: a folder outside the table passes:\n${out}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
