// SPDX-License-Identifier: Apache-2.0
// Network settings the player takes without a word and cannot bring up: an
// address that is no dotted quad or one the kernel refuses or routes
// nowhere, a mask with a hole, a gateway the default route cannot go
// through, a wireless key of the wrong length, a port out of range. The
// player checks none of them; it applies the file, deletes it and starts
// with no network, out of reach. check, the fleet check and the settings
// page warn with the same sentences.
//
// Only the fields the chosen network uses are looked at (none when the
// network is disabled; the wireless ones only for WiFi; the addresses only
// without DHCP), and only where the outcome is certain. What the address
// rules say of the kernel was checked against Linux, running the player's
// own ifconfig and route commands (tests/kernel).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "settings/record_layout.h"

enum class Finding : std::uint8_t {
    not_dotted_quad,     // not four numbers with dots between them
    leading_zero,        // `part` starts with 0: the C library reads it as octal
    above_255,           // `part` is a number above 255
    mask_zero,           // 0.0.0.0
    mask_with_hole,      // the mask's ones are not contiguous: the kernel refuses it
    mask_kept_by_class,  // note: a mask read otherwise (`part`) that the kernel
                         // refuses, so the address keeps its class's mask: the one written
    address_zero,        // 0.0.0.0: the interface is left without an address
    multicast_address,   // 224.0.0.0/4: the kernel refuses it
    loopback_address,    // 127.0.0.0/8: the kernel routes nothing over the network with it
    network_address,     // note: the address is its subnet's network address
    broadcast_address,   // the subnet's broadcast address, or 255.255.255.255
    subnet_at_zero,      // the subnet's network address is 0.0.0.0: the kernel adds
                         // no route to it (on [IPAddress] or [Mask], whichever makes it so)
    gateway_outside,     // the gateway is outside the address's subnet
    gateway_is_address,  // the gateway is the player's own address
    gateway_broadcast,   // the subnet's broadcast address, or 255.255.255.255
    gateway_multicast,   // 224.0.0.0/4
    name_server_empty,   // note: the fallback name servers are asked
    ssid_length,         // an SSID holds 1 to 32 bytes
    wpa_key_length,      // a WPA key is a passphrase of 8 to 63 characters
    wpa_key_unprintable, // ... of printable characters
    wep_key_length,      // 5 or 13 characters, or 10 or 26 hex digits
    key_unused,          // note: a key with encryption None
    port_range,          // a port is a number from 1 to 65535, in digits
    ignored_by_mode,     // note: the mode chosen never uses the value (ignored_values.h)
};

struct NetworkWarning {
    Field field;
    Finding finding;
    std::uint8_t part = 0; // 0-based part of a dotted quad, for leading_zero, mask_kept_by_class and above_255
};

// A warning stops a network coming up; a note only says what the player
// does instead of what may have been meant.
bool is_note(Finding finding);

// At most one finding per field.
inline constexpr std::size_t most_network_warnings = 16;

struct NetworkWarnings {
    std::array<NetworkWarning, most_network_warnings> items{};
    std::size_t count = 0;
    std::size_t warnings() const; // the findings that are not notes
};

// Which fields hold values known to be the player's: all of them for a
// whole record, only those a settings file set when it was replayed on a
// blank record. A rule runs only when every field it reads is known.
using KnownFields = std::array<bool, field_count>;
KnownFields all_fields_known();

NetworkWarnings find_network_warnings(const PlayerSettings& settings, const KnownFields& known);

// Whether the value came from the settings file (or the file written for
// the settings), or was kept from the record.
enum class ValueSource : bool { taken, kept };

// The sentence, without a line break: the entry and its position, the value
// (a password masked), why it cannot work and what would, and that the
// player takes it all the same.
void print_network_warning(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning,
                           ValueSource source);
// "warning: " or "note: ", then the sentence.
void print_labelled_network_warning(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning,
                                    ValueSource source);

// What the player's network takes in this field, after `lead`, from the
// limits the warnings check (lengths, ranges, the form of an address), so
// that they can be said before anything is typed; nothing for a field no
// network rule reads.
void print_field_limits(std::FILE* out, Field field, const char* lead);

// The 0-based position of the field's entry in the settings file.
std::size_t position_of_field(Field field);
