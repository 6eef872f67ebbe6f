// SPDX-License-Identifier: Apache-2.0
// The start-up picture, shown by ./play_picture on the output that the
// settings and the GPIO7 level choose.
#pragma once

class System;
struct RunState;

void show_boot_picture(RunState& state, System& system);
