# tovasco_library(<name> FOLDERS <dir>... [EXCLUDE <dir-or-file>...] LINKS <target>... [RESOURCES <dir>])
#
# A static library made of every source under its folders. It links exactly
# the targets it names; tests/layering checks that no source includes a header
# of a library above it.
function(tovasco_library name)
  cmake_parse_arguments(ARG "" "RESOURCES" "FOLDERS;EXCLUDE;LINKS" ${ARGN})
  set(sources "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/${folder}/*.cpp"
      "${PROJECT_SOURCE_DIR}/${folder}/*.h"
      "${PROJECT_SOURCE_DIR}/${folder}/*.qrc")
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${excluded}(/|$)")
  endforeach()
  if(NOT sources)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "// ${name} has no sources yet.\n")
    list(APPEND sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON POSITION_INDEPENDENT_CODE ON)
endfunction()
