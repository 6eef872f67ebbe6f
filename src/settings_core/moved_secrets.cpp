// SPDX-License-Identifier: Apache-2.0
#include "settings_core/moved_secrets.h"

#include <memory>

#include "settings_core/field_display.h"
#include "settings_core/replay.h"

void find_moved_secrets(int text_fd, const PlayerSettings& record, MovedSecrets& moved)
{
    moved = MovedSecrets{};
    // The replay holds every token of the file: kept off the stack, which
    // is small in the page's build.
    const auto replay = std::make_unique<Replay>();
    replay->before = record;
    replay_settings_text(text_fd, *replay);
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        if (rule.kind != EntryKind::skipped && replay->positions[position].slots.value.secret &&
            !is_secret_field(rule.field))
            moved.fields[static_cast<std::size_t>(rule.field)] = true;
    }
}

bool hides_as_secret(const MovedSecrets& moved, Field field)
{
    return is_secret_field(field) || moved.fields[static_cast<std::size_t>(field)];
}
