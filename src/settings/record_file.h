// SPDX-License-Identifier: Apache-2.0
// Loading and saving the stored settings record.
#pragma once

class System;
struct RunState;

void load_settings(RunState& state, System& system);
// Returns whether the whole record reached storage: every byte written
// and synced. `last_count` holds the write's count, or -1 when the file
// could not be opened or synced.
bool save_settings(RunState& state, System& system);
