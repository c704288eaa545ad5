# Checks that the application's folders depend one way only:
#
#   model  <-  shell  <-  dialogs, update  <-  workspace  <-  App and main()
#
# A file may include files of its own folder and of the folders below it;
# dialogs and update stand side by side and include neither each other.
# shell/App.* and shell/main.cpp are the top, above every folder.
#
# Run as: cmake -DSOURCE_DIR=<project> -P CheckLayering.cmake
# Fails, naming each offending include, when a lower folder includes a
# higher one.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(_levels model 0 shell 1 dialogs 2 update 2 workspace 3 top 4)

function(_level_of folder out)
  list(FIND _levels ${folder} index)
  math(EXPR index "${index} + 1")
  list(GET _levels ${index} level)
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# The layer a project file belongs to: its folder, or "top".
function(_layer_of path out)
  string(REGEX MATCH "^([a-z]+)/(.*)$" _ "${path}")
  set(folder "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(folder STREQUAL "shell" AND name MATCHES "^(App\\.h|App\\.cpp|main\\.cpp)$")
    set(folder top)
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

set(_violations)
set(_checked 0)
foreach(folder model shell dialogs update workspace)
  file(GLOB files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    math(EXPR _checked "${_checked} + 1")
    _layer_of(${file} own)
    _level_of(${own} own_level)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
      if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]((model|shell|dialogs|update|workspace)/[^\">]+)[\">]")
        continue()
      endif()
      set(included "${CMAKE_MATCH_1}")
      _layer_of(${included} target)
      _level_of(${target} target_level)
      if(target_level GREATER own_level OR (target_level EQUAL own_level AND NOT target STREQUAL own))
        list(APPEND _violations "${file} includes ${included} (${own} may not depend on ${target})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_checked EQUAL 0)
  message(FATAL_ERROR "no application sources found under ${SOURCE_DIR}")
endif()
if(_violations)
  list(JOIN _violations "\n  " text)
  message(FATAL_ERROR "Includes against the folders' order:\n  ${text}")
endif()
message(STATUS "${_checked} files follow the folders' order")
