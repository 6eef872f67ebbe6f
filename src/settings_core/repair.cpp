// SPDX-License-Identifier: Apache-2.0
#include "settings_core/repair.h"

#include <cstdlib>
#include <string_view>

#include "settings_core/check_report.h"
#include "settings_core/export_text.h"
#include "settings/record_fields.h"

namespace {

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

// The value an entry of two tokens carried: its second token when that is
// surely the value (a word of the choice, or the record's own value), since
// then only the remark was lost; otherwise the value itself was lost.
bool second_token_is_value(const EntryRule& rule, std::string_view token, const PlayerSettings& record)
{
    if (rule.kind == EntryKind::choice)
        return code_for_word(rule.field, token) >= 0;
    if (rule.kind == EntryKind::text)
        return read_text(record, rule.field) == token;
    return is_number_0_to_255(token);
}

// One entry of `tokens` tokens instead of 3, written again as export writes
// it: with the value the file carried when that one is sure, else with the
// record's value (or left out, so that the player keeps its own).
bool write_realigned(std::FILE* out, std::span<const std::uint8_t> text, std::size_t position, std::size_t tokens,
                     const PlayerSettings& record)
{
    ByteRange first, second, last;
    if (tokens < 1 || !find_token(text, 3 * position, first) || !find_token(text, 3 * position + tokens - 1, last))
        return false;
    const EntryRule& rule = import_entries[position];
    PlayerSettings carried = record;
    if (realigned_entry_keeps_value(text, position, tokens, record) && find_token(text, 3 * position + 1, second))
        apply_value(rule, token_text(text, second), carried);
    char* line = nullptr;
    std::size_t length = 0;
    std::FILE* entry = open_memstream(&line, &length);
    if (entry == nullptr)
        return false;
    write_settings_entry(entry, carried, rule);
    std::fclose(entry);
    write_bytes(out, text, 0, first.begin);
    std::fwrite(line, 1, length > 0 && line[length - 1] == '\n' ? length - 1 : length, out);
    write_bytes(out, text, last.end, text.size());
    std::free(line);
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

bool realigned_entry_keeps_value(std::span<const std::uint8_t> text, std::size_t position, std::size_t tokens,
                                 const PlayerSettings& record)
{
    ByteRange second;
    return tokens == 2 && position < import_entry_count && find_token(text, 3 * position + 1, second) &&
           second_token_is_value(import_entries[position], token_text(text, second), record);
}

ClearRepair repair_at(const Replay& replay, std::size_t position, std::size_t& count)
{
    count = 0;
    if (position >= import_entry_count || !starts_misalignment(replay, position))
        return ClearRepair::none;
    return clear_repair(replay.scan, position, count);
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
        return write_realigned(out, text, position - 1, count, record);
    }
    return false;
}
