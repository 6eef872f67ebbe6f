# SPDX-License-Identifier: Apache-2.0
# GoogleTest for the machine the tests run on. Debian's libgtest-dev holds
# libraries for the build machine only, so a cross build compiles the
# framework from Debian's own source package (googletest) for the target.
if(CMAKE_CROSSCOMPILING)
    set(BOOT_SETUP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
    if(NOT EXISTS ${BOOT_SETUP_GOOGLETEST_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "Cross-built tests need GoogleTest's sources in ${BOOT_SETUP_GOOGLETEST_SOURCE} "
                            "(Debian package googletest), or -DBOOT_SETUP_TESTS=OFF")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${BOOT_SETUP_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
    find_package(GTest REQUIRED)
endif()
