# SPDX-License-Identifier: Apache-2.0
# The release archives: one .tar.gz per target of the install tree
# (boot_setup, its start-up and event scripts, player_settings and the
# licence notices), named boot_setup-VERSION-TARGET.tar.gz, made by cpack in
# the build folder (tools/release makes them all). A plain `cmake --install`
# still lays out only the device's files: player_settings and the notices
# are components a firmware image takes only when it asks for them.
install(TARGETS player_settings RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT companion EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT notices EXCLUDE_FROM_ALL)

# Debian's name of the architecture, as the archives carry it.
set(release_target ${CMAKE_SYSTEM_PROCESSOR})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(release_target armhf)
endif()
set(BOOT_SETUP_RELEASE_TARGET ${release_target} CACHE STRING
    "Target name in the release archive's name (x86_64, mipsel, mips, armhf)")

set(CPACK_PACKAGE_NAME boot_setup)
set(CPACK_PACKAGE_VENDOR "boot_setup developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Start-up configurator of the networked media player")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME boot_setup-${PROJECT_VERSION}-${BOOT_SETUP_RELEASE_TARGET})
# The tree as `cmake --install` lays it out, /etc included, at the archive's
# root: it unpacks into an image folder as it is.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL device companion notices)
# player_settings is linked with its symbols; the archives carry it stripped.
set(CPACK_STRIP_FILES ON)

# The source archive (cpack --config CPackSourceConfig.cmake): what the
# page's LGPL part asks for to rebuild it with another libcsv.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME boot_setup-${PROJECT_VERSION}-source)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingPerArchive.cmake)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build/" "/node_modules/")
# cpack installs what is built: tools/release builds only the programs of a
# cross preset, not its tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
