# SPDX-License-Identifier: Apache-2.0
# Read by cpack for each archive: the source archive unpacks into a folder
# of its own name, the targets' archives into an image folder as they are.
if(CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
