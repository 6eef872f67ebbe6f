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

# A GoogleTest binary's tests, each a test of its own where a process is
# cheap. Under an emulator or the sanitizers a process costs a tenth of a
# second or more before its test starts, several times what most tests
# take, so there the binary runs whole, split in SHARDS shards (GoogleTest's
# own sharding: every test runs in exactly one); a failure still names its
# test in the output.
#   add_google_tests(TARGET LABEL SHARDS)
function(add_google_tests target label shards)
    if(NOT (CMAKE_CROSSCOMPILING OR BOOT_SETUP_SANITIZE))
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label})
        return()
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(name ${target}.shard_${number}_of_${shards})
        add_test(NAME ${name} COMMAND ${target} --gtest_brief=1)
        set_tests_properties(${name} PROPERTIES LABELS ${label}
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()
