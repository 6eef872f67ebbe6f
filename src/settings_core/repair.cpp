// SPDX-License-Identifier: Apache-2.0
#include "settings_core/repair.h"

#include <cstdlib>
#include <string_view>

#include "settings_core/bytes_in_memory.h"
#include "settings_core/check_report.h"
#include "settings_core/entry_reading.h"
#include "settings_core/export_text.h"
#include "settings_core/field_display.h"

namespace {

// The record lost values are taken from, and whether it is the player's
// (false: a blank record, since none was given).
struct RecordUse {
    const PlayerSettings& record;
    bool known;
};

struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Where the token at `index` stands in the file, split as the player splits
// it; false when the file has fewer tokens.
bool find_token(std::span<const std::uint8_t> text, std::size_t index, ByteRange& range)
{
    std::size_t seen = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_token_separator(static_cast<char>(text[at])))
            ++at;
        if (at == text.size())
            return false;
        const std::size_t begin = at;
        while (at < text.size() && !is_token_separator(static_cast<char>(text[at])))
            ++at;
        if (seen++ == index) {
            range = {begin, at};
            return true;
        }
    }
    return false;
}

// The bytes from the first to the last token of one entry (three tokens).
bool find_entry(std::span<const std::uint8_t> text, std::size_t position, ByteRange& range)
{
    ByteRange first, last;
    if (!find_token(text, 3 * position, first) || !find_token(text, 3 * position + 2, last))
        return false;
    range = {first.begin, last.end};
    return true;
}

void write_bytes(std::FILE* out, std::span<const std::uint8_t> text, std::size_t begin, std::size_t end)
{
    std::fwrite(text.data() + begin, 1, end - begin, out);
}

bool write_swapped(std::FILE* out, std::span<const std::uint8_t> text, std::size_t position)
{
    ByteRange first, second;
    if (!find_entry(text, position, first) || !find_entry(text, position + 1, second))
        return false;
    write_bytes(out, text, 0, first.begin);
    write_bytes(out, text, second.begin, second.end);
    write_bytes(out, text, first.end, second.begin);
    write_bytes(out, text, first.begin, first.end);
    write_bytes(out, text, second.end, text.size());
    return true;
}

bool write_with_entries(std::FILE* out, std::span<const std::uint8_t> text, std::size_t position, std::size_t count,
                        const PlayerSettings& record)
{
    ByteRange here;
    if (count == 0 || !find_token(text, 3 * position, here))
        return false;
    write_bytes(out, text, 0, here.begin);
    for (std::size_t lost = position; lost < position + count && lost < import_entry_count; ++lost)
        write_settings_entry(out, record, import_entries[lost]);
    write_bytes(out, text, here.begin, text.size());
    return true;
}

std::string_view token_text(std::span<const std::uint8_t> text, ByteRange range)
{
    return {reinterpret_cast<const char*>(text.data()) + range.begin, range.end - range.begin};
}

// Entries as export writes them, each on its own line but the last, whose
// line break the file keeps after the bytes replaced.
struct EntryLines {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = nullptr;
};

bool open_lines(EntryLines& lines)
{
    lines.out = open_memstream(&lines.text, &lines.length);
    return lines.out != nullptr;
}

void write_lines(std::FILE* out, EntryLines& lines)
{
    std::fclose(lines.out);
    std::size_t length = lines.length;
    if (length > 0 && lines.text[length - 1] == '\n')
        --length;
    std::fwrite(lines.text, 1, length, out);
    std::free(lines.text);
}

// An entry that lost or gained tokens, as export writes it: with the value
// the file carries, written as it stands; with the record's value where the
// file carries none; false where the file cannot tell.
bool write_entry_again(std::FILE* out, std::span<const std::uint8_t> text, std::size_t position,
                       EntryReading reading, const PlayerSettings& record)
{
    const EntryRule& rule = import_entries[position];
    ByteRange value;
    switch (reading) {
    case EntryReading::value_carried:
        if (!find_token(text, 3 * position + 1, value))
            return false;
        write_entry_with_value(out, rule, token_text(text, value));
        return true;
    case EntryReading::value_lost:
        write_settings_entry(out, record, rule);
        return true;
    case EntryReading::left_out:
        write_left_out_entry(out, rule);
        return true;
    case EntryReading::two_readings:
        break;
    }
    return false;
}

// Tokens `first` to `last` (inclusive) replaced by the entries `write` writes.
bool replace_tokens(std::FILE* out, std::span<const std::uint8_t> text, std::size_t first, std::size_t last,
                    auto write)
{
    ByteRange begin, end;
    EntryLines lines;
    if (last < first || !find_token(text, first, begin) || !find_token(text, last, end) || !open_lines(lines))
        return false;
    if (!write(lines.out)) {
        std::fclose(lines.out);
        std::free(lines.text);
        return false;
    }
    write_bytes(out, text, 0, begin.begin);
    write_lines(out, lines);
    write_bytes(out, text, end.end, text.size());
    return true;
}

bool write_realigned(std::FILE* out, std::span<const std::uint8_t> text, const TokenScan& scan, std::size_t position,
                     std::size_t tokens, const PlayerSettings& record)
{
    return tokens >= 1 && replace_tokens(out, text, 3 * position, 3 * position + tokens - 1, [&](std::FILE* lines) {
               return write_entry_again(lines, text, position, read_entry_value(scan, position, tokens), record);
           });
}

// The second of two entries that are one: from the end of the first to the
// end of the second.
bool write_without_repeat(std::FILE* out, std::span<const std::uint8_t> text, std::size_t position)
{
    ByteRange first_end, second_end;
    if (position == 0 || !find_token(text, 3 * position - 1, first_end) || !find_token(text, 3 * position + 2, second_end))
        return false;
    write_bytes(out, text, 0, first_end.end);
    write_bytes(out, text, second_end.end, text.size());
    return true;
}

constexpr std::size_t log_del_position = 53;

// What [Log_Del] carries when the placeholder entries after it are off: the
// word after its key, as an entry of two words would, unless that word is a
// key (no number is), when its value and remark were both lost.
EntryReading log_del_reading(const TokenScan& scan)
{
    const ScannedToken& value = scan.tokens[3 * log_del_position + 1];
    if (value.view().starts_with('[') || value.view().starts_with("#["))
        return EntryReading::value_lost;
    return read_entry_value(scan, log_del_position, 2);
}

// [Log_Del] and the two placeholder entries after it, written again from
// [Log_Del]'s key to the token before [DeviceName]'s.
bool write_placeholders_again(std::FILE* out, std::span<const std::uint8_t> text, const TokenScan& scan,
                              const PlayerSettings& record)
{
    const long end = placeholders_end(scan);
    const std::size_t first = 3 * log_del_position;
    if (end <= static_cast<long>(first) + 1)
        return false;
    return replace_tokens(out, text, first, static_cast<std::size_t>(end) - 1, [&](std::FILE* lines) {
        if (!write_entry_again(lines, text, log_del_position, log_del_reading(scan), record))
            return false;
        write_settings_entry(lines, record, import_entries[log_del_position + 1]);
        write_settings_entry(lines, record, import_entries[log_del_position + 2]);
        return true;
    });
}

// An entry in its place that lost its value, written again with the
// record's: its tokens, or as many as the file holds.
bool write_restored(std::FILE* out, std::span<const std::uint8_t> text, const TokenScan& scan, std::size_t position,
                    const PlayerSettings& record)
{
    const std::size_t tokens = tokens_of_position(scan, position);
    return tokens >= 1 && replace_tokens(out, text, 3 * position, 3 * position + tokens - 1, [&](std::FILE* lines) {
               write_settings_entry(lines, record, import_entries[position]);
               return true;
           });
}

// The token range one line's replacement takes: its value alone in an
// entry of three tokens, the whole entry otherwise.
struct LineReplacement {
    std::size_t first_token = 0;
    std::size_t last_token = 0;
    bool whole_entry = false;
};

LineReplacement replacement_of(const TokenScan& scan, std::size_t position, bool whole_entry)
{
    const std::size_t tokens = tokens_of_position(scan, position);
    if (tokens == 3 && !whole_entry)
        return {3 * position + 1, 3 * position + 1, false};
    return {3 * position, 3 * position + (tokens > 0 ? tokens - 1 : 0), true};
}

// One line of a shift moved back: the value of the line `from` (a token
// index), or the record's where no line holds it, its whole entry written
// as export writes it (left out where the record's value cannot be
// carried).
bool write_moved_value(std::FILE* out, std::span<const std::uint8_t> text, std::size_t position, bool whole_entry,
                       long from, const PlayerSettings& record)
{
    ByteRange value;
    const bool moved = from >= 0 && find_token(text, static_cast<std::size_t>(from), value);
    if (!whole_entry && moved) {
        write_bytes(out, text, value.begin, value.end);
        return true;
    }
    EntryLines lines;
    if (!open_lines(lines))
        return false;
    if (moved)
        write_entry_with_value(lines.out, import_entries[position], token_text(text, value));
    else
        write_settings_entry(lines.out, record, import_entries[position]);
    write_lines(out, lines);
    return true;
}

// Each line from the shift's first on gets the value its neighbour's line
// holds; the one value no line holds comes from the record.
bool write_shifted_back(std::FILE* out, std::span<const std::uint8_t> text, const Replay& replay,
                        const PlayerSettings& record)
{
    const ValueShift& shift = replay.shift;
    std::size_t written = 0;
    for (std::size_t position = shift.first; position < import_entry_count; ++position) {
        const bool up = shift.direction == ShiftDirection::up;
        const bool unknown = position == shift.unknown;
        const LineReplacement line = replacement_of(replay.scan, position, unknown);
        ByteRange begin, end;
        if (!find_token(text, line.first_token, begin) || !find_token(text, line.last_token, end))
            return false;
        const std::size_t source = up ? position - 1 : position + 1;
        const long from = unknown ? -1 : token_in_slot(replay.scan, source, 1);
        write_bytes(out, text, written, begin.begin);
        if (!write_moved_value(out, text, position, line.whole_entry, from, record))
            return false;
        written = end.end;
    }
    write_bytes(out, text, written, text.size());
    return true;
}

// The marks are the start of the first token, and a key follows them.
bool write_without_mark(std::FILE* out, std::span<const std::uint8_t> text)
{
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    ByteRange first;
    if (!find_token(text, 0, first))
        return false;
    ByteRange key = first;
    while (token_text(text, key).starts_with(byte_order_mark))
        key.begin += byte_order_mark.size();
    if (key.begin == first.begin || key.begin == key.end)
        return false;
    write_bytes(out, text, 0, first.begin);
    write_bytes(out, text, key.begin, text.size());
    return true;
}

} // namespace

namespace {

// Whether the entry at `position` ends where the next one starts, or where
// the file ends: a repair that writes it again then moves nothing else.
bool entry_is_whole(const Replay& replay, std::size_t position)
{
    if (tokens_of_position(replay.scan, position) < 3)
        return true;
    std::size_t next = position + 1;
    while (next < import_entry_count && import_entries[next].kind == EntryKind::skipped)
        ++next;
    if (next >= import_entry_count || !starts_misalignment(replay, next))
        return true;
    std::size_t tokens = 0;
    return next == position + 1 && !entry_before_has_tokens_off(replay.scan, next, tokens);
}

// An entry in its place whose value the player takes from nowhere the file
// meant: its remark, or the entry before's value where the file ends.
bool value_needs_restoring(const Replay& replay, std::size_t position)
{
    const Verdict verdict = replay.positions[position].verdict;
    return (verdict == Verdict::value_lost || verdict == Verdict::leftover) && entry_is_whole(replay, position);
}

// Whether the entry written from the record is left out, as export leaves
// a value no settings file can carry.
bool written_left_out(const PlayerSettings& record, std::size_t position)
{
    const EntryRule& rule = import_entries[position];
    return rule.kind != EntryKind::skipped && unexportable_value(record, rule) != Unexportable::none;
}

// Where the values of the `count` entries from `position` on come from
// when the file carries none: the record's, written as export writes them.
// Without a record the record is blank, which holds no word and no text a
// file can carry: those entries are left out and the player keeps its own,
// and a number takes the blank record's 0.
void print_record_values(std::FILE* out, const RecordUse& use, std::size_t position, std::size_t count)
{
    const bool one = count == 1;
    if (use.known) {
        std::fprintf(out, ", with %s value%s from the record", one ? "its" : "their", one ? "" : "s");
        return;
    }
    std::size_t left_out = 0, valued = 0, last_valued = position;
    for (std::size_t at = position; at < position + count && at < import_entry_count; ++at) {
        if (import_entries[at].kind == EntryKind::skipped)
            continue;
        if (written_left_out(use.record, at)) {
            ++left_out;
        } else {
            ++valued;
            last_valued = at;
        }
    }
    if (valued == 0) {
        std::fputs(", left out (no record to take it from): the player keeps what it holds", out);
    } else if (left_out == 0 && valued == 1) {
        std::fputs(", with ", out);
        print_field_content(out, use.record, import_entries[last_valued].field, Secrets::masked, false);
        std::fputs(", the value of a blank record (no record to take it from)", out);
    } else {
        std::fputs(", left out where a blank record holds no value a file can carry, else with a blank record's "
                   "value (no record to take it from)",
                   out);
    }
}

// "Keeping its value", or where the value comes from.
void print_value_source(std::FILE* out, EntryReading reading, const RecordUse& use, std::size_t position)
{
    if (reading == EntryReading::value_carried)
        std::fputs(", keeping its value", out);
    else if (reading == EntryReading::left_out)
        std::fputs(", left out as export leaves it", out);
    else
        print_record_values(out, use, position, 1);
}

void print_missing_entries_label(std::FILE* out, std::size_t position, std::size_t count, const RecordUse& use)
{
    std::fputs("Put ", out);
    print_entry_label(out, position);
    for (std::size_t more = 1; more < count; ++more) {
        std::fputs(more + 1 == count ? " and " : ", ", out);
        print_entry_label(out, position + more);
    }
    std::fprintf(out, " back in %s place%s", count == 1 ? "its" : "their", count == 1 ? "" : "s");
    print_record_values(out, use, position, count);
}

} // namespace

ClearRepair repair_at(const Replay& replay, std::size_t position, std::size_t& count)
{
    count = 0;
    if (position >= import_entry_count)
        return ClearRepair::none;
    if (replay.shift.direction != ShiftDirection::none)
        return replay.shift.sure && position == replay.shift.first ? ClearRepair::shift_values_back
                                                                   : ClearRepair::none;
    if (starts_misalignment(replay, position))
        return clear_repair(replay.scan, position, count);
    return value_needs_restoring(replay, position) ? ClearRepair::restore_value : ClearRepair::none;
}

void print_repair_label(std::FILE* out, const Replay& replay, std::size_t position, bool with_record)
{
    const RecordUse use{replay.before, with_record};
    std::size_t count = 0;
    switch (repair_at(replay, position, count)) {
    case ClearRepair::none:
        break;
    case ClearRepair::drop_byte_order_mark:
        std::fputs("Drop the byte-order mark before the first key", out);
        break;
    case ClearRepair::swap_pair:
        std::fputs("Swap ", out);
        print_entry_label(out, position);
        std::fputs(" and ", out);
        print_entry_label(out, position + 1);
        std::fputs(" back into their places", out);
        break;
    case ClearRepair::insert_missing_entries:
        print_missing_entries_label(out, position, count, use);
        break;
    case ClearRepair::realign_entry:
        std::fputs("Write ", out);
        print_entry_label(out, position - 1);
        std::fputs(" again in its place", out);
        print_value_source(out, read_entry_value(replay.scan, position - 1, count), use, position - 1);
        break;
    case ClearRepair::drop_repeated_entry:
        std::fputs("Drop the second ", out);
        print_entry_label(out, position - 1);
        std::fputs(", which repeats the first", out);
        break;
    case ClearRepair::rewrite_placeholders:
        std::fputs("Write ", out);
        print_entry_label(out, log_del_position);
        std::fputs(" and the two placeholder entries after it again in their places", out);
        print_value_source(out, log_del_reading(replay.scan), use, log_del_position);
        break;
    case ClearRepair::restore_value:
        std::fputs("Write ", out);
        print_entry_label(out, position);
        std::fputs(" again in its place", out);
        print_record_values(out, use, position, 1);
        break;
    case ClearRepair::shift_values_back:
        std::fprintf(out, "Move the values from line %u on back %s by one line, with %s",
                     static_cast<unsigned>(replay.scan.tokens[3 * position].line),
                     replay.shift.direction == ShiftDirection::up ? "down" : "up", use.known ? "the value of " : "");
        print_entry_label(out, replay.shift.unknown);
        if (use.known)
            std::fputs(" from the record", out);
        else
            print_record_values(out, use, replay.shift.unknown, 1);
        break;
    }
}

bool write_repaired_text(std::FILE* out, std::span<const std::uint8_t> text, const Replay& replay,
                         std::size_t position, const PlayerSettings& record)
{
    std::size_t count = 0;
    switch (repair_at(replay, position, count)) {
    case ClearRepair::none:
        return false;
    case ClearRepair::drop_byte_order_mark:
        return write_without_mark(out, text);
    case ClearRepair::swap_pair:
        return write_swapped(out, text, position);
    case ClearRepair::insert_missing_entries:
        return write_with_entries(out, text, position, count, record);
    case ClearRepair::realign_entry:
        return write_realigned(out, text, replay.scan, position - 1, count, record);
    case ClearRepair::drop_repeated_entry:
        return write_without_repeat(out, text, position);
    case ClearRepair::rewrite_placeholders:
        return write_placeholders_again(out, text, replay.scan, record);
    case ClearRepair::restore_value:
        return write_restored(out, text, replay.scan, position, record);
    case ClearRepair::shift_values_back:
        return write_shifted_back(out, text, replay, record);
    }
    return false;
}

bool repair_settings_text(std::FILE* out, std::span<const std::uint8_t> text, const PlayerSettings& record,
                          std::size_t position)
{
    Replay replay;
    replay.before = record;
    return replay_settings_bytes(text, replay) && write_repaired_text(out, text, replay, position, record);
}
