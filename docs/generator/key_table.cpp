// SPDX-License-Identifier: Apache-2.0
// key_table: prints, as a Markdown table, every position of the settings
// text file with its key, its field, its kind and what the player takes
// there: the words of a choice with the code stored for each, or the most
// characters of a text. It reads only the record table and the import's
// positions, so the table in docs/technicians.md cannot drift from the
// code (the key_table_doc target writes it there, the docs tests compare).
// A build tool only: never installed on the player.
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "settings/import_entries.h"
#include "settings/record_layout.h"
#include "settings/text_import.h"

namespace {

// The import refuses a value longer than its slot or than the field's room
// less the terminator, so a text takes the smaller of the two.
constexpr std::size_t longest_value = sizeof(EntrySlots{}.value.text) - 1;

constexpr bool plain_in_a_table_cell(std::string_view text)
{
    for (const char c : text)
        if (c == '|' || c == '`' || c == '\\')
            return false;
    return true;
}

constexpr bool every_word_plain()
{
    for (const FieldLayout& field_layout : record_fields)
        for (const CodeWord& code : field_layout.codes)
            if (!plain_in_a_table_cell(code.word))
                return false;
    return true;
}

// Words go into code spans unescaped.
static_assert(every_word_plain());

void print_view(std::string_view text)
{
    std::printf("%.*s", static_cast<int>(text.size()), text.data());
}

void print_takes(const EntryRule& rule)
{
    const FieldLayout& field_layout = layout_of(rule.field);
    switch (rule.kind) {
    case EntryKind::choice: {
        const char* before = "";
        for (const CodeWord& code : field_layout.codes) {
            std::printf("%s`", before);
            print_view(code.word);
            std::printf("` (%d)", static_cast<int>(code.code));
            before = ", ";
        }
        return;
    }
    case EntryKind::text: {
        const std::size_t room = field_layout.room - std::size_t{1};
        std::printf("at most %zu characters, no blanks", room < longest_value ? room : longest_value);
        if (is_secret_key(rule.key))
            std::printf("; a password, never shown");
        return;
    }
    case EntryKind::number:
        std::printf("a whole decimal number; its low 8 bits are stored (0 to 255)");
        return;
    case EntryKind::skipped:
        std::printf("read and dropped, whatever it holds");
        return;
    }
}

void print_row(std::size_t position, const EntryRule& rule)
{
    std::printf("| %zu | ", position);
    if (rule.kind == EntryKind::skipped) {
        std::printf("any | none | ");
    } else {
        std::printf("`");
        print_view(rule.key);
        std::printf("` | `");
        print_view(layout_of(rule.field).name);
        std::printf("` | ");
    }
    std::printf("%s | ", entry_kind_name(rule.kind));
    print_takes(rule);
    std::printf(" |\n");
}

} // namespace

int main()
{
    std::printf("| Position | Key | Record field | Kind | What the player takes (code stored) |\n");
    std::printf("|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < import_entries.size(); ++i)
        print_row(i + 1, import_entries[i]);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
