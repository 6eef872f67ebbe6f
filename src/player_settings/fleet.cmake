# SPDX-License-Identifier: Apache-2.0
# player_settings fleet reads its roster with libcsv, which only
# player_settings links, never boot_setup. A toolchain that does not find it
# (the cross compilers find only their own libraries) builds player_settings
# without fleet.
find_path(CSV_INCLUDE_DIR csv.h)
find_library(CSV_LIBRARY csv)
if(TARGET player_settings AND CSV_INCLUDE_DIR AND CSV_LIBRARY)
    target_sources(player_settings PRIVATE
        ${PROJECT_SOURCE_DIR}/src/settings_core/fleet_core.cpp
        ${PROJECT_SOURCE_DIR}/src/settings_core/fleet_report.cpp
        ${CMAKE_CURRENT_LIST_DIR}/fleet.cpp
        ${CMAKE_CURRENT_LIST_DIR}/fleet_output.cpp)
    target_include_directories(player_settings PRIVATE ${CSV_INCLUDE_DIR})
    target_link_libraries(player_settings PRIVATE ${CSV_LIBRARY})
    target_compile_definitions(player_settings PRIVATE PLAYER_SETTINGS_FLEET=1)
    set_property(GLOBAL PROPERTY PLAYER_SETTINGS_FLEET ON)
elseif(TARGET player_settings)
    message(STATUS "libcsv not found: player_settings is built without its fleet command")
endif()
