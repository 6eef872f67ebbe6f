# SPDX-License-Identifier: Apache-2.0
# 32-bit little-endian MIPS.
set(BOOT_SETUP_TRIPLET mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(BOOT_SETUP_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
