// SPDX-License-Identifier: Apache-2.0
// The media driver's status table: two GPIO levels, the picture mode and
// the rule that restarts the player before anything else is started.
#pragma once

class System;
struct RunState;

void read_hardware_status(RunState& state, System& system);
// True when the player is being restarted and the run must end here.
bool apply_reboot_rule(RunState& state, System& system);
