// Loading and saving the stored settings record.
#pragma once

class System;
struct RunState;

void load_settings(RunState& state, System& system);
void save_settings(RunState& state, System& system);
