# SPDX-License-Identifier: Apache-2.0
# 32-bit ARM, hard-float.
set(BOOT_SETUP_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(BOOT_SETUP_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
