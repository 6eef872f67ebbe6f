// SPDX-License-Identifier: Apache-2.0
#include "settings_core/export_text.h"

#include "settings_core/field_display.h"
#include "settings_core/replay.h"
#include "settings_core/token_scan.h"
#include "settings/record_fields.h"

namespace {

Unexportable check_text(std::string_view text)
{
    if (text.empty())
        return Unexportable::empty_text;
    for (const char c : text)
        if (is_token_separator(c))
            return Unexportable::split_text;
    return text.size() > longest_value ? Unexportable::long_text : Unexportable::none;
}

} // namespace

Unexportable unexportable_value(const PlayerSettings& settings, const EntryRule& rule)
{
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

void print_remark(std::FILE* out, const EntryRule& rule)
{
    switch (rule.kind) {
    case EntryKind::choice:
        print_words(out, rule.field, "/");
        break;
    case EntryKind::text:
        std::fprintf(out, "text:at-most-%zu-characters", longest_text_value(rule.field));
        break;
    case EntryKind::number:
        std::fputs("number:0-255", out);
        break;
    case EntryKind::skipped:
        std::fputs("read-and-dropped", out);
        break;
    }
}

// Values are padded to a column so that the remarks line up; a text value
// goes out as its bytes, whatever they are.
void print_value(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule)
{
    constexpr int column = 16;
    int width = 0;
    if (rule.kind == EntryKind::text) {
        const std::string_view text = read_text(settings, rule.field);
        std::fwrite(text.data(), 1, text.size(), out);
        width = static_cast<int>(text.size());
    } else if (rule.kind == EntryKind::choice) {
        const std::string_view word = word_for_code(rule.field, read_code(settings, rule.field));
        width = std::fprintf(out, "%.*s", static_cast<int>(word.size()), word.data());
    } else {
        width = std::fprintf(out, "%d", static_cast<int>(read_code(settings, rule.field)));
    }
    std::fprintf(out, "%*s", width < column ? column - width : 1, "");
}

} // namespace

void write_settings_entry(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule)
{
    if (rule.kind == EntryKind::skipped) {
        std::fprintf(out, "%-26s %-16s", "[Unused]", "-");
        print_remark(out, rule);
    } else if (unexportable_value(settings, rule) != Unexportable::none) {
        std::fprintf(out, "%c%-25.*s %-16s%s", left_out_mark, static_cast<int>(rule.key.size()), rule.key.data(),
                     "-", "left-out-by-export");
    } else {
        std::fprintf(out, "%-26.*s ", static_cast<int>(rule.key.size()), rule.key.data());
        print_value(out, settings, rule);
        print_remark(out, rule);
    }
    std::fputc('\n', out);
}


std::size_t longest_text_value(Field field)
{
    const std::size_t room = layout_of(field).room - 1u;
    return room < longest_value ? room : longest_value;
}

void write_settings_entries(std::FILE* out, const PlayerSettings& settings)
{
    for (const EntryRule& rule : import_entries)
        write_settings_entry(out, settings, rule);
}
