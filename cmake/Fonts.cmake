# The design and interface fonts, compiled into tovasco_engine as Qt resources.
# The files come from the pinned npm font packages (package-lock.json) that
# tools/setup.sh installs into node_modules; nothing is fetched at build time.
#
# Variable packages contribute their weight-axis faces of every subset; static
# packages only the weights the catalogue lists. Each package's LICENSE goes in
# too, for the licences dialog. Resource paths: :/fonts/<package>/<file>.

include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

set(TOVASCO_VARIABLE_FONTS
  inter manrope raleway space-grotesk playfair-display montserrat open-sans nunito dm-sans work-sans
  outfit rubik lora merriweather eb-garamond cormorant-garamond oswald caveat dancing-script fraunces
  unbounded syne jetbrains-mono instrument-sans geist)
# Variable packages whose italic face is part of the family.
set(TOVASCO_VARIABLE_ITALIC_FONTS fraunces)
# Static packages with their weights; "i" after a weight adds its italic.
set(TOVASCO_STATIC_FONTS
  "poppins:400,500,600,700,800" "dm-serif-display:400" "bebas-neue:400" "lato:400,700,900" "anton:400"
  "archivo-black:400" "abril-fatface:400" "righteous:400" "pacifico:400" "permanent-marker:400"
  "space-mono:400,700" "instrument-serif:400,400i" "bungee:400")

# Adds the resource entries of one package's font files (`files`, found by
# the caller in `dir`) and its licence, or notes the package as missing.
macro(tovasco_font_entries package)
  if(NOT files)
    list(APPEND missing "${package}")
  else()
    foreach(f IN LISTS files)
      get_filename_component(name "${f}" NAME)
      string(APPEND entries "    <file alias=\"fonts/${id}/${name}\">${f}</file>\n")
    endforeach()
    if(EXISTS "${dir}/LICENSE")
      string(APPEND entries "    <file alias=\"fonts/${id}/LICENSE\">${dir}/LICENSE</file>\n")
    endif()
  endif()
endmacro()

function(tovasco_add_font_resources target)
  set(modules "${PROJECT_SOURCE_DIR}/node_modules")
  set(entries "")
  set(missing "")
  foreach(id IN LISTS TOVASCO_VARIABLE_FONTS)
    set(dir "${modules}/@fontsource-variable/${id}")
    file(GLOB files CONFIGURE_DEPENDS "${dir}/files/${id}-*-wght-normal.woff2")
    if(id IN_LIST TOVASCO_VARIABLE_ITALIC_FONTS)
      file(GLOB italic CONFIGURE_DEPENDS "${dir}/files/${id}-*-wght-italic.woff2")
      list(APPEND files ${italic})
    endif()
    tovasco_font_entries("@fontsource-variable/${id}")
  endforeach()
  foreach(entry IN LISTS TOVASCO_STATIC_FONTS)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 id)
    list(GET parts 1 weights)
    string(REPLACE "," ";" weights "${weights}")
    set(dir "${modules}/@fontsource/${id}")
    set(files "")
    foreach(w IN LISTS weights)
      if(w MATCHES "^([0-9]+)i$")
        file(GLOB found CONFIGURE_DEPENDS "${dir}/files/${id}-*-${CMAKE_MATCH_1}-italic.woff2")
      else()
        file(GLOB found CONFIGURE_DEPENDS "${dir}/files/${id}-*-${w}-normal.woff2")
      endif()
      list(APPEND files ${found})
    endforeach()
    tovasco_font_entries("@fontsource/${id}")
  endforeach()
  if(missing)
    message(WARNING "Font packages missing from node_modules (run tools/setup.sh): ${missing}. "
                    "Text in those families will use fallback fonts.")
  endif()
  tovasco_add_resource_file(${target} tovasco_fonts "${entries}")
endfunction()
