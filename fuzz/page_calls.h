// SPDX-License-Identifier: Apache-2.0
// The settings page's entry points (src/web/*_binding.cpp), as its script
// calls them: each result is what the script receives, in memory it frees.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
char* settings_check(const std::uint8_t* text, std::size_t length, const std::uint8_t* record);
char* settings_values(const std::uint8_t* record);
char* settings_warnings(const std::uint8_t* record);
std::uint8_t* settings_repair(const std::uint8_t* text, std::size_t length, const std::uint8_t* record, int position,
                              std::size_t* repaired_length);
char* settings_next_start(const std::uint8_t* record, const std::uint8_t* text, std::size_t length, int reveal);
char* settings_fleet(const std::uint8_t* roster, std::size_t length, const std::uint8_t* record);
std::uint8_t* settings_fleet_files(const std::uint8_t* roster, std::size_t length, const std::uint8_t* record,
                                   std::size_t* total_length);
}
