include_guard(GLOBAL)

# Writes the Qt resource file <name>.qrc listing `entries` (lines of
# <file alias="...">path</file>) and adds it to `target`. The build is
# configured again when the pinned data packages change.
function(tovasco_add_resource_file target name entries)
  set(qrc "${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc")
  set(content "<RCC>\n  <qresource prefix=\"/\">\n${entries}  </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT "${qrc}" CONTENT "${content}" @ONLY)
  target_sources(${target} PRIVATE "${qrc}")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/package-lock.json")
endfunction()
