# Installation and the Debian package. Everything lands where a Linux desktop looks for it: the
# program in bin/, the desktop entry and the AppStream metainfo that make it appear in the menus and
# software centres, the icon in the hicolor theme at every size we draw, and the manual page in
# English and in Russian.

include(GNUInstallDirs)

# AppStream wants a reverse-DNS component id. The desktop entry keeps the plain name tolvane.desktop:
# Qt names the window's application "tolvane" on X11 and Wayland alike, and a desktop finds the
# entry, and with it the icon, by that name.
set(TOLVANE_APP_ID io.github.pemu.tolvane)

install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tolvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TOLVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/tolvane-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tolvane.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/tolvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The manual pages and the changelog go out compressed, as Debian's policy wants them: gzip -9n
# leaves the name and time out of the header, so the same source gives the same bytes. The
# Russian page goes where man looks for a Russian reader's pages, under the English page's name.
find_program(TOLVANE_GZIP gzip REQUIRED)
set(TOLVANE_GZIPPED)
foreach(source tolvane.1 tolvane.ru.1 changelog)
  set(copy ${PROJECT_BINARY_DIR}/packaging/${source})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/${source} ${copy}
                     COMMAND ${TOLVANE_GZIP} -9nf ${copy}
                     DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${source} VERBATIM)
  list(APPEND TOLVANE_GZIPPED ${copy}.gz)
endforeach()
add_custom_target(tolvane_gzipped_docs ALL DEPENDS ${TOLVANE_GZIPPED})
install(FILES ${PROJECT_BINARY_DIR}/packaging/tolvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/tolvane.ru.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1
        RENAME tolvane.1.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvane)

# cpack -G DEB
set(TOLVANE_PACKAGE_CONTACT "Tolvane developers <tolvane@pemu.invalid>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR Pemu)
set(CPACK_PACKAGE_CONTACT "${TOLVANE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "binary file editor with a Russian user interface")
# Debian's tools show the long description in 80 columns: no line of it may be longer.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tolvane opens one existing file and shows it a page at a time: addresses,\n"
    "the bytes in binary, octal, decimal or hexadecimal, and the same bytes as\n"
    "Windows-1251 or DOS-866 characters. The byte under the caret is changed by\n"
    "value or from a character chart, and every change is written into the file\n"
    "at once: there is no save step and no undo.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from what the binary links, where dpkg-shlibdeps can tell; the fonts are
# loaded by name at run time, and Qt's Russian translation (the labels and buttons of its file
# dialog and message boxes) is a file read at start-up, so no tool can find them.
find_program(TOLVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TOLVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-translations-l10n")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libssl3, zlib1g, libxxhash0, libstdc++6, libc6, fonts-liberation2, qt6-translations-l10n")
endif()
include(CPack)

if(TOLVANE_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging ${PROJECT_BINARY_DIR}/tests/packaging)
endif()
