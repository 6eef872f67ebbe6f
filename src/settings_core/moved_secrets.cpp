// SPDX-License-Identifier: Apache-2.0
#include "settings_core/moved_secrets.h"

#include "settings_core/field_display.h"
#include "settings_core/replay.h"

// Flags fields that the replay left holding a secret value though they are no secret fields
// themselves; hides_as_secret joins both cases. Clearing `moved` first drops flags of an earlier
// call, and skipped entries never set one.
void find_moved_secrets(const Replay& replay, MovedSecrets& moved)
{
    moved = MovedSecrets{};
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        if (rule.kind != EntryKind::skipped && replay.positions[position].slots.value.secret &&
            !is_secret_field(rule.field))
            moved.fields[static_cast<std::size_t>(rule.field)] = true;
    }
}

bool hides_as_secret(const MovedSecrets& moved, Field field)
{
    return is_secret_field(field) || moved.fields[static_cast<std::size_t>(field)];
}
