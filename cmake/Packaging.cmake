# SPDX-License-Identifier: Apache-2.0
# What a release takes from a build folder (tools/release makes it all):
#   - the targets' archives, boot_setup-VERSION-TARGET.tar.gz: the install
#     tree of the components device, companion and notices, which
#     tools/release lays out with `cmake --install --component` and packs
#     itself, sorted and with fixed times, owners and modes;
#   - on the build machine, the Debian package of player_settings and the
#     settings editor page for technicians' machines, made by cpack (DEB).
# A plain `cmake --install` still lays out only the device's files: the
# other components are taken only when asked for.
install(TARGETS player_settings RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT companion EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT notices EXCLUDE_FROM_ALL)
# The licence texts of what the programs are and link on every target: their
# own; the GNU C Library's (and libcsv's, where player_settings links it);
# GCC's runtime with its exception. libraries-needed.txt names each library
# with its licence.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSES/Apache-2.0.txt ${PROJECT_SOURCE_DIR}/LICENSES/LGPL-2.1-or-later.txt
              ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt ${PROJECT_SOURCE_DIR}/LICENSES/GCC-exception-3.1.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/LICENSES COMPONENT notices EXCLUDE_FROM_ALL)

# Debian's name of the architecture, as the archives carry it.
set(release_target ${CMAKE_SYSTEM_PROCESSOR})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(release_target armhf)
endif()
set(BOOT_SETUP_RELEASE_TARGET ${release_target} CACHE STRING
    "Target name in the release archive's name (x86_64, mipsel, mips, armhf)")

# cpack and `cmake --install` install what is built: tools/release builds
# only the programs of a cross preset, not its tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
if(CMAKE_CROSSCOMPILING)
    return()
endif()

# The Debian package: player_settings, the page beside it and the notices,
# with the libraries player_settings loads as its Depends (dpkg-shlibdeps).
# The page is the web preset's build, the folder beside this one.
cmake_path(SET default_page NORMALIZE ${PROJECT_BINARY_DIR}/../web/player-settings.html)
set(BOOT_SETUP_SETTINGS_PAGE ${default_page} CACHE FILEPATH
    "The settings editor page the Debian package carries (the web preset's build)")
set(package_name player-settings)
install(FILES ${BOOT_SETUP_SETTINGS_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/${package_name}
        COMPONENT page EXCLUDE_FROM_ALL OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md
              ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package_name} COMPONENT package_notices EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VERSION ${BOOT_SETUP_VERSION})
set(CPACK_PACKAGE_VENDOR "boot_setup developers")
set(CPACK_PACKAGE_CONTACT "boot_setup developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Settings of the networked media player, checked offline")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "player_settings checks, shows, exports and applies the player's settings files and"
    "records with the very code the player runs at start-up, shows what its next start"
    "will do, and makes one settings file per player of a roster."
    "The settings editor page, one HTML file that opens offline in any browser and"
    "makes no request, is /usr/share/${package_name}/player-settings.html.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL companion page package_notices)
set(CPACK_DEBIAN_PACKAGE_NAME ${package_name})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
# Read by cpack before it installs anything: it refuses a self-check build
# and a page that is not built.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingPerArchive.cmake)
set(CPACK_BOOT_SETUP_SETTINGS_PAGE ${BOOT_SETUP_SETTINGS_PAGE})
set(CPACK_BOOT_SETUP_SELF_CHECKS_ON "${BOOT_SETUP_SELF_CHECKS_ON}")
include(CPack)
