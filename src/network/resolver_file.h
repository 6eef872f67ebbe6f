// SPDX-License-Identifier: Apache-2.0
// /etc/resolv.conf: the settings' name server first, the two fallbacks after.
#pragma once

class System;
struct RunState;

void write_resolver_file(RunState& state, System& system);
