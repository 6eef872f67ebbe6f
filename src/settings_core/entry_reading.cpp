// SPDX-License-Identifier: Apache-2.0
#include "settings_core/entry_reading.h"

#include <string_view>

#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/replay.h"

namespace {

bool is_left_out_key(const ScannedToken& token, std::string_view key)
{
    const std::string_view text = token.view();
    return !token.overlong() && text.size() == key.size() + 1 && text[0] == left_out_mark && text.substr(1) == key;
}

// Whether the player would take this word as a text entry's value. No
// remark of export is a word of a choice or a number.
bool text_can_hold(const EntryRule& rule, const ScannedToken& token)
{
    return rule.kind == EntryKind::text && token.whole && token.length <= longest_text_value(rule.field);
}

const ScannedToken& token_at(const TokenScan& scan, std::size_t index)
{
    return scan.tokens[index];
}

// Tokens `first` to `last` as one quoted value, blanks between them.
void print_words_as_one(std::FILE* out, const TokenScan& scan, std::size_t first, std::size_t last)
{
    char joined[4 * sizeof(ScannedToken{}.text)] = {};
    std::size_t length = 0;
    for (std::size_t i = first; i <= last && i < scan.count; ++i) {
        const std::string_view word = token_at(scan, i).view();
        if (length + word.size() + 2 > sizeof joined)
            break;
        if (i > first)
            joined[length++] = ' ';
        word.copy(joined + length, word.size());
        length += word.size();
    }
    print_quoted(out, std::string_view(joined, length));
    for (std::size_t i = first; i <= last && i < scan.count; ++i)
        if (token_at(scan, i).overlong()) {
            std::fputs(" (cut; a word is longer)", out);
            break;
        }
}

void print_readings_of_two(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    const ScannedToken& second = token_at(scan, 3 * position + 1);
    if (second.secret) {
        std::fputs("either its second word is its value and its remark is missing, or that word is a remark and its "
                   "value is missing",
                   out);
        return;
    }
    std::fputs("either ", out);
    print_quoted(out, second.view());
    std::fputs(" is its value and its remark is missing, or ", out);
    print_quoted(out, second.view());
    std::fputs(" is a remark", out);
    for (std::size_t other = 0; other < import_entry_count; ++other)
        if ((second.remarks & (RemarkMarks{1} << other)) != 0) {
            const std::string_view key = import_entries[other].key.empty() ? "the placeholder entries"
                                                                             : import_entries[other].key;
            std::fprintf(out, " (export writes it for %.*s)", static_cast<int>(key.size()), key.data());
            break;
        }
    std::fputs(" and its value is missing", out);
}

// An entry with extra words: its value is its first word, or it is a value
// with blanks that runs up to the last word, its remark.
void print_readings_of_more(std::FILE* out, const TokenScan& scan, std::size_t position, std::size_t tokens)
{
    const std::size_t extra = tokens - 3;
    const std::size_t first = 3 * position + 1;
    if (token_at(scan, first).secret) {
        std::fprintf(out, "either its value is its first word and the next %s extra, or its value is a password "
                          "with %s, which no settings file can carry",
                     extra == 1 ? "word is" : "words are", extra == 1 ? "a blank" : "blanks");
        return;
    }
    std::fputs("either its value is ", out);
    print_words_as_one(out, scan, first, first);
    std::fprintf(out, " and the next %s extra, or its value is ", extra == 1 ? "word is" : "words are");
    print_words_as_one(out, scan, first, first + extra);
    std::fprintf(out, ", with %s no settings file can carry", extra == 1 ? "a blank" : "blanks");
}

} // namespace

EntryReading read_entry_value(const TokenScan& scan, std::size_t position, std::size_t tokens)
{
    const EntryRule& rule = import_entries[position];
    const std::size_t key = 3 * position;
    if (key < scan.count && is_left_out_key(token_at(scan, key), rule.key))
        return EntryReading::left_out;
    if (tokens < 2 || key + 1 >= scan.count)
        return EntryReading::value_lost;
    const ScannedToken& second = token_at(scan, key + 1);
    if (is_own_remark(second, position))
        return EntryReading::value_lost;
    if (tokens == 2) {
        // A remark export writes for another key, which the field could
        // hold: a value the technician typed, or a remark copied from
        // another line. Anything else is the value as the file writes it,
        // whatever the player makes of it.
        return is_other_remark(second, position) && text_can_hold(rule, second) ? EntryReading::two_readings
                                                                                : EntryReading::value_carried;
    }
    // Extra words are surely not the value's when the entry's remark comes
    // right after its first word, or when the value is a word of a choice or
    // a number, which hold no blank.
    if (rule.kind != EntryKind::text || (key + 2 < scan.count && is_own_remark(token_at(scan, key + 2), position)))
        return EntryReading::value_carried;
    return EntryReading::two_readings;
}

void print_two_readings(std::FILE* out, const TokenScan& scan, std::size_t position, std::size_t tokens)
{
    if (tokens == 2)
        print_readings_of_two(out, scan, position);
    else if (tokens > 3)
        print_readings_of_more(out, scan, position, tokens);
}

bool repeats_entry_before(const TokenScan& scan, std::size_t position, bool& same_value)
{
    same_value = false;
    if (position == 0 || position >= import_entry_count)
        return false;
    const std::size_t before = position - 1;
    if (import_entries[before].kind == EntryKind::skipped || import_entries[position].kind == EntryKind::skipped)
        return false;
    const long copy = static_cast<long>(3 * position);
    if (!token_is(scan, copy, import_entries[before].key) || !token_is(scan, copy + 3, import_entries[position].key))
        return false;
    same_value = same_token(token_at(scan, 3 * before + 1), token_at(scan, 3 * position + 1));
    return true;
}

void print_repeated_values(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    const ScannedToken& first = token_at(scan, 3 * position - 2);
    const ScannedToken& second = token_at(scan, 3 * position + 1);
    if (first.secret || second.secret) {
        std::fputs("two different secret values", out);
        return;
    }
    print_words_as_one(out, scan, 3 * position - 2, 3 * position - 2);
    std::fputs(" in the first and ", out);
    print_words_as_one(out, scan, 3 * position + 1, 3 * position + 1);
    std::fputs(" in the second", out);
}
