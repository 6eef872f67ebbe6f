// SPDX-License-Identifier: Apache-2.0
#include "settings_core/replay.h"

#include <unistd.h>

#include <cstring>

#include "settings_core/field_display.h"

namespace {

bool is_left_out_key(std::string_view key, std::string_view expected)
{
    return key.size() == expected.size() + 1 && key[0] == left_out_mark && key.substr(1) == expected;
}

// A value equal to the remark export writes for its key cannot be one a
// technician typed: the value was lost and the remark took its place,
// wherever the entry stands.
bool value_is_own_remark(const TokenScan& scan, std::size_t position)
{
    if (tokens_of_position(scan, position) < 2)
        return false;
    return is_own_remark(scan.tokens[3 * position + 1], position);
}

Verdict judge(const TokenScan& scan, std::size_t position, const EntrySlots& slots, EntryOutcome outcome)
{
    const EntryRule& rule = import_entries[position];
    if (outcome == EntryOutcome::skipped)
        return Verdict::dropped;
    if (outcome == EntryOutcome::key_mismatch)
        return is_left_out_key(slots.key.view(), rule.key) ? Verdict::left_out : Verdict::key_mismatch;
    if (value_is_own_remark(scan, position))
        return Verdict::value_lost;
    if (outcome == EntryOutcome::unknown_word)
        return Verdict::unknown_word;
    if (outcome == EntryOutcome::too_long)
        return Verdict::too_long;
    // With only the key read, the value slot still holds the entry before.
    if (tokens_of_position(scan, position) == 1)
        return Verdict::leftover;
    if (rule.kind == EntryKind::number && !is_number_0_to_255(slots.value.view()))
        return Verdict::misread;
    return outcome == EntryOutcome::applied ? Verdict::applied : Verdict::unchanged;
}

// The player hides only the token right after a password key; the report
// also hides the rest of that key's line, where a password with blanks
// spreads.
void hide_password_line_tokens(const TokenScan& scan, std::size_t position, EntrySlots& slots)
{
    const auto hidden = [&](std::size_t slot) {
        const long index = token_in_slot(scan, position, slot);
        return index >= 0 && scan.tokens[static_cast<std::size_t>(index)].secret;
    };
    slots.key.secret = slots.key.secret || hidden(0);
    slots.value.secret = slots.value.secret || hidden(1);
    slots.remark.secret = slots.remark.secret || hidden(2);
}

// A value that moved to another key's line stays hidden when it came from
// a password's line: the player's rule follows the key, not the value.
void mark_misplaced_values(Replay& replay)
{
    std::array<std::string_view, import_entry_count> values;
    for (std::size_t position = 0; position < import_entry_count; ++position)
        values[position] = replay.positions[position].slots.value.view();
    replay.shift = find_value_shift(replay.scan, values, replay.before);
    const ValueShift& shift = replay.shift;
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        ReplayedPosition& replayed = replay.positions[position];
        if (!is_misplaced(shift, position) || replayed.verdict == Verdict::dropped)
            continue;
        replayed.verdict = Verdict::misplaced;
        if (shift.direction == ShiftDirection::down && position == 0)
            continue;
        const std::size_t neighbour = shift.direction == ShiftDirection::up ? position + 1 : position - 1;
        const EntryRule& from = import_entries[neighbour];
        if (from.kind == EntryKind::skipped || !is_secret_field(from.field))
            continue;
        replayed.slots.value.secret = true;
        const long index = token_in_slot(replay.scan, position, 1);
        if (index >= 0)
            replay.scan.tokens[static_cast<std::size_t>(index)].secret = true;
    }
}

} // namespace

void replay_settings_text(int fd, Replay& replay)
{
    scan_tokens(fd, replay.scan);
    lseek(fd, 0, SEEK_SET);
    TokenReader reader;
    reader.fd = fd;
    EntrySlots slots;
    replay.after = replay.before;
    replay.changed = false;
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        read_entry(reader, slots);
        const EntryOutcome outcome = apply_entry(rule, slots, replay.after);
        replay.changed |= outcome == EntryOutcome::applied;
        replay.positions[position] = {slots, judge(replay.scan, position, slots, outcome)};
        hide_password_line_tokens(replay.scan, position, replay.positions[position].slots);
    }
    mark_misplaced_values(replay);
}

bool is_problem(Verdict verdict)
{
    return verdict != Verdict::dropped && verdict != Verdict::applied && verdict != Verdict::unchanged;
}

VerdictCounts count_verdicts(const Replay& replay)
{
    VerdictCounts counts;
    for (const ReplayedPosition& position : replay.positions) {
        switch (position.verdict) {
        case Verdict::dropped:
            break;
        case Verdict::applied:
            ++counts.applied;
            break;
        case Verdict::unchanged:
            ++counts.unchanged;
            break;
        case Verdict::left_out:
        case Verdict::key_mismatch:
        case Verdict::unknown_word:
            ++counts.ignored;
            break;
        case Verdict::too_long:
            ++counts.refused;
            break;
        case Verdict::leftover:
            ++counts.leftover;
            break;
        case Verdict::misread:
            ++counts.misread;
            break;
        case Verdict::value_lost:
            ++counts.lost;
            break;
        case Verdict::misplaced:
            ++counts.misplaced;
            break;
        }
    }
    return counts;
}

namespace {

template <std::size_t Capacity>
void fill_slot(TokenSlot<Capacity>& slot, std::string_view text)
{
    const std::size_t kept = text.size() < Capacity ? text.size() : Capacity - 1;
    if (kept > 0) // an empty view may hold no pointer at all
        std::memcpy(slot.text, text.data(), kept);
    slot.text[kept] = '\0';
    slot.overlong = kept < text.size();
}

} // namespace

EntryOutcome apply_value(const EntryRule& rule, std::string_view value, PlayerSettings& settings)
{
    EntrySlots slots;
    fill_slot(slots.key, rule.key);
    fill_slot(slots.value, value);
    return apply_entry(rule, slots, settings);
}

// The player reads anything else too, as the low 8 bits of its leading
// digits, which is seldom what was meant.
bool is_number_0_to_255(std::string_view value)
{
    if (value.starts_with('+'))
        value.remove_prefix(1);
    if (value.empty())
        return false;
    unsigned number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
        if (number > 255)
            return false;
    }
    return true;
}
