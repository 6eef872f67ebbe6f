# SPDX-License-Identifier: Apache-2.0
# Shared part of the toolchain files for Debian's cross compilers
# (g++-<triplet>). The including file sets BOOT_SETUP_TRIPLET, the
# processor name and the qemu-user program that runs the target's binaries
# on the build machine, so that the unit tests run under ctest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${BOOT_SETUP_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BOOT_SETUP_TRIPLET}-g++)

# Debian installs each target's C library and headers under /usr/<triplet>.
set(CMAKE_FIND_ROOT_PATH /usr/${BOOT_SETUP_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user finds the target's dynamic loader and libraries under -L.
set(CMAKE_CROSSCOMPILING_EMULATOR ${BOOT_SETUP_QEMU} -L /usr/${BOOT_SETUP_TRIPLET})
