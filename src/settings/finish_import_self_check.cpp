// SPDX-License-Identifier: Apache-2.0
// The power-cut campaign's self-check build only
// (BOOT_SETUP_DELETE_BEFORE_SAVE), in place of finish_import.cpp: the unsafe
// order (delete, wait, save), which the campaign must catch losing
// settings. Never shipped.
#include <unistd.h>

#include "run_state.h"
#include "settings/record_file.h"
#include "settings/text_import.h"
#include "startup/system.h"

void finish_import(RunState& state, System& system, bool changed)
{
    unlink(system.path(DevicePath::settings_text));
    system.wait_seconds(2);
    unlink(system.path(DevicePath::settings_message));
    if (changed)
        save_settings(state, system);
}
