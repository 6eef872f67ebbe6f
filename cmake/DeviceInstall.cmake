# SPDX-License-Identifier: Apache-2.0
# The device's files, laid out by `cmake --install` (with DESTDIR=<image
# folder> for a firmware image): the program, the DHCP client's event
# script and the start-up script that runs the program once at boot.
include(GNUInstallDirs)

set(BOOT_SETUP_PICTURE_DIR "/usr/local/player/bin" CACHE PATH
    "Folder of the picture tool: boot_setup runs there, so ./play_picture and ../boota.jpg resolve")
set(BOOT_SETUP_UDHCPC_SCRIPT_PATH "/usr/share/udhcpc/default.script" CACHE FILEPATH
    "Where the DHCP client (busybox udhcpc) looks for its event script")
set(BOOT_SETUP_INIT_SCRIPT_PATH "/etc/init.d/S40boot_setup" CACHE FILEPATH
    "Start-up script run by the busybox init's rcS with 'start'")

install(TARGETS boot_setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT device)

set(BOOT_SETUP_INSTALLED_BINARY ${CMAKE_INSTALL_FULL_BINDIR}/boot_setup)
configure_file(${PROJECT_SOURCE_DIR}/device/init.d/S40boot_setup.in ${PROJECT_BINARY_DIR}/device/S40boot_setup @ONLY)
cmake_path(GET BOOT_SETUP_INIT_SCRIPT_PATH PARENT_PATH init_dir)
cmake_path(GET BOOT_SETUP_INIT_SCRIPT_PATH FILENAME init_name)
install(PROGRAMS ${PROJECT_BINARY_DIR}/device/S40boot_setup DESTINATION ${init_dir} RENAME ${init_name} COMPONENT device)

# The event script is the network helper's file; a tree without it installs
# the rest.
set(udhcpc_script ${PROJECT_SOURCE_DIR}/device/udhcpc.script)
if(EXISTS ${udhcpc_script})
    cmake_path(GET BOOT_SETUP_UDHCPC_SCRIPT_PATH PARENT_PATH udhcpc_dir)
    cmake_path(GET BOOT_SETUP_UDHCPC_SCRIPT_PATH FILENAME udhcpc_name)
    install(PROGRAMS ${udhcpc_script} DESTINATION ${udhcpc_dir} RENAME ${udhcpc_name} COMPONENT device)
endif()
