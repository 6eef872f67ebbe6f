#include "web/settings_core_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "companion/arguments.h"
#include "companion/check.h"
#include "companion/export.h"
#include "companion/replay.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"
#include "settings/text_import.h"
#include "web/json_output.h"

namespace {

constexpr const char* text_path = "/QuillonSetting.txt";
constexpr const char* record_path = "/player.settings";

bool write_file(const char* path, std::span<const std::uint8_t> bytes)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return written;
}

bool write_record(const PlayerSettings& settings)
{
    return write_file(record_path, settings.bytes);
}

enum class Problem : unsigned char { none, empty, blank, long_for_file, long_for_field, no_word, not_a_number };

void write_problem(std::FILE* out, Problem problem, const EntryRule& rule)
{
    const int key_length = static_cast<int>(rule.key.size());
    const char* key = rule.key.data();
    switch (problem) {
    case Problem::none:
        std::fputs("\"\"", out);
        return;
    case Problem::empty:
        std::fprintf(out, "\"Enter a value for %.*s: a settings file cannot carry an empty one\"", key_length, key);
        return;
    case Problem::blank:
        std::fprintf(out, "\"Remove the blanks from %.*s: a settings file cannot carry a blank, tab or line break "
                          "in a value\"",
                     key_length, key);
        return;
    case Problem::long_for_file:
    case Problem::long_for_field:
        std::fprintf(out, "\"%.*s must be %zu characters or fewer\"", key_length, key, longest_text_value(rule.field));
        return;
    case Problem::no_word:
        std::fprintf(out, "\"Choose one of the words for %.*s\"", key_length, key);
        return;
    case Problem::not_a_number:
        std::fprintf(out, "\"%.*s must be a whole number from 0 to 255\"", key_length, key);
        return;
    }
}

struct CapturedRun {
    MemoryText out;
    MemoryText err;
    int status = 0;
};

// Runs one of the companion's commands on the files in memory, its output
// and errors captured.
bool run_companion(int (*command)(const Arguments&, Streams), const Arguments& arguments, CapturedRun& run)
{
    if (!open_memory_text(run.out) || !open_memory_text(run.err))
        return false;
    run.status = command(arguments, {run.out.out, run.err.out});
    close_memory_text(run.out);
    close_memory_text(run.err);
    return true;
}

void free_run(CapturedRun& run)
{
    std::free(run.out.text);
    std::free(run.err.text);
}

// The problem export reports for each position, from its listing.
void find_unexportable(const PlayerSettings& settings, Problem (&problems)[import_entry_count])
{
    for (Problem& problem : problems)
        problem = Problem::none;
    if (!write_record(settings))
        return;
    Arguments arguments;
    arguments.operands[0] = record_path;
    arguments.options[0] = "/dev/null";
    CapturedRun run;
    if (!run_companion(export_command, arguments, run))
        return;
    std::string_view listing(run.err.text, run.err.length);
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        const std::string_view line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        const std::size_t at = line.find(" (position ");
        if (at == std::string_view::npos)
            continue;
        const long position = std::strtol(line.data() + at + 11, nullptr, 10);
        if (position < 1 || position > static_cast<long>(import_entry_count))
            continue;
        Problem& problem = problems[position - 1];
        if (line.ends_with("a value cannot be empty"))
            problem = Problem::empty;
        else if (line.find("holds a blank, tab or line break") != std::string_view::npos)
            problem = Problem::blank;
        else if (line.find(" one value can carry") != std::string_view::npos)
            problem = Problem::long_for_file;
        else
            problem = Problem::no_word;
    }
    free_run(run);
}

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

std::string_view next_line(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return line;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

const char* verdict_name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::dropped:
        return "dropped";
    case Verdict::applied:
        return "applied";
    case Verdict::unchanged:
        return "unchanged";
    case Verdict::left_out:
        return "left_out";
    case Verdict::key_mismatch:
        return "key_mismatch";
    case Verdict::unknown_word:
        return "unknown_word";
    case Verdict::too_long:
        return "too_long";
    case Verdict::leftover:
        return "leftover";
    }
    return "";
}

// The editor takes the number field as a plain number of the byte's range.
bool is_byte_number(std::string_view value)
{
    if (value.empty() || value.size() > 3)
        return false;
    int number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number <= 255;
}

template <std::size_t Capacity>
void fill_slot(TokenSlot<Capacity>& slot, std::string_view text)
{
    const std::size_t kept = text.size() < Capacity ? text.size() : Capacity - 1;
    std::memcpy(slot.text, text.data(), kept);
    slot.text[kept] = '\0';
    slot.overlong = kept < text.size();
}

} // namespace

std::size_t longest_text_value(Field field)
{
    const std::size_t room = field_spec(field).room - 1u;
    const std::size_t token = sizeof(EntrySlots{}.value.text) - 1;
    return room < token ? room : token;
}

void write_check_report(std::FILE* out, std::span<const std::uint8_t> text, const PlayerSettings* record)
{
    Replay replay;
    if (record != nullptr)
        replay.before = *record;
    if (!write_file(text_path, text) || (record != nullptr && !write_record(*record))) {
        std::fputs("null", out);
        return;
    }
    const int fd = open(text_path, O_RDONLY);
    replay_settings_text(fd, replay);
    close(fd);
    Arguments arguments;
    arguments.operands[0] = text_path;
    arguments.options[0] = record != nullptr ? record_path : nullptr;
    CapturedRun run;
    if (!run_companion(check_command, arguments, run)) {
        std::fputs("null", out);
        return;
    }
    std::string_view report(run.out.text, run.out.length);
    next_line(report); // the heading names the files in memory
    std::fputs("{\"positions\":[", out);
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const std::string_view line = next_line(report);
        std::fputs(position == 0 ? "{" : ",{", out);
        json_member(out, "position", static_cast<long>(position + 1), true);
        json_member(out, "key", trimmed(line.substr(3, 26)));
        json_member(out, "verdict", std::string_view(verdict_name(replay.positions[position].verdict)));
        json_member(out, "label", trimmed(line.substr(30, 9)));
        json_member(out, "detail", line.size() > 40 ? line.substr(40) : std::string_view());
        if (report.starts_with("   -> "))
            json_member(out, "explanation", next_line(report).substr(6));
        std::fputc('}', out);
    }
    std::fputs("],\"summary\":[", out);
    const char* before = "";
    while (!report.empty()) {
        std::fputs(before, out);
        json_string(out, next_line(report));
        before = ",";
    }
    std::fputc(']', out);
    json_member(out, "problems", static_cast<long>(count_verdicts(replay).problems()));
    std::fputc('}', out);
    free_run(run);
}

void write_values(std::FILE* out, const PlayerSettings& settings)
{
    Problem problems[import_entry_count];
    find_unexportable(settings, problems);
    std::fputc('[', out);
    const char* before = "";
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
        write_problem(out, problems[position], rule);
        std::fputc('}', out);
    }
    std::fputc(']', out);
}

void write_set_result(std::FILE* out, PlayerSettings& settings, std::size_t position, std::string_view value)
{
    const EntryRule& rule = import_entries[position];
    std::fputc('{', out);
    if (rule.kind == EntryKind::skipped || (rule.kind == EntryKind::number && !is_byte_number(value))) {
        json_member(out, "outcome", std::string_view("refused"), true);
        json_name(out, "problem");
        write_problem(out, rule.kind == EntryKind::skipped ? Problem::none : Problem::not_a_number, rule);
        std::fputc('}', out);
        return;
    }
    EntrySlots slots;
    fill_slot(slots.key, rule.key);
    fill_slot(slots.value, value);
    const EntryOutcome outcome = apply_entry(rule, slots, settings);
    const bool refused = outcome == EntryOutcome::too_long || outcome == EntryOutcome::unknown_word;
    json_member(out, "outcome",
                std::string_view(refused ? "refused" : outcome == EntryOutcome::applied ? "applied" : "unchanged"),
                true);
    json_name(out, "problem");
    write_problem(out, !refused ? Problem::none : outcome == EntryOutcome::too_long ? Problem::long_for_field
                                                                                      : Problem::no_word,
                  rule);
    std::fputc('}', out);
}

std::uint8_t* export_text(const PlayerSettings& settings, bool without_passwords, std::size_t& length)
{
    length = 0;
    PlayerSettings exported = settings;
    // An empty text is what export leaves out, so the passwords emptied here
    // become entries the player ignores, keeping its own.
    if (without_passwords)
        for (const std::string_view key : secret_keys)
            for (const EntryRule& rule : import_entries)
                if (rule.key == key)
                    write_text(exported, rule.field, "");
    if (!write_record(exported))
        return nullptr;
    constexpr const char* skip = "";
    Arguments arguments;
    arguments.operands[0] = record_path;
    arguments.options[1] = without_passwords ? skip : nullptr;
    CapturedRun run;
    if (!run_companion(export_command, arguments, run))
        return nullptr;
    std::free(run.err.text);
    if (run.status != exit_clean) {
        std::free(run.out.text);
        return nullptr;
    }
    length = run.out.length;
    return reinterpret_cast<std::uint8_t*>(run.out.text);
}

bool apply_text(PlayerSettings& settings, std::span<const std::uint8_t> text)
{
    if (!write_file(text_path, text))
        return false;
    const int fd = open(text_path, O_RDONLY);
    std::FILE* silent = std::fopen("/dev/null", "w");
    const bool changed = apply_settings_text(fd, settings, silent);
    std::fclose(silent);
    close(fd);
    return changed;
}
