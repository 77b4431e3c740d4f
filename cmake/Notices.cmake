include_guard(GLOBAL)

# The open-source notices of everything the program ships: the licence text of
# every Debian library it links (from /usr/share/doc/<package>/copyright) and
# of every pinned npm data package (fonts, icon sets) compiled in from
# node_modules. Written when the build is configured and compiled into
# `target` as the resource ":/tovasco/THIRD_PARTY_NOTICES.txt".
set(TOVASCO_NOTICE_PACKAGES
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6dbus6 libqt6sql6 libqt6sql6-sqlite
  libqt6svg6 libqt6concurrent6 libqt6multimedia6
  libfreetype6 libharfbuzz0b libfontconfig1 libpixman-1-0
  libavcodec59 libavformat59 libavutil57 libswscale6 libswresample4 libvpx7
  libzip4 libimagequant0 libgif7 libsodium23 libsqlite3-0 nlohmann-json3-dev)

function(tovasco_add_notices target)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/THIRD_PARTY_NOTICES.txt")
  set(rule "================================================================================")
  set(text "Tovasco Motion ${PROJECT_VERSION}: open-source notices\n\n")
  string(APPEND text "Tovasco Motion is built with these open-source libraries, fonts and icons. Each is listed\n")
  string(APPEND text "with the licence it is distributed under.\n\n")

  string(APPEND text "${rule}\nLIBRARIES\n${rule}\n\n")
  foreach(pkg IN LISTS TOVASCO_NOTICE_PACKAGES)
    set(file "/usr/share/doc/${pkg}/copyright")
    if(NOT EXISTS "${file}")
      message(STATUS "Notices: no copyright file for ${pkg}")
      continue()
    endif()
    file(READ "${file}" body)
    string(APPEND text "${rule}\n${pkg}\n${rule}\n\n${body}\n\n")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  endforeach()

  string(APPEND text "${rule}\nFONTS AND ICONS\n${rule}\n\n")
  file(GLOB packages LIST_DIRECTORIES true
    "${PROJECT_SOURCE_DIR}/node_modules/@fontsource/*"
    "${PROJECT_SOURCE_DIR}/node_modules/@fontsource-variable/*"
    "${PROJECT_SOURCE_DIR}/node_modules/@phosphor-icons/core"
    "${PROJECT_SOURCE_DIR}/node_modules/lucide-static")
  list(SORT packages)
  foreach(dir IN LISTS packages)
    if(NOT EXISTS "${dir}/package.json")
      continue()
    endif()
    file(READ "${dir}/package.json" manifest)
    string(JSON name ERROR_VARIABLE err GET "${manifest}" name)
    string(JSON version ERROR_VARIABLE err GET "${manifest}" version)
    string(JSON licence ERROR_VARIABLE err GET "${manifest}" license)
    set(body "")
    foreach(candidate LICENSE LICENSE.md LICENSE.txt OFL.txt)
      if(EXISTS "${dir}/${candidate}")
        file(READ "${dir}/${candidate}" body)
        break()
      endif()
    endforeach()
    if(body STREQUAL "")
      message(WARNING "Notices: ${name} carries no licence file")
    endif()
    string(APPEND text "${rule}\n${name} ${version} (${licence})\n${rule}\n\n${body}\n\n")
  endforeach()
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/package-lock.json")

  file(CONFIGURE OUTPUT "${out}" CONTENT "${text}" @ONLY)
  set(qrc "${CMAKE_CURRENT_BINARY_DIR}/notices.qrc")
  file(CONFIGURE OUTPUT "${qrc}" CONTENT
    "<RCC>\n  <qresource prefix=\"/tovasco\">\n    <file alias=\"THIRD_PARTY_NOTICES.txt\">${out}</file>\n  </qresource>\n</RCC>\n")
  target_sources(${target} PRIVATE "${qrc}")
endfunction()
