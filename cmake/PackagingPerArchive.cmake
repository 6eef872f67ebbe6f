# SPDX-License-Identifier: Apache-2.0
# Read by cpack before it installs into a package: a self-check build loses
# or tears settings and is never packaged, and the Debian package is not
# made without its page.
if(CPACK_BOOT_SETUP_SELF_CHECKS_ON)
    message(FATAL_ERROR "This build has the self-check switch ${CPACK_BOOT_SETUP_SELF_CHECKS_ON} on: "
                        "it can lose settings and is never packaged")
endif()
if(NOT EXISTS "${CPACK_BOOT_SETUP_SETTINGS_PAGE}")
    message(FATAL_ERROR "The settings editor page ${CPACK_BOOT_SETUP_SETTINGS_PAGE} is not built "
                        "(cmake --preset web && cmake --build --preset web --target settings_page)")
endif()
