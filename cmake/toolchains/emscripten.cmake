# SPDX-License-Identifier: Apache-2.0
# WebAssembly with Debian's emscripten package. Its em++ runs Node scripts
# that need `acorn`, which Debian installs under /usr/share/nodejs, a folder
# the machine's Node does not search by itself; every compile and link is
# started with NODE_PATH pointing there (C for Debian's libcsv, built for
# the page from its source package). A compiler launcher named in the
# environment (ccache, which caches em++ as any compiler) runs after it.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_C_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs $ENV{CMAKE_C_COMPILER_LAUNCHER} CACHE STRING "" FORCE)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs $ENV{CMAKE_CXX_COMPILER_LAUNCHER} CACHE STRING "" FORCE)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs CACHE STRING "" FORCE)
