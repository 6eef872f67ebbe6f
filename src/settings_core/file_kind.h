// SPDX-License-Identifier: Apache-2.0
// What a file a technician names is, from its bytes alone: a copy of the
// player's stored record, a settings text file, some other text (a roster),
// or none of these; and whether that fits the place it was named in. A
// settings file named as the record, a record named as the settings file,
// or the two the other way round, are refused with a sentence that says
// which file is which, before anything of them is shown. The command line
// and the settings page ask the same questions here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "settings/record_layout.h"
#include "settings/token_reader.h"

// The player reads the first 3192 bytes of its stored file whatever its
// length, and its application may keep bytes of its own after them, which
// the tools keep as they are. A file far longer is taken for something else
// named by mistake (a picture, an archive) rather than for a record.
inline constexpr std::size_t largest_record_file = 65536;
// How much of a file tells its kind; the rest is not looked at.
inline constexpr std::size_t file_head_bytes = largest_record_file;
// Random bytes put a control byte into nearly every text field of the
// record's layout; one odd text may still be the player application's doing.
inline constexpr std::size_t texts_that_make_no_record = 2;

enum class FileKind : std::uint8_t {
    empty,           // no byte: a blank record, or a settings file of no entry
    record,          // zero bytes in it, no longer than largest_record_file, its texts text
    record_too_long, // zero bytes in it, longer than largest_record_file
    binary,          // zero bytes in it, and control bytes where a record keeps texts
    utf16_text,      // text in UTF-16: a zero byte beside every ASCII letter
    settings_text,   // text whose first word is a key, followed on its line by a value
    text,            // any other text: a roster, or a settings file gone wrong
};
inline constexpr std::size_t file_kind_count = 7;

enum class FileSlot : std::uint8_t {
    record,         // show, export, apply's RECORD, --record; a page file named *.settings
    settings_text,  // check, apply's FILE, next-start's FILE; a page file named *.txt
    record_or_text, // the page's other files, opened as what they are
    start,          // fleet --from: a record, or a settings file to be taken whole
    roster,         // fleet's ROSTER and the page's roster
};
inline constexpr std::size_t file_slot_count = 5;

// Which kinds each place takes: a row per kind, a column per place. The
// player itself reads any text as a settings file, so the places of a
// settings file take a text that is none; a starting settings file must be
// taken whole, so fleet's --from does not.
inline constexpr bool file_fits_slot[file_kind_count][file_slot_count] = {
    //  record settings_text record_or_text start  roster
    {true, true, true, true, true},       // empty
    {true, false, true, true, false},     // record
    {false, false, false, false, false},  // record_too_long
    {false, false, false, false, false},  // binary
    {false, false, false, false, false},  // utf16_text
    {false, true, true, true, false},     // settings_text
    {false, true, true, false, true},     // text
};

constexpr bool fits(FileKind kind, FileSlot slot)
{
    return file_fits_slot[static_cast<std::size_t>(kind)][static_cast<std::size_t>(slot)];
}

struct FileRecognition {
    FileKind kind = FileKind::empty;
    std::uint64_t size = 0;
    std::uint8_t texts_not_text = 0;              // binary: text fields holding a control byte
    Field first_text_not_text = Field::WiFi_SSID; // binary: the first of them
    char first_word[32] = {};                     // settings_text: its key, cut to fit
};

namespace file_kind_rules {

constexpr bool is_control(std::uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

constexpr bool holds_zero(std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes)
        if (byte == 0)
            return true;
    return false;
}

constexpr bool starts_with(std::span<const std::uint8_t> bytes, std::string_view start)
{
    if (bytes.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (bytes[i] != static_cast<std::uint8_t>(start[i]))
            return false;
    return true;
}

// Text in UTF-16, as Notepad's "Unicode" writes it: after a byte-order mark
// or none, ASCII letters or blanks each with a zero byte beside it. Four of
// them, where the file holds as many: a record's first bytes are the player
// application's, and two of them may look like a byte-order mark.
constexpr bool is_utf16(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2)
        return false;
    std::size_t at = 0;
    bool little_endian = true;
    if (starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF")) {
        little_endian = bytes[0] == 0xFF;
        at = 2;
    } else if ((bytes[0] == 0) == (bytes[1] == 0)) {
        return false;
    } else {
        little_endian = bytes[1] == 0;
    }
    std::size_t letters = 0;
    for (; at + 1 < bytes.size() && letters < 4; at += 2, ++letters) {
        const std::uint8_t letter = little_endian ? bytes[at] : bytes[at + 1];
        const std::uint8_t zero = little_endian ? bytes[at + 1] : bytes[at];
        if (zero != 0 || !((letter >= 0x20 && letter < 0x7F) || is_token_separator(static_cast<char>(letter))))
            return false;
    }
    return letters >= 2;
}

// The text fields of the layout whose text (up to its zero byte, within its
// room) holds a control byte; bytes beyond the file read as zero.
constexpr std::size_t count_texts_not_text(std::span<const std::uint8_t> bytes, Field& first)
{
    std::size_t count = 0;
    for (std::size_t index = 0; index < record_fields.size(); ++index) {
        const FieldLayout& field = record_fields[index];
        if (field.type != FieldType::text)
            continue;
        for (std::size_t at = field.offset; at < field.offset + field.room && at < bytes.size() && bytes[at] != 0;
             ++at)
            if (is_control(bytes[at])) {
                if (count++ == 0)
                    first = static_cast<Field>(index);
                break;
            }
    }
    return count;
}

// A key as the settings file writes it, "[DHCP]", or as export leaves one
// out, "#[DHCP]"; a roster's header of bracketed keys has separators or
// more brackets in its first word.
constexpr bool is_key_like(std::string_view word)
{
    if (word.starts_with("#["))
        word.remove_prefix(1);
    if (word.size() < 3 || word.front() != '[' || word.back() != ']')
        return false;
    return word.substr(1, word.size() - 2).find_first_of("[]\",;") == std::string_view::npos;
}

// The first word of the text, after a UTF-8 byte-order mark and blanks, is
// a key, and a word that is no key follows it on its line.
constexpr bool starts_with_entry(std::span<const std::uint8_t> bytes, char (&first_word)[32])
{
    if (starts_with(bytes, "\xEF\xBB\xBF"))
        bytes = bytes.subspan(3);
    std::size_t at = 0;
    while (at < bytes.size() && is_token_separator(static_cast<char>(bytes[at])))
        ++at;
    const std::size_t word_start = at;
    while (at < bytes.size() && !is_token_separator(static_cast<char>(bytes[at])))
        ++at;
    char word[32] = {};
    const std::size_t kept = at - word_start < sizeof word - 1 ? at - word_start : sizeof word - 1;
    for (std::size_t i = 0; i < kept; ++i)
        word[i] = static_cast<char>(bytes[word_start + i]);
    if (!is_key_like(std::string_view(word, kept)) || at - word_start != kept)
        return false;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\v' || bytes[at] == '\f'))
        ++at;
    if (at == bytes.size() || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '[')
        return false;
    for (std::size_t i = 0; i < sizeof word; ++i)
        first_word[i] = word[i];
    return true;
}

} // namespace file_kind_rules

// `head` is the file's first bytes, at most file_head_bytes of them (all of
// them when the file is shorter); `size` its whole length.
constexpr FileRecognition recognise_file(std::span<const std::uint8_t> head, std::uint64_t size)
{
    using namespace file_kind_rules;
    FileRecognition file;
    file.size = size;
    if (size == 0)
        file.kind = FileKind::empty;
    else if (is_utf16(head))
        file.kind = FileKind::utf16_text;
    else if (holds_zero(head) && size > largest_record_file)
        file.kind = FileKind::record_too_long;
    else if (holds_zero(head)) {
        const std::size_t count = count_texts_not_text(head, file.first_text_not_text);
        file.texts_not_text = static_cast<std::uint8_t>(count);
        file.kind = count >= texts_that_make_no_record ? FileKind::binary : FileKind::record;
    } else
        file.kind = starts_with_entry(head, file.first_word) ? FileKind::settings_text : FileKind::text;
    return file;
}

// Two files each in the other's place: neither fits where it was named,
// or one does not, and each would fit in the other's place.
constexpr bool are_swapped(const FileRecognition& a, FileSlot slot_a, const FileRecognition& b, FileSlot slot_b)
{
    return !(fits(a.kind, slot_a) && fits(b.kind, slot_b)) && fits(a.kind, slot_b) && fits(b.kind, slot_a);
}

// What the file is, as a phrase: "a player's settings record (binary, ...)".
void print_file_kind(std::FILE* out, const FileRecognition& file);

// Why a file does not fit its place, in one sentence without a final stop:
// what it is, what the place takes and, where it helps, what to do.
void print_misfit(std::FILE* out, std::string_view name, const FileRecognition& file, FileSlot slot);

// Two files in each other's place, in one sentence without a final stop.
void print_swapped(std::FILE* out, std::string_view name_a, const FileRecognition& a, std::string_view name_b,
                   const FileRecognition& b);
