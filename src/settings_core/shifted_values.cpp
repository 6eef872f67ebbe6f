// SPDX-License-Identifier: Apache-2.0
#include "settings_core/shifted_values.h"

#include <string_view>

#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/misalignment.h"
#include "settings_core/replay.h"
#include "settings_core/value_kinds.h"

namespace {

constexpr std::size_t last_position = import_entry_count - 1;

// At least this many values that fit a neighbour and not their own make a
// shift: one alone is a typo as often as not.
constexpr std::size_t least_evidence = 2;

// Every key in its place, each entry of three tokens: only then do the
// values stand on the lines of their keys. The last entry may be short.
bool keys_in_place(const TokenScan& scan)
{
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        const std::size_t tokens = tokens_of_position(scan, position);
        if (tokens < (position == last_position ? 1 : 3))
            return false;
        if (rule.kind != EntryKind::skipped && !token_is(scan, static_cast<long>(3 * position), rule.key))
            return false;
    }
    return true;
}

// The value as the player read it: whole up to its value slot, where the
// scan keeps only a token's start.
struct Values {
    const TokenScan& scan;
    std::span<const std::string_view> read;
    std::string_view at(std::size_t position) const
    {
        return position < read.size() && tokens_of_position(scan, position) >= 2 ? read[position]
                                                                                 : std::string_view{};
    }
};

// Whether this position's own value would be `value` in the record.
bool record_holds(const PlayerSettings& record, std::size_t position, std::string_view value)
{
    PlayerSettings copy = record;
    const EntryOutcome outcome = apply_value(import_entries[position], value, copy);
    return outcome == EntryOutcome::skipped || (outcome != EntryOutcome::key_mismatch && copy.bytes == record.bytes &&
                                                 outcome != EntryOutcome::unknown_word && outcome != EntryOutcome::too_long);
}

struct Run {
    std::size_t earliest = 0; // the suffix of lines that fit the neighbour's kind starts here
    std::size_t first = 0;    // the first line that fits only the neighbour's kind
    std::size_t evidence = 0;
};

// Lines [from, to] whose value may be the neighbour's (`step` +1 for the
// next entry's, -1 for the one before's), from the end of the file back.
Run find_run(const Values& values, std::size_t from, std::size_t to, int step)
{
    Run run{to + 1, to + 1, 0};
    for (std::size_t position = to + 1; position-- > from;) {
        const std::string_view value = values.at(position);
        const std::size_t neighbour = static_cast<std::size_t>(static_cast<long>(position) + step);
        if (value.empty() || !fits_value_kind(neighbour, value))
            break;
        run.earliest = position;
        if (!fits_value_kind(position, value) && kind_tells(position)) {
            ++run.evidence;
            run.first = position;
        }
    }
    return run;
}

// Whether the record says the shift starts at `start`: the lines before it
// hold their own values, those from it on their neighbour's.
bool record_agrees(const Values& values, const PlayerSettings& record, const Run& run, std::size_t start, int step)
{
    for (std::size_t position = run.earliest; position <= run.first; ++position) {
        // The line a value was inserted at holds nothing the record knows.
        if (step < 0 && position + 1 == start)
            continue;
        const std::size_t owner =
            position < start ? position : static_cast<std::size_t>(static_cast<long>(position) + step);
        if (!record_holds(record, owner, values.at(position)))
            return false;
    }
    return true;
}

ValueShift shift_of(const Values& values, const PlayerSettings& record, const Run& run, ShiftDirection direction)
{
    const int step = direction == ShiftDirection::up ? 1 : -1;
    // The first line holding another entry's value, and the earliest it
    // may be.
    std::size_t start = run.first;
    bool sure = run.earliest == run.first;
    // The earliest start the record bears out explains the most lines.
    for (std::size_t candidate = run.earliest; !sure && candidate <= run.first; ++candidate)
        if (record_agrees(values, record, run, candidate, step)) {
            start = candidate;
            sure = true;
        }
    std::size_t earliest = run.earliest;
    if (!sure)
        start = run.earliest;
    // Moved down, the line before the first moved value holds the one
    // inserted, and the last value is gone; moved up, the first line's own
    // value is gone.
    if (direction == ShiftDirection::down) {
        --start;
        earliest = earliest > 0 ? earliest - 1 : 0;
    }
    if (sure)
        earliest = start;
    return {direction, start, earliest, sure, direction == ShiftDirection::up ? start : last_position};
}

void print_line(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    std::fprintf(out, "line %u", static_cast<unsigned>(scan.tokens[3 * position].line));
}

} // namespace

ValueShift find_value_shift(const TokenScan& scan, std::span<const std::string_view> read, const PlayerSettings& record)
{
    if (!keys_in_place(scan))
        return {};
    const Values values{scan, read};
    // Moved up, the last line holds whatever was typed there; moved down,
    // the first moved value stands one line after the one inserted.
    const Run up = find_run(values, 0, last_position - 1, 1);
    const Run down = find_run(values, 1, last_position, -1);
    const bool up_found = up.evidence >= least_evidence;
    const bool down_found = down.evidence >= least_evidence;
    if (up_found && (!down_found || up.evidence > down.evidence))
        return shift_of(values, record, up, ShiftDirection::up);
    if (down_found && (!up_found || down.evidence > up.evidence))
        return shift_of(values, record, down, ShiftDirection::down);
    return {};
}

bool is_misplaced(const ValueShift& shift, std::size_t position)
{
    switch (shift.direction) {
    case ShiftDirection::none:
        return false;
    case ShiftDirection::up:
        return position >= shift.earliest && position < last_position;
    case ShiftDirection::down:
        return position >= shift.earliest;
    }
    return false;
}

std::size_t owner_of_value(const ValueShift& shift, std::size_t position)
{
    if (!is_misplaced(shift, position) || position < shift.first)
        return position;
    if (shift.direction == ShiftDirection::up)
        return position + 1;
    return position == shift.first ? import_entry_count : position - 1;
}

// What the repair writes for the value no line holds: the record's, or
// without one a blank record's, as export writes it (left out where export
// cannot carry it, as the repairs' own words say).
void print_unknown_value_source(std::FILE* out, std::size_t position, bool with_record)
{
    if (with_record) {
        std::fputs(" from the record", out);
        return;
    }
    const PlayerSettings blank{};
    const EntryRule& rule = import_entries[position];
    if (unexportable_value(blank, rule) != Unexportable::none) {
        std::fputs(" as left out (no record to take it from): the player keeps what it holds", out);
        return;
    }
    std::fputs(" as ", out);
    print_field_content(out, blank, rule.field, Secrets::masked, false);
    std::fputs(", a blank record's value (no record to take it from)", out);
}

void describe_value_shift(std::FILE* out, const TokenScan& scan, const ValueShift& shift, bool with_record)
{
    if (shift.direction == ShiftDirection::none)
        return;
    const bool up = shift.direction == ShiftDirection::up;
    std::fputs("From ", out);
    print_line(out, scan, up ? shift.first : shift.first + 1);
    std::fprintf(out, " on, each value looks like the %s entry's: ", up ? "next" : "previous");
    if (!shift.sure) {
        std::fputs("the values moved one line ", out);
        std::fputs(up ? "up" : "down", out);
        std::fputs(" from somewhere between ", out);
        print_line(out, scan, shift.earliest);
        std::fputs(" and ", out);
        print_line(out, scan, shift.first);
        std::fputs(", which the file cannot tell; move them back by hand", out);
        return;
    }
    if (up) {
        std::fputs("the value of ", out);
        print_entry_label(out, shift.first);
        std::fputs(" was deleted and every value below it moved up one line; the repair moves them back down and "
                   "writes that value",
                   out);
        print_unknown_value_source(out, shift.first, with_record);
    } else {
        std::fputs("a value was inserted at ", out);
        print_line(out, scan, shift.first);
        std::fputs(" and every value below it moved down one line, the last off the end; the repair moves them back "
                   "up and writes the value of ",
                   out);
        print_entry_label(out, last_position);
        print_unknown_value_source(out, last_position, with_record);
    }
}
