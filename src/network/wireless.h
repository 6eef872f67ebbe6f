// SPDX-License-Identifier: Apache-2.0
// The wireless link on rausb0: the driver's private parameters, set one by
// one with iwpriv, for the security mode the settings choose.
#pragma once

class System;
struct RunState;

void configure_wireless(RunState& state, System& system);
