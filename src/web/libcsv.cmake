# SPDX-License-Identifier: Apache-2.0
# libcsv for WebAssembly, built from Debian's source package fetched into
# the build folder (never kept in the tree), so that the page reads a roster
# with the same parser player_settings fleet links natively. The page links
# it statically; BOOT_SETUP_LIBCSV_SOURCE names a folder with another
# libcsv.c and csv.h to build it with instead, as its licence allows.
enable_language(C)
set(BOOT_SETUP_LIBCSV_SOURCE "" CACHE PATH
    "Folder holding libcsv.c and csv.h to build the page with, instead of Debian's source package")
if(BOOT_SETUP_LIBCSV_SOURCE)
    if(NOT EXISTS ${BOOT_SETUP_LIBCSV_SOURCE}/libcsv.c OR NOT EXISTS ${BOOT_SETUP_LIBCSV_SOURCE}/csv.h)
        message(FATAL_ERROR "BOOT_SETUP_LIBCSV_SOURCE=${BOOT_SETUP_LIBCSV_SOURCE} holds no libcsv.c and csv.h")
    endif()
    set(libcsv_source ${BOOT_SETUP_LIBCSV_SOURCE})
    add_custom_target(libcsv_source)
else()
    set(libcsv_folder ${CMAKE_BINARY_DIR}/libcsv)
    set(libcsv_source ${libcsv_folder}/source)
    add_custom_command(OUTPUT ${libcsv_source}/libcsv.c ${libcsv_source}/csv.h
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fetch_libcsv_source ${libcsv_folder}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fetch_libcsv_source
        COMMENT "Fetching Debian's libcsv source package")
    add_custom_target(libcsv_source DEPENDS ${libcsv_source}/libcsv.c ${libcsv_source}/csv.h)
endif()

add_library(csv_wasm STATIC ${libcsv_source}/libcsv.c)
add_dependencies(csv_wasm libcsv_source)
target_include_directories(csv_wasm PUBLIC ${libcsv_source})
# Debian's code as Debian ships it: its warnings are not this project's.
target_compile_options(csv_wasm PRIVATE -w)
