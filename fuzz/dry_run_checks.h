// SPDX-License-Identifier: Apache-2.0
// The dry run of the next start held to the player's own import of the same
// record and settings file, run on the recording stand-in of the seam in a
// temporary folder (no process is started): the dry run lists a deletion
// of one of the stick's files exactly when the player makes it, and a save
// of the record exactly when the player writes it, with the same bytes.
#pragma once

#include <string_view>

#include "settings/record_layout.h"

void check_dry_run(const PlayerSettings& record, std::string_view text);
