# The pictures of the library's tiles (text styles, pairings, stickers),
# drawn at build time by a small program that compiles the catalogues with
# the engine, and compiled into `target` as the resources ":/library/<id>.png".
# Nothing drawn is committed: the pictures always show what inserting gives.

include_guard(GLOBAL)

function(tovasco_add_library_previews target)
  set(library "${PROJECT_SOURCE_DIR}/src/features/library")
  add_executable(tovasco_library_previews
    "${PROJECT_SOURCE_DIR}/tools/library_previews/main.cpp"
    "${library}/library_items.cpp"
    "${library}/shape_paths.cpp"
    "${library}/graphic_items.cpp"
    "${library}/text_items.cpp"
    "${library}/library_picture.cpp")
  target_link_libraries(tovasco_library_previews PRIVATE tovasco_engine Qt6::Concurrent)

  set(out "${CMAKE_CURRENT_BINARY_DIR}/library-previews")
  set(qrc "${out}/library_previews.qrc")
  set(cpp "${CMAKE_CURRENT_BINARY_DIR}/qrc_library_previews.cpp")
  add_custom_command(
    OUTPUT "${qrc}"
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:tovasco_library_previews> "${out}"
    DEPENDS tovasco_library_previews
    COMMENT "Drawing the library previews"
    VERBATIM)
  add_custom_command(
    OUTPUT "${cpp}"
    COMMAND Qt6::rcc --name library_previews --no-compress -o "${cpp}" "${qrc}"
    DEPENDS "${qrc}"
    COMMENT "Compiling the library previews in"
    VERBATIM)
  set_source_files_properties("${cpp}" PROPERTIES GENERATED ON SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
  target_sources(${target} PRIVATE "${cpp}")
endfunction()

# Included after tovasco_ui exists: its tiles show these pictures.
tovasco_add_library_previews(tovasco_ui)
