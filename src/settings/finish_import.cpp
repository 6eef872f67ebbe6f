// SPDX-License-Identifier: Apache-2.0
// The import's end as the shipped program makes it. The power-cut
// campaign's self-check build compiles finish_import_self_check.cpp in its
// place, so that no shipped source holds the unsafe order.
#include <unistd.h>

#include "run_state.h"
#include "settings/record_file.h"
#include "settings/text_import.h"
#include "startup/system.h"

// The record is saved before the text file is deleted, so that a power cut
// between the two never loses what the technician's file carried. When the
// save was needed and did not reach storage whole (no record file, a
// read-only /home, a short write, a failed sync), both files stay on the
// stick and the next start applies them again.
void finish_import(RunState& state, System& system, bool changed)
{
    if (changed && !save_settings(state, system))
        return;
    unlink(system.path(DevicePath::settings_text));
    system.wait_seconds(2);
    unlink(system.path(DevicePath::settings_message));
}
