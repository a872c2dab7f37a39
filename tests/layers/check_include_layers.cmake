# Include layers: a file in src/<folder>/ may include headers of its own folder and of the
# folders below it, never of a folder above it or beside it. Lowest first; folders joined
# by "+" share a level and neither includes the other.
#
#   cmake -DSOURCE_DIR=<path to src> -P check_include_layers.cmake
#
# Fails with one line per offending include, and for a folder that has no layer yet.

set(LAYERS core position movegen endgame eval book+log+tablebase threads search bench uci app)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR must name the source tree, got '${SOURCE_DIR}'")
endif()

# The level of every folder, as LEVEL_<folder>.
set(level 0)
foreach(layer IN LISTS LAYERS)
  string(REPLACE "+" ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(LEVEL_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

set(problems "")
file(GLOB folders RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT folders)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  if(NOT DEFINED LEVEL_${folder})
    list(APPEND problems "${folder}/ has no place in the layers (add it to LAYERS)")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+/" target "${header}")
      string(REGEX REPLACE "/$" "" target "${target}")
      if(target STREQUAL "" OR NOT DEFINED LEVEL_${target})
        list(APPEND problems "${file} includes ${header}: not rooted at a source folder")
      elseif(target STREQUAL folder)
        continue()
      elseif(NOT LEVEL_${target} LESS LEVEL_${folder})
        list(APPEND problems "${file} includes ${header}: ${target} is not below ${folder}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "Every include runs down the layers")
