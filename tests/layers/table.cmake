# The layers of the programs and of the platform, for the checks beside
# this file: which folder stands on which. Sets folders, under_FOLDER (the
# folders directly under it), allowed_FOLDER (itself and every folder under
# it) and layer_problems (the table's own faults: a circle, a folder it
# names but does not place).

# Each folder, then the folders directly under it (blanks between them).
# A new folder is placed here before it may hold code.
set(layers
  "platform/model:"
  "platform/end_requests:platform/model"
  "platform/raster:platform/model"
  "platform/safe_output:platform/end_requests"
  "platform/script:platform/end_requests platform/raster"
  "platform/terminal:platform/end_requests platform/raster"
  "platform/completion:"
  "platform:platform/script platform/terminal platform/safe_output platform/completion"
  "sorvek/services:platform"
  "sorvek/job:sorvek/services"
  "sorvek/engine:sorvek/job"
  "sorvek/dialogue:sorvek/engine"
  "sorvek/command:sorvek/dialogue"
  "sorvek:sorvek/command"
  "numberer/base:platform"
  "numberer/labels:numberer/base"
  "numberer/screen:numberer/base"
  "numberer/record:numberer/screen"
  "numberer/passes:numberer/record"
  "numberer/dialogue:numberer/passes"
  "numberer/command:numberer/passes numberer/labels"
  "numberer:numberer/command numberer/dialogue")
set(checked_trees sorvek numberer platform)

set(layer_problems "")
set(folders "")
foreach(rule IN LISTS layers)
  string(FIND "${rule}" ":" colon)
  string(SUBSTRING "${rule}" 0 ${colon} folder)
  math(EXPR after "${colon} + 1")
  string(SUBSTRING "${rule}" ${after} -1 under)
  string(STRIP "${under}" under)
  string(REPLACE " " ";" under "${under}")
  list(APPEND folders ${folder})
  set(under_${folder} ${under})
endforeach()

# Every folder's closure: the folders under it, and under those. The table
# itself must run one way.
foreach(folder IN LISTS folders)
  set(closure "")
  set(todo ${under_${folder}})
  while(todo)
    list(POP_FRONT todo next)
    if(next STREQUAL folder)
      list(APPEND layer_problems "the table of layers has a circle through ${folder}")
      break()
    endif()
    if(NOT next IN_LIST folders)
      list(APPEND layer_problems "the table of layers names ${next}, which it does not place")
      continue()
    endif()
    if(NOT next IN_LIST closure)
      list(APPEND closure ${next})
      list(APPEND todo ${under_${next}})
    endif()
  endwhile()
  set(allowed_${folder} ${folder} ${closure})
endforeach()

