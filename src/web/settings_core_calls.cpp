/*
 * Writes the page's JSON answers (file report, save check, stored values, network warnings, result
 * of an edit) to a stream, and builds exported or repaired settings files in memory. A report
 * begins with one replay of the file on the record; its rows, summary, verdict and counts are
 * written from that replay, which ReportInput carries by reference. Unexportable values and
 * refused edits are both reduced to Problem, so one set of printers words them. Positions are
 * 0-based indexes into import_entries in the code and 1-based in the JSON, where 0 stands for no
 * row or no problem. File bytes go back as a heap buffer with its length, or as null with length
 * 0.
 */
#include "web/settings_core_calls.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "settings_core/bytes_in_memory.h"
#include "settings_core/check_report.h"
#include "settings_core/export_text.h"
#include "settings_core/field_labels.h"
#include "settings_core/misalignment.h"
#include "settings_core/repair.h"
#include "settings_core/replay.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"
#include "settings/text_import.h"
#include "web/json_output.h"

namespace {

// Joins two sources: what problem_of finds in a stored value, and what write_set_result refuses in
// a typed one. long_for_field and not_a_number come only from the second; no_word can come from
// both.
enum class Problem : unsigned char { none, empty, blank, long_for_file, long_for_field, no_word, not_a_number };

Problem problem_of(Unexportable unexportable)
{
    // There is no default label, so a compiler that checks enum switches can point out an
    // enumerator added later. Until it is mapped here, such a value would reach the last return
    // and be reported as no problem.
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

// "Gateway [Gateway]": the label on the screen, then the file's key.
void print_field_name(std::FILE* out, const EntryRule& rule)
{
    const std::string_view label = label_of(rule.field);
    // Label and key are views that need not end in a terminator, so their lengths are passed as
    // precisions, which printf takes as int.
    std::fprintf(out, "%.*s %.*s", static_cast<int>(label.size()), label.data(), static_cast<int>(rule.key.size()),
                 rule.key.data());
}

// A WPA key written as 64 hex digits, which the key field cannot hold.
bool is_hex_key(const EntryRule& rule, std::string_view value)
{
    constexpr std::size_t hex_key_digits = 64;
    // Length and digits must both match: 64 characters with a "g" among them get the plain length
    // sentence only. The cast is needed because isxdigit is undefined for negative char values
    // other than EOF.
    return rule.field == Field::WiFi_Encryption && value.size() == hex_key_digits &&
           std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

void print_blank_problem(std::FILE* out, const EntryRule& rule)
{
    print_field_name(out, rule);
    // A network name cannot be mended by taking its blank out, since that would name another
    // network. This sentence therefore gives the consequence, while the general one below advises
    // removing the blank.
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
    std::fprintf(out, " has %zu characters; ", value.size());
    // Both wordings quote the same limit; the problem only decides whether the file or the field
    // is named as what sets it.
    if (problem == Problem::long_for_file)
        std::fprintf(out, "a settings file carries at most %zu", longest_text_value(rule.field));
    else
        std::fprintf(out, "this field holds at most %zu", longest_text_value(rule.field));
    if (is_hex_key(rule, value))
        std::fputs(": a 64-digit hex key cannot be stored on this player, use the passphrase instead", out);
}

// Problem::none prints nothing, which leaves an empty sentence in the JSON. Only the two length
// problems read `value`; the others need just the rule.
void print_problem(std::FILE* out, Problem problem, const EntryRule& rule, std::string_view value)
{
    switch (problem) {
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

// The default `value` suits problems that do not quote it. A caller that may pass a length problem
// must give the value too, or the sentence would count 0 characters.
void write_problem(std::FILE* out, Problem problem, const EntryRule& rule, std::string_view value = {})
{
    json_sentence(out, [&](std::FILE* sentence) { print_problem(sentence, problem, rule, value); });
}

// Text, words and numbers all go out as JSON strings, so a code of 80 is written as "80" in quotes
// and the page handles one type for every kind of entry.
void write_value(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule)
{
    if (rule.kind == EntryKind::text) {
        json_string(out, read_text(settings, rule.field));
        return;
    }
    const std::int32_t code = read_code(settings, rule.field);
    if (rule.kind == EntryKind::choice)
        json_string(out, word_for_code(rule.field, code));
    else
        std::fprintf(out, "\"%d\"", static_cast<int>(code));
}

// The editor takes the number field as a plain number of the byte's range.
bool is_byte_number(std::string_view value)
{
    // "+80" has three characters and passes the length test, so the sign test has to stop it;
    // "0255" fails on length although its number is in range. An empty value passes both and is
    // left to is_number_0_to_255.
    return value.size() <= 3 && !value.starts_with('+') && is_number_0_to_255(value);
}

void print_key(std::FILE* out, std::size_t position)
{
    const std::string_view key = import_entries[position].key;
    std::fwrite(key.data(), 1, key.size(), out);
}

// What the report is written from: the file, its replay on the record.
struct ReportInput {
    std::span<const std::uint8_t> text;
    // Held by reference, like `warnings`: write_check_report builds this struct anew for its
    // calls, and its own locals must outlive them.
    const Replay& replay;
    // False when no record was given and the replay began from a default PlayerSettings; the
    // detail and verdict printers are told so.
    bool with_record;
    const NetworkWarnings& warnings;
};

void print_label(std::FILE* out, std::size_t position)
{
    print_field_name(out, import_entries[position]);
}

void print_realign_label(std::FILE* out, const ReportInput& input, std::size_t entry, std::size_t tokens)
{
    std::fputs("Write ", out);
    print_label(out, entry);
    // An entry is three tokens. Only one that is short of tokens can be offered with its value
    // kept; with three or more the keep test is not even called, and the label promises the
    // record's value.
    if (tokens < 3 && realigned_entry_keeps_value(input.text, entry, tokens, input.replay.before))
        std::fputs(" again in its place, keeping its value", out);
    else
        std::fputs(" again in its place, with its value from the record", out);
}

// The button's words for a repair the settings code can make here.
void write_repair(std::FILE* out, const ReportInput& input, std::size_t position)
{
    // What repair_at puts in `count` depends on the repair: the tokens the entry has for
    // realign_entry, the number of settings in the run for the last branch. With no repair the
    // member is left out altogether.
    std::size_t count = 0;
    const ClearRepair repair = repair_at(input.replay, position, count);
    if (repair == ClearRepair::none)
        return;
    json_name(out, "repair");
    json_sentence(out, [&](std::FILE* label) {
        if (repair == ClearRepair::drop_byte_order_mark) {
            std::fputs("Drop the byte-order mark before the first key", label);
        } else if (repair == ClearRepair::swap_pair) {
            std::fputs("Swap ", label);
            print_key(label, position);
            std::fputs(" and ", label);
            print_key(label, position + 1);
            std::fputs(" back into their places", label);
        } else if (repair == ClearRepair::realign_entry) {
            // The repair is offered on the row after the damaged entry, so the entry to write
            // again is the one before. `position` must be at least 1 here, or the subtraction
            // would wrap.
            print_realign_label(label, input, position - 1, count);
        } else {
            std::fputs("Put ", label);
            print_key(label, position);
            // With a count of 3 the loop writes ", " before the second key and " and " before the
            // third: "Put A, B and C back in their places, with their values from the record".
            // With a count of 1 it does not run and the singular wording follows.
            for (std::size_t more = 1; more < count; ++more) {
                std::fputs(more + 1 == count ? " and " : ", ", label);
                print_key(label, position + more);
            }
            std::fprintf(label, " back in %s place%s, with %s value%s from the record", count == 1 ? "its" : "their",
                         count == 1 ? "" : "s", count == 1 ? "its" : "their", count == 1 ? "" : "s");
        }
    });
}

// The entry at `position` has tokens lost or gained, which moved every
// entry after it; `tokens` is how many it has.
bool has_tokens_off(const Replay& replay, std::size_t position, std::size_t& tokens)
{
    const std::size_t next = position + 1;
    // Lost or gained tokens only show at the entry that follows, so the last position can never be
    // reported. The bound has to be tested first because the other calls look at `next`, and
    // `tokens` means something to the caller only when the result is true.
    return next < import_entry_count && starts_misalignment(replay, next) &&
           entry_before_has_tokens_off(replay.scan, next, tokens);
}

// Whether the entry before `position` surely kept its value, where the
// run of positions whose key is off starts there.
bool value_kept_before(const ReportInput& input, std::size_t position)
{
    std::size_t tokens = 0;
    // The order of the tests matters: the first keeps position - 1 from wrapping, and the second
    // fills in `tokens`, which the third uses.
    return position > 0 && entry_before_has_tokens_off(input.replay.scan, position, tokens) &&
           realigned_entry_keeps_value(input.text, position - 1, tokens, input.replay.before);
}

// `position` is where the run of wrong keys starts, not the damaged entry itself; a row that
// explains its own lost or gained token therefore passes its position plus one.
void print_explanation(std::FILE* out, const ReportInput& input, std::size_t position)
{
    explain_misalignment(out, input.replay.scan, position, value_kept_before(input, position));
}

// Whether the form, which shows the record as the player leaves it, shows
// the file's value for this position's setting.
bool form_takes_file_value(const Replay& replay, std::size_t position)
{
    std::size_t tokens = 0;
    const Verdict verdict = replay.positions[position].verdict;
    // Skipped entries have no setting in the form, and a left-out entry brings no value the form
    // could fail to show, so neither is marked as not taken.
    if (import_entries[position].kind == EntryKind::skipped || verdict == Verdict::left_out)
        return true;
    // An entry with tokens off counts as not taken even when its own verdict is no problem.
    // `tokens` is needed only to make the call.
    return !is_problem(verdict) && !has_tokens_off(replay, position, tokens);
}

// check's "warning:" and "note:" lines of this position, in its notes.
void write_position_warnings(std::FILE* out, const ReportInput& input, std::size_t position, const char*& before)
{
    const NetworkWarnings& warnings = input.warnings;
    for (std::size_t i = 0; i < warnings.count; ++i) {
        if (position_of_field(warnings.items[i].field) != position)
            continue;
        std::fputs(before, out);
        before = ",";
        json_sentence(out, [&](std::FILE* sentence) {
            // The sentence is worded from the record as the player leaves it, together with where
            // this position's value came from, so a value that was not in the file can be told
            // apart.
            print_labelled_network_warning(sentence, input.replay.after, warnings.items[i],
                                           value_source_at(input.replay, position));
        });
    }
}

void write_notes(std::FILE* out, const ReportInput& input, std::size_t position)
{
    const Replay& replay = input.replay;
    // Empty until the first note is written and a comma afterwards, so whichever notes apply, the
    // array stays valid JSON. write_position_warnings takes it by reference and carries on from
    // its state.
    const char* before = "";
    std::fputc('[', out);
    const std::size_t words = password_words_at(replay, position);
    // One word is a password without blanks and needs no note; from two words on, blanks have
    // split it.
    if (words >= 2) {
        json_sentence(out, [&](std::FILE* sentence) { print_password_words(sentence, words); });
        before = ",";
    }
    // Where an entry lost or gained a token, its own row says so.
    std::size_t tokens = 0;
    if (starts_misalignment(replay, position) && !entry_before_has_tokens_off(replay.scan, position, tokens)) {
        std::fputs(before, out);
        json_sentence(out, [&](std::FILE* sentence) { print_explanation(sentence, input, position); });
        before = ",";
    }
    write_position_warnings(out, input, position, before);
    std::fputc(']', out);
}

void write_position(std::FILE* out, const ReportInput& input, std::size_t position)
{
    const Replay& replay = input.replay;
    const EntryRule& rule = import_entries[position];
    // The last argument marks the first member of an object, which has no comma before it; the
    // later members and json_name write their own. The caller writes the braces.
    json_member(out, "position", static_cast<long>(position + 1), true);
    json_member(out, "key", rule.key.empty() ? std::string_view("(any key)") : rule.key);
    json_member(out, "verdict", std::string_view(verdict_name(replay.positions[position].verdict)));
    json_member(out, "label", std::string_view(verdict_label(replay.positions[position].verdict)));
    json_member(out, "taken", form_takes_file_value(replay, position));
    json_name(out, "detail");
    json_sentence(out, [&](std::FILE* sentence) {
        print_position_detail(sentence, replay, position, input.with_record);
    });
    std::size_t tokens = 0;
    if (has_tokens_off(replay, position, tokens)) {
        json_name(out, "doubt");
        // The run starts on the next row, but the sentence belongs to this entry. write_notes
        // leaves it out on that next row under the same test, so it is not given twice.
        json_sentence(out, [&](std::FILE* sentence) { print_explanation(sentence, input, position + 1); });
    }
    write_repair(out, input, position);
    json_name(out, "notes");
    write_notes(out, input, position);
}

// check's verdict line, in its own words, without its prefix.
void write_verdict(std::FILE* out, const Replay& replay, bool with_record)
{
    MemoryText summary;
    // Without memory the "verdict" member is simply missing; the report around it stays valid
    // JSON.
    if (!open_memory_text(summary))
        return;
    print_check_summary(summary.out, replay, with_record);
    // The stream is closed before text and length are read, since output may still be buffered
    // until then.
    close_memory_text(summary);
    constexpr std::string_view prefix = "verdict: ";
    std::string_view lines(summary.text, summary.length);
    // The last occurrence counts, and everything after it is taken: a summary ending in "verdict:
    // X" and a newline gives "X". If the prefix is missing, the member is written with an empty
    // string.
    const std::size_t at = lines.rfind(prefix);
    std::string_view verdict = at == std::string_view::npos ? std::string_view() : lines.substr(at + prefix.size());
    if (verdict.ends_with('\n'))
        verdict.remove_suffix(1);
    json_name(out, "verdict");
    json_string(out, verdict);
    // `lines` and `verdict` point into this buffer, so it can be freed only once the string has
    // been written.
    std::free(summary.text);
}

void print_counts(std::FILE* out, const Replay& replay)
{
    const VerdictCounts counts = count_verdicts(replay);
    // The 57 is the 59 entries less the two the player drops, and is fixed in the text along with
    // positions 55 and 56; a change to import_entries must be made here too.
    std::fprintf(out, "Of the 57 settings, the player would change %d, find %d already as the file has them, "
                      "ignore %d and refuse %d",
                 counts.applied, counts.unchanged, counts.ignored, counts.refused);
    // The clauses for leftover and misread values appear only when there are some, which is why
    // the full stop waits for the last line.
    if (counts.leftover > 0)
        std::fprintf(out, "; it would take %d with a value left over from the entry before", counts.leftover);
    if (counts.misread > 0)
        std::fprintf(out, "; it would misread %d", counts.misread);
    std::fputs(". It reads and drops positions 55 and 56.", out);
}

// Unlike the row writers, this takes `position` as the page will see it: 1-based, with 0 for an
// item that belongs to no row.
void write_summary_item(std::FILE* out, const char*& before, std::size_t position, auto print)
{
    std::fputs(before, out);
    before = ",";
    std::fputc('{', out);
    json_member(out, "position", static_cast<long>(position), true);
    json_name(out, "text");
    json_sentence(out, print);
    std::fputc('}', out);
}

// Where a password written with blanks sits, named by its field.
void print_password_line(std::FILE* out, const ScannedToken& token, std::size_t words)
{
    std::fprintf(out, "Line %u: ", static_cast<unsigned>(token.line));
    // The field is named by the key the token spells, not by the place it has in the file, so the
    // name is right in a shifted file as well. A token that matches no key leaves just the line
    // number and the words.
    for (const EntryRule& rule : import_entries)
        if (rule.kind != EntryKind::skipped && token.view() == rule.key) {
            print_field_name(out, rule);
            std::fputs(": ", out);
        }
    print_password_words(out, words);
}

// The summary in the technician's words: the counts, each place the file
// went off (with the position whose row tells more), each password with
// blanks, and the words the player never reads.
void write_summary(std::FILE* out, const ReportInput& input)
{
    const Replay& replay = input.replay;
    const char* before = "";
    std::fputc('[', out);
    write_summary_item(out, before, 0, [&](std::FILE* sentence) { print_counts(sentence, replay); });
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        if (!starts_misalignment(replay, position))
            continue;
        // An entry that lost or gained a token has the sentence on its own row.
        std::size_t tokens = 0;
        // For a run starting at index 5, the entry before it is index 4, which the page calls row
        // 5; if that entry has its tokens right, the sentence is on the run's own row, 6.
        const std::size_t row = entry_before_has_tokens_off(replay.scan, position, tokens) ? position : position + 1;
        write_summary_item(out, before, row, [&](std::FILE* sentence) { print_explanation(sentence, input, position); });
    }
    // The scan may hold more tokens than the player reads; those past 59 entries of three, 177 in
    // all, get no password item.
    const std::size_t read = std::min(replay.scan.count, 3 * import_entry_count);
    // Three tokens make a row, so tokens 6, 7 and 8 all give 6 / 3 + 1 = row 3.
    for (std::size_t i = 0; i < read; ++i) {
        const std::size_t words = password_words(replay.scan.tokens[i]);
        if (words >= 2)
            write_summary_item(out, before, i / 3 + 1, [&](std::FILE* sentence) {
                print_password_line(sentence, replay.scan.tokens[i], words);
            });
    }
    // Either sign will do: the scan has more to come, or it already holds a token past the 177th.
    // A file of exactly 177 tokens with `more` unset gets no such item.
    if (replay.scan.more || replay.scan.count > 3 * import_entry_count)
        write_summary_item(out, before, 0, [&](std::FILE* sentence) {
            std::fputs("The file goes on after its 59th entry; the player never reads the rest.", sentence);
        });
    std::fputc(']', out);
}

// The player reads a text up to its terminator and ignores the bytes after
// it, which an edit that shortens a value leaves behind; two records hold
// the same setting when the player reads the same value from both.
bool same_value(const PlayerSettings& a, const PlayerSettings& b, Field field)
{
    if (layout_of(field).type == FieldType::text)
        return read_text(a, field) == read_text(b, field);
    return read_code(a, field) == read_code(b, field);
}

bool taken_whole(const EntryRule& rule, Verdict verdict, bool without_passwords)
{
    // A missing entry is accepted only where export_text emptied a password on request. The
    // condition must stay the same as the one there, or a file saved without passwords would be
    // reported as a problem.
    if (verdict == Verdict::left_out)
        return without_passwords && rule.kind == EntryKind::text && is_secret_key(rule.key);
    return !is_problem(verdict);
}

// `what` completes the sentence after the key and position, so it has to begin with a verb and
// carry no full stop.
void write_save_problem(std::FILE* out, std::size_t position, const char* what)
{
    std::fputc('{', out);
    json_member(out, "position", static_cast<long>(position + 1), true);
    json_name(out, "problem");
    json_sentence(out, [&](std::FILE* sentence) {
        std::fputs("Not saved: ", sentence);
        print_key(sentence, position);
        std::fprintf(sentence, " (position %zu) %s. Check that value and save again.", position + 1, what);
    });
    std::fputc('}', out);
}

} // namespace

void write_save_check(std::FILE* out, std::span<const std::uint8_t> text, const PlayerSettings& base,
                      const PlayerSettings& settings, bool without_passwords)
{
    Replay replay;
    // The base goes in before the replay, because entries the player does not take keep the value
    // found there.
    replay.before = base;
    if (!replay_settings_bytes(text, replay)) {
        // This is reported on the first entry's row, since position 0 in the answer means that
        // nothing is wrong.
        write_save_problem(out, 0, "could not be read back");
        return;
    }
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        if (rule.kind == EntryKind::skipped)
            continue;
        // The verdict is tested before the value: if the player refused an entry whose base
        // already held the same value, comparing the records alone would find nothing.
        if (!taken_whole(rule, replay.positions[position].verdict, without_passwords)) {
            write_save_problem(out, position, "would not be taken by the player from the file written");
            return;
        }
        // A password left out of the file stays as `base` has it, which may differ from the form,
        // so it is not compared.
        const bool kept_by_player = without_passwords && is_secret_key(rule.key);
        if (!kept_by_player && !same_value(replay.after, settings, rule.field)) {
            write_save_problem(out, position, "would not read on the player as the form shows it");
            return;
        }
    }
    std::fputs("{\"position\":0,\"problem\":\"\"}", out);
}

void write_check_report(std::FILE* out, std::span<const std::uint8_t> text, const PlayerSettings* record)
{
    Replay replay;
    // With a null record the replay starts from the default PlayerSettings, and the same null test
    // tells the printers that there was no record.
    if (record != nullptr)
        replay.before = *record;
    if (!replay_settings_bytes(text, replay)) {
        // The whole answer is then the JSON value null instead of an object, which the page has to
        // expect.
        std::fputs("null", out);
        return;
    }
    // Needs the finished replay, and is worked out once for all rows and for the count at the end.
    const NetworkWarnings warnings = check_network_warnings(replay, record != nullptr);
    std::fputs("{\"positions\":[", out);
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        std::fputs(position == 0 ? "{" : ",{", out);
        write_position(out, {text, replay, record != nullptr, warnings}, position);
        std::fputc('}', out);
    }
    std::fputs("],\"summary\":", out);
    write_summary(out, {text, replay, record != nullptr, warnings});
    write_verdict(out, replay, record != nullptr);
    json_member(out, "problems", static_cast<long>(count_verdicts(replay).problems()));
    json_member(out, "warnings", static_cast<long>(warnings.warnings()));
    std::fputc('}', out);
}

void write_values(std::FILE* out, const PlayerSettings& settings)
{
    std::fputc('[', out);
    const char* before = "";
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        if (rule.kind == EntryKind::skipped)
            continue;
        std::fprintf(out, "%s{", before);
        // Set by what has been written, not by the index: skipped positions write nothing, so a
        // test on position 0 could misplace a comma.
        before = ",";
        json_member(out, "position", static_cast<long>(position + 1), true);
        json_name(out, "value");
        write_value(out, settings, rule);
        json_name(out, "problem");
        // Only text entries pass their value, as the length sentences count its characters;
        // read_text is not called for fields that hold a code.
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
        json_member(out, "position", static_cast<long>(position_of_field(warning.field) + 1), true);
        json_member(out, "note", is_note(warning.finding));
        json_name(out, "sentence");
        json_sentence(out, [&](std::FILE* sentence) {
            // There is no replay to ask about the source here, so the values count as taken as
            // they stand in the record.
            print_network_warning(sentence, settings, warning, ValueSource::taken);
        });
        std::fputc('}', out);
    }
    std::fputc(']', out);
}

void write_set_result(std::FILE* out, PlayerSettings& settings, std::size_t position, std::string_view value)
{
    const EntryRule& rule = import_entries[position];
    std::fputc('{', out);
    // These refusals come before apply_value, so the record is untouched. A skipped entry is
    // refused with an empty sentence, as it has no setting to name.
    if (rule.kind == EntryKind::skipped || (rule.kind == EntryKind::number && !is_byte_number(value))) {
        json_member(out, "outcome", std::string_view("refused"), true);
        json_name(out, "problem");
        write_problem(out, rule.kind == EntryKind::skipped ? Problem::none : Problem::not_a_number, rule);
        std::fputc('}', out);
        return;
    }
    // The value goes through the player's own rule for an entry of the file.
    const EntryOutcome outcome = apply_value(rule, value, settings);
    // Only these two outcomes are refusals; of the rest, applied is named as such and anything
    // else is reported as unchanged.
    const bool refused = outcome == EntryOutcome::too_long || outcome == EntryOutcome::unknown_word;
    json_member(out, "outcome",
                std::string_view(refused ? "refused" : outcome == EntryOutcome::applied ? "applied" : "unchanged"),
                true);
    json_name(out, "problem");
    // The typed value is passed on so that a refusal can count it: 70 characters in too short a
    // field give "has 70 characters; this field holds at most" and the limit.
    write_problem(out, !refused ? Problem::none : outcome == EntryOutcome::too_long ? Problem::long_for_field
                                                                                      : Problem::no_word,
                  rule, value);
    std::fputc('}', out);
}

std::uint8_t* export_text(const PlayerSettings& settings, bool without_passwords, std::size_t& length)
{
    length = 0;
    // Passwords are emptied in a copy, so the caller's record keeps them.
    PlayerSettings exported = settings;
    // An empty text is what export leaves out, so the passwords emptied here
    // become entries the player ignores, keeping its own.
    for (const EntryRule& rule : import_entries) {
        // An emptied password must not reach the second test, which would find an empty text and
        // give up the export. Other values are checked before the buffer is opened, so a value no
        // file can carry ends the call with nothing to release.
        if (without_passwords && rule.kind == EntryKind::text && is_secret_key(rule.key))
            write_text(exported, rule.field, "");
        else if (unexportable_value(exported, rule) != Unexportable::none)
            return nullptr;
    }
    MemoryText file;
    if (!open_memory_text(file))
        return nullptr;
    write_settings_entries(file.out, exported);
    close_memory_text(file);
    length = file.length;
    // The buffer now belongs to the caller, who releases it with std::free.
    return reinterpret_cast<std::uint8_t*>(file.text);
}

bool apply_text(PlayerSettings& settings, std::span<const std::uint8_t> text)
{
    // Works on `settings` in place; the flag says whether it changed, and settings_apply copies
    // the record back either way.
    return apply_settings_bytes(text, settings);
}

std::uint8_t* repaired_text(std::span<const std::uint8_t> text, const PlayerSettings& record, std::size_t position,
                            std::size_t& length)
{
    length = 0;
    Replay replay;
    replay.before = record;
    MemoryText file;
    // The replay comes first, so a text that cannot be replayed returns before a buffer is opened.
    if (!replay_settings_bytes(text, replay) || !open_memory_text(file))
        return nullptr;
    const bool repaired = write_repaired_text(file.out, text, replay, position, record);
    close_memory_text(file);
    if (!repaired) {
        // A repair that was not made may have left part of a file in the buffer, so it is freed
        // here and `length` stays 0.
        std::free(file.text);
        return nullptr;
    }
    length = file.length;
    return reinterpret_cast<std::uint8_t*>(file.text);
}
