# The shipped template designs: a small program builds every design of the
# templates index with the model, factories and presets, writes each as a
# project archive and draws its thumbnail with the compositor, at build time.
# Its output is compiled into `target` as the resources
# ":/templates/<id>.tovmo" and ":/templates/<id>.png". Nothing built is
# committed: the files are made again whenever the program changes.

include_guard(GLOBAL)

function(tovasco_add_template_designs target)
  set(tool "${PROJECT_SOURCE_DIR}/tools/template_designs")
  file(GLOB design_sources CONFIGURE_DEPENDS "${tool}/*.cpp")
  add_executable(tovasco_template_designs
    ${design_sources}
    "${PROJECT_SOURCE_DIR}/src/features/library/shape_paths.cpp")
  target_link_libraries(tovasco_template_designs PRIVATE tovasco_engine Qt6::Concurrent)

  set(out "${CMAKE_CURRENT_BINARY_DIR}/template-designs")
  set(qrc "${out}/template_designs.qrc")
  set(cpp "${CMAKE_CURRENT_BINARY_DIR}/qrc_template_designs.cpp")
  add_custom_command(
    OUTPUT "${qrc}"
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:tovasco_template_designs> "${out}"
    DEPENDS tovasco_template_designs
    COMMENT "Building the template designs"
    VERBATIM)
  add_custom_command(
    OUTPUT "${cpp}"
    COMMAND Qt6::rcc --name template_designs --no-compress -o "${cpp}" "${qrc}"
    DEPENDS "${qrc}"
    COMMENT "Compiling the template designs in"
    VERBATIM)
  set_source_files_properties("${cpp}" PROPERTIES GENERATED ON SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
  target_sources(${target} PRIVATE "${cpp}")
endfunction()

# Included after tovasco_ui exists: the templates panel lists these files.
tovasco_add_template_designs(tovasco_ui)
