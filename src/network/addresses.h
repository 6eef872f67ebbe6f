// SPDX-License-Identifier: Apache-2.0
// The chosen interface's address: static from the settings, or a DHCP
// client and a bounded wait for its lease.
#pragma once

#include "settings/record_layout.h"

class System;
struct RunState;

enum class Addressing : unsigned char {
    none,         // DHCP is neither On nor Off: no address, no client
    static_setup, // DHCP Off: the settings' address, mask and gateway
    dhcp,         // DHCP On: the client and the bounded wait for its lease
};

struct AddressPlan {
    bool wired;            // RJ45 chosen; every other choice means wireless
    const char* interface; // "eth0" or "rausb0"
    Addressing addressing;
};

// The interface and the addressing the settings choose; player_settings shows
// them as configure_addresses uses them.
AddressPlan plan_addresses(const PlayerSettings& settings);

void configure_addresses(RunState& state, System& system);
