# SPDX-License-Identifier: Apache-2.0
# 32-bit big-endian MIPS: proves that the stored record is little-endian whatever the processor's own byte order.
set(BOOT_SETUP_TRIPLET mips-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(BOOT_SETUP_QEMU qemu-mips)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
