// SPDX-License-Identifier: Apache-2.0
// Fields that take a word written as a password though they are not
// password fields: a values column shifted by a line carries a password's
// value onto the line of the key before or after it, and the player stores
// it there. Such a value is hidden wherever the password would be.
#pragma once

#include <array>

#include "settings/record_layout.h"
#include "settings_core/replay.h"

struct MovedSecrets {
    std::array<bool, field_count> fields{};
};

// From the replay of the settings text file on the record it is imported
// over.
void find_moved_secrets(const Replay& replay, MovedSecrets& moved);

// Whether the field's value is shown only when secrets are revealed.
bool hides_as_secret(const MovedSecrets& moved, Field field);
