// SPDX-License-Identifier: Apache-2.0
// Values the player takes and never uses, because another setting chose a
// mode that leaves them out: the static addresses while DHCP is On, the
// wireless link's settings on the wired network, the whole network while
// it is disabled. The name server is not among them: the player writes it
// into its resolver file with DHCP too. check, the fleet check and the
// settings page note such a value, so that nobody takes it for what the
// player runs with; a note never fails anything.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "settings/record_layout.h"

// While `mode` holds `code`, the player never uses `field`.
struct IgnoringMode {
    Field field;
    Field mode;
    std::int32_t code;
};

constexpr std::int32_t code_of_word(std::span<const CodeWord> words, std::string_view word)
{
    for (const CodeWord& entry : words)
        if (entry.word == word)
            return entry.code;
    return -1;
}

inline constexpr std::int32_t network_disabled = code_of_word(codes::RJ45Enable, "Disable");
inline constexpr std::int32_t network_wired = code_of_word(codes::RJ45Enable, "RJ45");
inline constexpr std::int32_t dhcp_on = code_of_word(codes::DHCP, "On");
static_assert(network_disabled > 0 && network_wired > 0 && dhcp_on > 0);

// The first row of a field that applies is the one named: a disabled
// network leaves everything of it out, whatever else is chosen.
inline constexpr IgnoringMode ignoring_modes[] = {
    {Field::DHCP, Field::RJ45Enable, network_disabled},
    {Field::IPAddress, Field::RJ45Enable, network_disabled},
    {Field::Mask, Field::RJ45Enable, network_disabled},
    {Field::Gateway, Field::RJ45Enable, network_disabled},
    {Field::DNS, Field::RJ45Enable, network_disabled},
    {Field::WiFi_SSID, Field::RJ45Enable, network_disabled},
    {Field::Encryption_Mode, Field::RJ45Enable, network_disabled},
    {Field::WiFi_Encryption, Field::RJ45Enable, network_disabled},
    {Field::WiFi_SSID, Field::RJ45Enable, network_wired},
    {Field::Encryption_Mode, Field::RJ45Enable, network_wired},
    {Field::WiFi_Encryption, Field::RJ45Enable, network_wired},
    {Field::IPAddress, Field::DHCP, dhcp_on},
    {Field::Mask, Field::DHCP, dhcp_on},
    {Field::Gateway, Field::DHCP, dhcp_on},
};

// Whether `field` holds a value at all: a text that is not empty, a code
// that is not 0. An unset field is never noted.
bool holds_value(const PlayerSettings& settings, Field field);

// The row that leaves `field` out in these settings, or null: the field
// holds a value and its mode field holds the row's code. `known` says which
// fields hold values known to be the player's, by Field; neither an unknown
// value nor an unknown mode is noted.
const IgnoringMode* mode_ignoring(const PlayerSettings& settings, Field field,
                                  const std::array<bool, field_count>& known);

// "IPAddress is ignored while DHCP is On (...)": the keys without their
// brackets, the mode's word, and what the player does instead.
void print_ignored_by_mode(std::FILE* out, const IgnoringMode& ignoring);
