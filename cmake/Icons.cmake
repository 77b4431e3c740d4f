# The icon sets, compiled into tovasco_engine as Qt resources. The files come
# from the pinned npm icon packages (package-lock.json) that tools/setup.sh
# installs into node_modules; nothing is fetched at build time.
#
#   :/icons/lucide/icon-nodes.json   outline icons (lucide-static), kebab-case names
#   :/icons/lucide/LICENSE
#   :/icons/phosphor/catalog.mjs     Phosphor catalogue (names, categories, tags)
#   :/icons/phosphor/fill.tsv        one line per filled icon: name, tab, inner SVG markup
#   :/icons/phosphor/LICENSE
#
# Only the fill weight of Phosphor goes in. Its SVG files are joined into one
# table at configure time (CMake only), which also strips each file's outer
# <svg> element.

include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

function(tovasco_add_icon_resources target)
  set(modules "${PROJECT_SOURCE_DIR}/node_modules")
  set(lucide "${modules}/lucide-static")
  set(phosphor "${modules}/@phosphor-icons/core")
  set(entries "")
  set(missing "")

  if(EXISTS "${lucide}/icon-nodes.json")
    string(APPEND entries "    <file alias=\"icons/lucide/icon-nodes.json\">${lucide}/icon-nodes.json</file>\n")
    string(APPEND entries "    <file alias=\"icons/lucide/LICENSE\">${lucide}/LICENSE</file>\n")
  else()
    list(APPEND missing lucide-static)
  endif()

  file(GLOB fills "${phosphor}/assets/fill/*-fill.svg")
  if(fills AND EXISTS "${phosphor}/dist/index.mjs")
    list(SORT fills)
    set(table "")
    foreach(f IN LISTS fills)
      get_filename_component(name "${f}" NAME)
      string(REGEX REPLACE "-fill\\.svg$" "" name "${name}")
      file(READ "${f}" svg)
      string(REPLACE "\r" "" svg "${svg}")
      string(REPLACE "\n" "" svg "${svg}")
      string(REPLACE "\t" " " svg "${svg}")
      string(FIND "${svg}" "<svg" open)
      string(FIND "${svg}" "</svg>" close REVERSE)
      if(open LESS 0 OR close LESS 0)
        message(WARNING "Skipping ${f}: not an SVG document.")
        continue()
      endif()
      string(SUBSTRING "${svg}" ${open} -1 rest)
      string(FIND "${rest}" ">" gt)
      math(EXPR start "${open} + ${gt} + 1")
      math(EXPR length "${close} - ${start}")
      string(SUBSTRING "${svg}" ${start} ${length} inner)
      string(APPEND table "${name}\t${inner}\n")
    endforeach()
    set(tsv "${CMAKE_CURRENT_BINARY_DIR}/icons/phosphor-fill.tsv")
    file(WRITE "${tsv}.new" "${table}")
    file(COPY_FILE "${tsv}.new" "${tsv}" ONLY_IF_DIFFERENT)
    file(REMOVE "${tsv}.new")
    string(APPEND entries "    <file alias=\"icons/phosphor/fill.tsv\">${tsv}</file>\n")
    string(APPEND entries "    <file alias=\"icons/phosphor/catalog.mjs\">${phosphor}/dist/index.mjs</file>\n")
    string(APPEND entries "    <file alias=\"icons/phosphor/LICENSE\">${phosphor}/LICENSE</file>\n")
  else()
    list(APPEND missing @phosphor-icons/core)
  endif()

  if(missing)
    message(WARNING "Icon packages missing from node_modules (run tools/setup.sh): ${missing}. "
                    "Icon layers of those sets will draw nothing.")
  endif()
  tovasco_add_resource_file(${target} tovasco_icons "${entries}")
endfunction()
