# One static library per application folder, built from every source in it.
#
# trevalune_app_library(<name> [QT <module>...] [EXCLUDE <file>...] [LINK <target>...])
# QT names the Qt 6 modules the folder may use (by default Core, Gui,
# Widgets, Network and Multimedia); EXCLUDE leaves files of the folder out.
function(trevalune_app_library name)
  cmake_parse_arguments(ARG "" "" "LINK;QT;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${placeholder} "// ${name} has no sources yet\n")
    set(sources ${placeholder})
  endif()
  if(NOT ARG_QT)
    set(ARG_QT Core Gui Widgets Network Multimedia)
  endif()
  set(qt_targets)
  foreach(module ${ARG_QT})
    list(APPEND qt_targets Qt6::${module})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${qt_targets} ${ARG_LINK})
endfunction()
