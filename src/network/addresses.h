// The chosen interface's address: static from the settings, or a DHCP
// client and a bounded wait for its lease.
#pragma once

class System;
struct RunState;

void configure_addresses(RunState& state, System& system);
