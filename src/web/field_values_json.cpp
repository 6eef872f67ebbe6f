// SPDX-License-Identifier: Apache-2.0
// The page's form: each setting's value as the form shows it, what keeps a
// settings file from carrying it, and an edit applied by the player's rule.
#include <algorithm>
#include <cctype>

#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/field_labels.h"
#include "settings_core/network_warnings.h"
#include "settings_core/replay.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"
#include "web/json_output.h"
#include "web/settings_core_calls.h"

namespace {

// Writes the settings as JSON for a form and applies single edits to them. Both directions use the
// import_entries table: write_values turns each entry that is not skipped into a value and a
// problem, and write_set_result takes an index into the table and hands the new text to
// apply_value. Whatever stands in the way becomes a Problem first, which print_problem puts into
// words for stored values and edits alike. Network warnings are written separately and point at
// their entries by the same one-based position.
enum class Problem : unsigned char { none, empty, blank, long_for_file, long_for_field, no_word, not_a_number };

// Covers only what keeps a stored value out of a settings file. long_for_field and not_a_number
// have no counterpart here, since they arise from an edit in write_set_result.
Problem problem_of(Unexportable unexportable)
{
    switch (unexportable) {
    case Unexportable::none:
        break;
    case Unexportable::empty_text:
        return Problem::empty;
    case Unexportable::split_text:
        return Problem::blank;
    case Unexportable::long_text:
        return Problem::long_for_file;
    case Unexportable::no_word:
        return Problem::no_word;
    }
    return Problem::none;
}

} // namespace

// "Gateway [Gateway]": the label on the screen, then the file's key.
void print_field_name(std::FILE* out, const EntryRule& rule)
{
    const std::string_view label = label_of(rule.field);
    // A string_view need not end in a null byte, so both lengths go along as the precision, which
    // printf takes as an int.
    std::fprintf(out, "%.*s %.*s", static_cast<int>(label.size()), label.data(), static_cast<int>(rule.key.size()),
                 rule.key.data());
}

namespace {

// A WPA key written as 64 hex digits, which the key field cannot hold.
bool is_hex_key(const EntryRule& rule, std::string_view value)
{
    constexpr std::size_t hex_key_digits = 64;
    return rule.field == Field::WiFi_Encryption && value.size() == hex_key_digits &&
           std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

void print_blank_problem(std::FILE* out, const EntryRule& rule)
{
    print_field_name(out, rule);
    // The other fields are told to remove the blank. A network name without its blank would be the
    // name of another network, so this sentence states the consequence instead.
    if (rule.field == Field::WiFi_SSID) {
        std::fputs(" has a blank: a settings file cannot carry a network name with a blank, so a player set up "
                   "with this file cannot join that network",
                   out);
        return;
    }
    std::fputs(" has a blank, tab or line break: a settings file cannot carry one in a value; remove it", out);
}

void print_long_problem(std::FILE* out, Problem problem, const EntryRule& rule, std::string_view value)
{
    print_field_name(out, rule);
    // The size is in bytes, so a letter that takes two bytes in UTF-8 counts as 2 here.
    std::fprintf(out, " has %zu characters; ", value.size());
    if (problem == Problem::long_for_file)
        std::fprintf(out, "a settings file carries at most %zu", longest_text_value(rule.field));
    else
        std::fprintf(out, "this field holds at most %zu", longest_text_value(rule.field));
    if (is_hex_key(rule, value))
        std::fputs(": a 64-digit hex key cannot be stored on this player, use the passphrase instead", out);
}

void print_problem(std::FILE* out, Problem problem, const EntryRule& rule, std::string_view value)
{
    switch (problem) {
    // Printing nothing is how a value without a problem ends up with an empty problem text.
    case Problem::none:
        return;
    case Problem::empty:
        std::fputs("Enter a value for ", out);
        print_field_name(out, rule);
        std::fputs(": a settings file cannot carry an empty one", out);
        return;
    case Problem::blank:
        print_blank_problem(out, rule);
        return;
    case Problem::long_for_file:
    case Problem::long_for_field:
        print_long_problem(out, problem, rule, value);
        return;
    case Problem::no_word:
        std::fputs("Choose one of the words for ", out);
        print_field_name(out, rule);
        return;
    case Problem::not_a_number:
        print_field_name(out, rule);
        std::fputs(" must be a whole number from 0 to 255", out);
        return;
    }
}

// The value matters only for the two length problems, which print its size; callers with any other
// problem may leave it out.
void write_problem(std::FILE* out, Problem problem, const EntryRule& rule, std::string_view value = {})
{
    json_sentence(out, [&](std::FILE* sentence) { print_problem(sentence, problem, rule, value); });
}

void write_value(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule)
{
    if (rule.kind == EntryKind::text) {
        json_string(out, read_text(settings, rule.field));
        return;
    }
    // Choices and numbers are both stored as codes. A choice is shown as its word, a number in
    // decimal but still in quotes, so code 7 becomes "7" and the page gets a string for each kind
    // of entry.
    const std::int32_t code = read_code(settings, rule.field);
    if (rule.kind == EntryKind::choice)
        json_string(out, word_for_code(rule.field, code));
    else
        std::fprintf(out, "\"%d\"", static_cast<int>(code));
}

// The editor takes the number field as a plain number of the byte's range.
bool is_byte_number(std::string_view value)
{
    // Three characters are enough for 255, so "0255" is turned down although its value fits, and
    // so is "+12". The length and sign tests narrow what is_number_0_to_255 is asked about.
    return value.size() <= 3 && !value.starts_with('+') && is_number_0_to_255(value);
}

} // namespace

void print_field_hint(std::FILE* out, const EntryRule& rule)
{
    switch (rule.kind) {
    case EntryKind::choice:
        std::fputs("One of: ", out);
        print_words(out, rule.field, ", ");
        return;
    case EntryKind::number:
        std::fputs("A whole number from 0 to 255", out);
        return;
    case EntryKind::text:
        std::fprintf(out, "At most %zu characters, no blanks", longest_text_value(rule.field));
        print_field_limits(out, rule.field, "; ");
        return;
    case EntryKind::skipped:
        return;
    }
}

void write_values(std::FILE* out, const PlayerSettings& settings)
{
    std::fputc('[', out);
    const char* before = "";
    // Positions are table indexes plus one and skipped entries still use theirs up: if index 2 is
    // skipped, the positions run 1, 2, 4. The comma is set only after an object has been started,
    // so skipped entries at the front leave no stray comma.
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        if (rule.kind == EntryKind::skipped)
            continue;
        std::fprintf(out, "%s{", before);
        before = ",";
        json_member(out, "position", static_cast<long>(position + 1), true);
        json_name(out, "value");
        write_value(out, settings, rule);
        json_name(out, "problem");
        write_problem(out, problem_of(unexportable_value(settings, rule)), rule,
                      rule.kind == EntryKind::text ? read_text(settings, rule.field) : std::string_view());
        std::fputc('}', out);
    }
    std::fputc(']', out);
}

void write_network_warnings(std::FILE* out, const PlayerSettings& settings)
{
    const NetworkWarnings warnings = find_network_warnings(settings, all_fields_known());
    std::fputc('[', out);
    for (std::size_t i = 0; i < warnings.count; ++i) {
        const NetworkWarning& warning = warnings.items[i];
        std::fputs(i == 0 ? "{" : ",{", out);
        // The same one-based number as in write_values, so that a warning can be matched to its
        // field.
        json_member(out, "position", static_cast<long>(position_of_field(warning.field) + 1), true);
        json_member(out, "note", is_note(warning.finding));
        json_name(out, "sentence");
        json_sentence(out, [&](std::FILE* sentence) {
            print_network_warning(sentence, settings, warning, ValueSource::taken);
        });
        std::fputc('}', out);
    }
    std::fputc(']', out);
}

// Changes `settings` in place when the edit is applied. `position` is the zero-based index and
// must be below import_entry_count; it is one less than the position write_values prints, so the
// entry shown as 5 is index 4 here.
void write_set_result(std::FILE* out, PlayerSettings& settings, std::size_t position, std::string_view value)
{
    const EntryRule& rule = import_entries[position];
    std::fputc('{', out);
    // These edits are answered before apply_value runs, so the settings stay as they were. A
    // skipped entry is refused with an empty problem, a bad number such as "300" with its
    // sentence.
    if (rule.kind == EntryKind::skipped || (rule.kind == EntryKind::number && !is_byte_number(value))) {
        json_member(out, "outcome", std::string_view("refused"), true);
        json_name(out, "problem");
        write_problem(out, rule.kind == EntryKind::skipped ? Problem::none : Problem::not_a_number, rule);
        std::fputc('}', out);
        return;
    }
    // The value goes through the player's own rule for an entry of the file.
    const EntryOutcome outcome = apply_value(rule, value, settings);
    // Two outcomes count as refusals. Of the rest, applied keeps its name and whatever remains is
    // reported as unchanged, with no problem.
    const bool refused = outcome == EntryOutcome::too_long || outcome == EntryOutcome::unknown_word;
    json_member(out, "outcome",
                std::string_view(refused ? "refused" : outcome == EntryOutcome::applied ? "applied" : "unchanged"),
                true);
    json_name(out, "problem");
    // An edit that is too long is worded by what the field holds, not by what a file carries,
    // which is the wording write_values gives a stored value.
    write_problem(out, !refused ? Problem::none : outcome == EntryOutcome::too_long ? Problem::long_for_field
                                                                                      : Problem::no_word,
                  rule, value);
    std::fputc('}', out);
}

