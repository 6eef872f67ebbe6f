// SPDX-License-Identifier: Apache-2.0
#include "settings_core/field_display.h"

#include <cctype>

#include "settings/record_fields.h"
#include "settings/text_import.h"

namespace {

// Puts the content of a record's field into words for a reader. print_field_content chooses by the
// field's layout: a text is quoted and escaped, or hidden when it is a masked secret; a field with
// a word list goes to print_code; any other prints as a bare number. When a code has no word in
// its own field, print_code asks find_code_owner which field's list does hold it, which hints at a
// value stored in the wrong place. Output goes straight to the stream and no state is kept.
bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // std::tolower is defined only for unsigned char values and EOF, so a byte above 0x7F must not
    // reach it as a negative char.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void print_code(std::FILE* out, Field field, std::int32_t code, bool with_code)
{
    const std::string_view word = word_for_code(field, code);
    if (!word.empty()) {
        std::fprintf(out, "%.*s", static_cast<int>(word.size()), word.data());
        if (with_code)
            std::fprintf(out, " (%d)", static_cast<int>(code));
        return;
    }
    std::fprintf(out, "%d", static_cast<int>(code));
    // Zero is tested before the search, so an unset field is not blamed on some other field whose
    // list happens to use code 0.
    Field owner{};
    std::string_view owner_word;
    if (code == 0)
        std::fputs(" (not set)", out);
    else if (find_code_owner(code, owner, owner_word))
        std::fprintf(out, " (no word of this field; the code of %.*s \"%.*s\")",
                     static_cast<int>(layout_of(owner).key.size()), layout_of(owner).key.data(),
                     static_cast<int>(owner_word.size()), owner_word.data());
    else
        std::fputs(" (no word of this field)", out);
}

} // namespace

bool is_secret_field(Field field)
{
    return is_secret_key(layout_of(field).key);
}

void print_key(std::FILE* out, std::string_view key)
{
    std::fwrite(key.data(), 1, key.size(), out);
}

namespace {

void print_escaped_bytes(std::FILE* out, std::string_view text, bool quoted)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped in both modes, so that an escape cannot be mistaken for
        // content: a tab prints as \x09, while a text holding those four characters prints as
        // \\x09.
        if ((quoted && c == '"') || c == '\\')
            std::fprintf(out, "\\%c", c);
        else if (byte < 0x20 || byte > 0x7E)
            std::fprintf(out, "\\x%02X", byte);
        else
            std::fputc(c, out);
    }
}

} // namespace

void print_quoted(std::FILE* out, std::string_view text)
{
    std::fputc('"', out);
    print_escaped_bytes(out, text, true);
    std::fputc('"', out);
}

void print_escaped_text(std::FILE* out, std::string_view text)
{
    print_escaped_bytes(out, text, false);
}

void print_field_content(std::FILE* out, const PlayerSettings& settings, Field field, Secrets secrets, bool with_code)
{
    const FieldLayout& field_layout = layout_of(field);
    if (field_layout.type == FieldType::text) {
        const std::string_view text = read_text(settings, field);
        if (secrets == Secrets::masked && is_secret_field(field) && !text.empty())
            std::fputs("(hidden)", out);
        else
            print_quoted(out, text);
        return;
    }
    const std::int32_t code = read_code(settings, field);
    // An empty word list means a plain number; print_code would add that it is no word of the
    // field.
    if (field_layout.codes.empty())
        std::fprintf(out, "%d", static_cast<int>(code));
    else
        print_code(out, field, code, with_code);
}

void print_words(std::FILE* out, Field field, const char* separator)
{
    const char* before = "";
    for (const CodeWord& entry : layout_of(field).codes) {
        std::fprintf(out, "%s%.*s", before, static_cast<int>(entry.word.size()), entry.word.data());
        before = separator;
    }
}

void print_no_word_of_field(std::FILE* out, Field field, std::string_view value)
{
    std::fputs(" is no word of this field", out);
    // With the words On and Off, the value "on" gives: is no word of this field (words are
    // case-sensitive: "On"?); allowed: On, Off.
    for (const CodeWord& entry : layout_of(field).codes)
        if (same_ignoring_case(entry.word, value)) {
            std::fprintf(out, " (words are case-sensitive: \"%.*s\"?)", static_cast<int>(entry.word.size()),
                         entry.word.data());
            break;
        }
    std::fputs("; allowed: ", out);
    print_words(out, field, ", ");
}

bool find_code_owner(std::int32_t code, Field& owner, std::string_view& word)
{
    // The first match in record order wins when several lists share a code. No field is passed
    // over, so the caller must first rule out its own; on false, owner and word are left
    // untouched.
    for (std::size_t i = 0; i < record_fields.size(); ++i)
        for (const CodeWord& entry : record_fields[i].codes)
            if (entry.code == code) {
                // The index serves as the Field value, so record_fields must stay in the order of
                // the enum.
                owner = static_cast<Field>(i);
                word = entry.word;
                return true;
            }
    return false;
}
