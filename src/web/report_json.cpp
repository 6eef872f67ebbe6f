// SPDX-License-Identifier: Apache-2.0
// The page's report on a settings file: check's verdict and sentence at
// each position, and in the page's own words where the file went off, what
// the form does not take from it, the repairs offered and the summary.
#include <algorithm>
#include <cstdlib>

#include "settings_core/bytes_in_memory.h"
#include "settings_core/check_report.h"
#include "settings_core/misalignment.h"
#include "settings_core/network_warnings.h"
#include "settings_core/repair.h"
#include "settings_core/replay.h"
#include "settings/import_entries.h"
#include "web/json_output.h"
#include "web/settings_core_calls.h"

namespace {

// What the report is written from: the file, its replay on the record.
struct ReportInput {
    std::span<const std::uint8_t> text;
    const Replay& replay;
    bool with_record;
    const NetworkWarnings& warnings;
};

// The button's words for a repair the settings code can make here.
void write_repair(JsonOut& out, const ReportInput& input, std::size_t position)
{
    std::size_t count = 0;
    if (repair_at(input.replay, position, count) == ClearRepair::none)
        return;
    json_name(out, "repair");
    json_sentence(out, [&](std::FILE* label) { print_repair_label(label, input.replay, position, input.with_record); });
}

// The entry at `position` has tokens lost or gained, which moved every
// entry after it; `tokens` is how many it has.
bool has_tokens_off(const Replay& replay, std::size_t position, std::size_t& tokens)
{
    const std::size_t next = position + 1;
    return next < import_entry_count && starts_misalignment(replay, next) &&
           entry_before_has_tokens_off(replay.scan, next, tokens);
}

void print_explanation(std::FILE* out, const ReportInput& input, std::size_t position)
{
    explain_misalignment(out, input.replay.scan, position);
}

// Whether the form, which shows the record as the player leaves it, shows
// the file's value for this position's setting.
bool form_takes_file_value(const Replay& replay, std::size_t position)
{
    std::size_t tokens = 0;
    const Verdict verdict = replay.positions[position].verdict;
    if (import_entries[position].kind == EntryKind::skipped || verdict == Verdict::left_out)
        return true;
    return !is_problem(verdict) && !has_tokens_off(replay, position, tokens);
}

// check's "warning:" and "note:" lines of this position, in its notes.
void write_position_warnings(JsonOut& out, const ReportInput& input, std::size_t position, const char*& before)
{
    const NetworkWarnings& warnings = input.warnings;
    for (std::size_t i = 0; i < warnings.count; ++i) {
        if (position_of_field(warnings.items[i].field) != position)
            continue;
        std::fputs(before, out);
        before = ",";
        json_sentence(out, [&](std::FILE* sentence) {
            print_labelled_network_warning(sentence, input.replay.after, warnings.items[i],
                                           value_source_at(input.replay, position));
        });
    }
}

void write_notes(JsonOut& out, const ReportInput& input, std::size_t position)
{
    const Replay& replay = input.replay;
    const char* before = "";
    std::fputc('[', out);
    const std::size_t words = password_words_at(replay, position);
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
    if (replay.shift.direction != ShiftDirection::none && position == replay.shift.earliest) {
        std::fputs(before, out);
        json_sentence(out, [&](std::FILE* sentence) { describe_value_shift(sentence, replay.scan, replay.shift, input.with_record); });
        before = ",";
    }
    write_position_warnings(out, input, position, before);
    std::fputc(']', out);
}

void write_position(JsonOut& out, const ReportInput& input, std::size_t position)
{
    const Replay& replay = input.replay;
    const EntryRule& rule = import_entries[position];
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
        json_sentence(out, [&](std::FILE* sentence) { print_explanation(sentence, input, position + 1); });
    }
    write_repair(out, input, position);
    json_name(out, "notes");
    write_notes(out, input, position);
}

// check's verdict line, in its own words, without its prefix.
void write_verdict(JsonOut& out, const Replay& replay, bool with_record)
{
    MemoryText summary;
    if (!open_memory_text(summary))
        return;
    print_check_summary(summary.out, replay, with_record);
    close_memory_text(summary);
    constexpr std::string_view prefix = "verdict: ";
    std::string_view lines(summary.text, summary.length);
    const std::size_t at = lines.rfind(prefix);
    std::string_view verdict = at == std::string_view::npos ? std::string_view() : lines.substr(at + prefix.size());
    if (verdict.ends_with('\n'))
        verdict.remove_suffix(1);
    json_name(out, "verdict");
    json_string(out, verdict);
    std::free(summary.text);
}

void print_counts(std::FILE* out, const Replay& replay)
{
    const VerdictCounts counts = count_verdicts(replay);
    std::fprintf(out, "Of the 57 settings, the player would change %d, find %d already as the file has them, "
                      "ignore %d and refuse %d",
                 counts.applied, counts.unchanged, counts.ignored, counts.refused);
    if (counts.leftover > 0)
        std::fprintf(out, "; it would take %d with a value left over from the entry before", counts.leftover);
    if (counts.misread > 0)
        std::fprintf(out, "; it would misread %d", counts.misread);
    if (counts.lost > 0)
        std::fprintf(out, "; %d ha%s lost %s value", counts.lost, counts.lost == 1 ? "s" : "ve",
                     counts.lost == 1 ? "its" : "their");
    if (counts.misplaced > 0)
        std::fprintf(out, "; %d hold%s another entry's value, the values being shifted by a line", counts.misplaced,
                     counts.misplaced == 1 ? "s" : "");
    std::fputs(". It reads and drops positions 55 and 56.", out);
}

void write_summary_item(JsonOut& out, const char*& before, std::size_t position, auto print)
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
void write_summary(JsonOut& out, const ReportInput& input)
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
        const std::size_t row = entry_before_has_tokens_off(replay.scan, position, tokens) ? position : position + 1;
        write_summary_item(out, before, row, [&](std::FILE* sentence) { print_explanation(sentence, input, position); });
    }
    if (replay.shift.direction != ShiftDirection::none)
        write_summary_item(out, before, replay.shift.earliest + 1, [&](std::FILE* sentence) {
            describe_value_shift(sentence, replay.scan, replay.shift, input.with_record);
        });
    const std::size_t read = std::min(replay.scan.count, 3 * import_entry_count);
    for (std::size_t i = 0; i < read; ++i) {
        const std::size_t words = password_words(replay.scan.tokens[i]);
        if (words >= 2)
            write_summary_item(out, before, i / 3 + 1, [&](std::FILE* sentence) {
                print_password_line(sentence, replay.scan.tokens[i], words);
            });
    }
    if (replay.scan.more || replay.scan.count > 3 * import_entry_count)
        write_summary_item(out, before, 0, [&](std::FILE* sentence) {
            std::fputs("The file goes on after its 59th entry; the player never reads the rest.", sentence);
        });
    std::fputc(']', out);
}

} // namespace

void write_check_report(JsonOut& out, std::span<const std::uint8_t> text, const PlayerSettings* record)
{
    Replay replay;
    if (record != nullptr)
        replay.before = *record;
    if (!replay_settings_bytes(text, replay)) {
        std::fputs("null", out);
        return;
    }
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

std::uint8_t* repaired_text(std::span<const std::uint8_t> text, const PlayerSettings& record, std::size_t position,
                            std::size_t& length)
{
    length = 0;
    MemoryText file;
    if (!open_memory_text(file))
        return nullptr;
    const bool repaired = repair_settings_text(file.out, text, record, position);
    close_memory_text(file);
    if (!repaired) {
        std::free(file.text);
        return nullptr;
    }
    length = file.length;
    return reinterpret_cast<std::uint8_t*>(file.text);
}
