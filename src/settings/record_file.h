// SPDX-License-Identifier: Apache-2.0
// Loading and saving the stored settings record.
#pragma once

class System;
struct RunState;

void load_settings(RunState& state, System& system);
// Returns whether the whole record reached storage: every byte written
// and synced. `last_count` holds the write's count either way.
bool save_settings(RunState& state, System& system);
