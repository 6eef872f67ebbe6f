// SPDX-License-Identifier: Apache-2.0
#include "settings_core/export_text.h"

#include "settings_core/replay.h"
#include "settings_core/token_scan.h"
#include "settings/record_fields.h"

namespace {

// Turns a settings record into the lines of a settings text file: a key, a value padded to a
// column, and a remark on what the value may be. Before write_settings_entry writes a value, it
// asks unexportable_value whether the text or word can stand as one token; if not, the line goes
// out under the left-out mark with no value. Remarks are built anew for each line from the entry's
// rule and its field's layout, and a compile-time check keeps the longest word list within the
// remark buffer. Nothing is kept between calls; each line goes straight to the stream.
Unexportable check_text(std::string_view text)
{
    if (text.empty())
        return Unexportable::empty_text;
    for (const char c : text)
        if (is_token_separator(c))
            return Unexportable::split_text;
    // Length is tested last, so a text that is too long and also holds a separator is reported as
    // split_text. A text of exactly longest_value bytes still passes.
    return text.size() > longest_value ? Unexportable::long_text : Unexportable::none;
}

} // namespace

Unexportable unexportable_value(const PlayerSettings& settings, const EntryRule& rule)
{
    // A number prints as digits and a skipped entry carries no value, so neither can fail; a
    // choice fails when its stored code has no word in its field's list.
    switch (rule.kind) {
    case EntryKind::text:
        return check_text(read_text(settings, rule.field));
    case EntryKind::choice:
        return word_for_code(rule.field, read_code(settings, rule.field)).empty() ? Unexportable::no_word
                                                                                 : Unexportable::none;
    case EntryKind::number:
    case EntryKind::skipped:
        break;
    }
    return Unexportable::none;
}

namespace {

// The longest word list fits a remark slot, so the player reads every
// remark export writes as one whole token.
constexpr std::size_t word_list_length(const FieldLayout& field)
{
    // Each word is counted with one "/" and the surplus one comes off at the end: On and Off give
    // 3 + 4 - 1 = 6, the length of "On/Off". An empty list returns 0 early, as 0 - 1 would wrap.
    std::size_t length = 0;
    for (const CodeWord& entry : field.codes)
        length += entry.word.size() + 1;
    return length == 0 ? 0 : length - 1;
}

constexpr bool word_lists_fit_a_remark()
{
    for (const FieldLayout& field : record_fields)
        if (word_list_length(field) >= sizeof(EntrySlots{}.remark.text))
            return false;
    return true;
}
static_assert(word_lists_fit_a_remark());

void append(ExportRemark& remark, std::size_t& length, std::string_view text)
{
    // One byte stays reserved for the closing zero, so length must not exceed the buffer size less
    // one or this wraps. Text beyond the room is cut.
    const std::size_t room = sizeof remark.text - 1 - length;
    const std::size_t kept = text.size() < room ? text.size() : room;
    text.copy(remark.text + length, kept);
    length += kept;
    remark.text[length] = '\0';
}

// Values are padded to a column so that the remarks line up; a value goes
// out as its bytes, whatever they are.
void print_padded_value(std::FILE* out, std::string_view value)
{
    constexpr std::size_t column = 16;
    std::fwrite(value.data(), 1, value.size(), out);
    // At least one blank follows, or the remark would join the value's token: a value of 6 bytes
    // gets 10 blanks, one of 16 or more gets 1.
    std::fprintf(out, "%*s", value.size() < column ? static_cast<int>(column - value.size()) : 1, "");
}

void print_value(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule)
{
    if (rule.kind == EntryKind::text) {
        print_padded_value(out, read_text(settings, rule.field));
    } else if (rule.kind == EntryKind::choice) {
        print_padded_value(out, word_for_code(rule.field, read_code(settings, rule.field)));
    } else {
        char number[16];
        const int length = std::snprintf(number, sizeof number, "%d", static_cast<int>(read_code(settings, rule.field)));
        print_padded_value(out, std::string_view(number, static_cast<std::size_t>(length)));
    }
}

} // namespace

ExportRemark export_remark(const EntryRule& rule)
{
    ExportRemark remark;
    std::size_t length = 0;
    switch (rule.kind) {
    case EntryKind::choice:
        for (const CodeWord& entry : layout_of(rule.field).codes) {
            append(remark, length, length == 0 ? "" : "/");
            append(remark, length, entry.word);
        }
        break;
    case EntryKind::text:
        std::snprintf(remark.text, sizeof remark.text, "text:at-most-%zu-characters", longest_text_value(rule.field));
        break;
    case EntryKind::number:
        append(remark, length, "number:0-255");
        break;
    case EntryKind::skipped:
        append(remark, length, "read-and-dropped");
        break;
    }
    return remark;
}

void write_left_out_entry(std::FILE* out, const EntryRule& rule)
{
    // The mark takes one column, so the key is padded to 25 instead of 26 and the values stay
    // aligned with those of the other entries.
    std::fprintf(out, "%c%-25.*s %-16.*s%.*s\n", left_out_mark, static_cast<int>(rule.key.size()), rule.key.data(),
                 static_cast<int>(left_out_value.size()), left_out_value.data(),
                 static_cast<int>(left_out_remark.size()), left_out_remark.data());
}

// The value is written byte for byte without asking unexportable_value, so the caller answers for
// its being one token.
void write_entry_with_value(std::FILE* out, const EntryRule& rule, std::string_view value)
{
    std::fprintf(out, "%-26.*s ", static_cast<int>(rule.key.size()), rule.key.data());
    print_padded_value(out, value);
    std::fprintf(out, "%s\n", export_remark(rule).text);
}

void write_settings_entry(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule)
{
    if (rule.kind != EntryKind::skipped && unexportable_value(settings, rule) != Unexportable::none) {
        write_left_out_entry(out, rule);
        return;
    }
    if (rule.kind == EntryKind::skipped) {
        std::fprintf(out, "%-26s %-16s", "[Unused]", "-");
    } else {
        std::fprintf(out, "%-26.*s ", static_cast<int>(rule.key.size()), rule.key.data());
        print_value(out, settings, rule);
    }
    std::fprintf(out, "%s\n", export_remark(rule).text);
}


std::size_t longest_text_value(Field field)
{
    // One byte of the field's room goes to the closing zero: a room of 16 carries 15 bytes, or
    // longest_value if that is less.
    const std::size_t room = layout_of(field).room - 1u;
    return room < longest_value ? room : longest_value;
}

void write_settings_entries(std::FILE* out, const PlayerSettings& settings)
{
    for (const EntryRule& rule : import_entries)
        write_settings_entry(out, settings, rule);
}
