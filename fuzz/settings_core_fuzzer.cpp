// SPDX-License-Identifier: Apache-2.0
// The settings core on any file a technician may open: check's report, the
// network warnings, every repair, the dry run of the next start, the
// fleet's roster reader and the page's JSON. The input's first byte says
// what the rest is and which part is held to its rules:
//   bit 0:    a roster (else a settings text file)
//   bit 1:    the rest starts with a record of 3192 bytes (zeros after a
//             short one) that the file is checked on or the roster starts
//             from; else a blank record, as when none is named
//   bits 2-4: the part, in the order of FilePart (modulo their number) for a
//             settings file, of RosterPart (bit 2 alone) for a roster
// Each input runs one part, so that it costs about one replay of the file;
// every part on every input would cost several.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "dry_run_checks.h"
#include "fuzz_check.h"
#include "json_check.h"
#include "memory_output.h"
#include "page_calls.h"
#include "repair_checks.h"
#include "roster_checks.h"
#include "settings_core/check_report.h"
#include "settings_core/fleet_core.h"

namespace {

constexpr std::uint8_t roster_flag = 1;
constexpr std::uint8_t record_flag = 2;

enum class FilePart : std::uint8_t {
    report,          // check's report and its network warnings
    warnings,        // the warnings on a blank record against a named one's; the file as a fleet's start
    repairs,         // every repair offered
    dry_run,         // the dry run of the next start beside the player's import
    page_report,     // the page's report on the file
    page_form,       // the page's form values and warnings for the record the file leaves
    page_next_start, // the page's next start
};
constexpr unsigned file_parts = 7;

struct Input {
    bool roster = false;
    bool with_record = false;
    unsigned part = 0;
    PlayerSettings record{};
    std::span<const std::uint8_t> file;
};

Input split(std::span<const std::uint8_t> data)
{
    Input input;
    if (data.empty())
        return input;
    input.roster = (data[0] & roster_flag) != 0;
    input.with_record = (data[0] & record_flag) != 0;
    input.part = data[0] >> 2 & 7;
    input.file = data.subspan(1);
    if (input.with_record) {
        const std::size_t length = std::min(input.file.size(), SETTINGS_RECORD_SIZE);
        std::copy_n(input.file.begin(), length, input.record.bytes.begin());
        input.file = input.file.subspan(length);
    }
    // An empty file reaches the settings core as no bytes at all, as an
    // empty vector's do from player_settings.
    if (input.file.empty())
        input.file = {};
    return input;
}

bool same_warning(const NetworkWarning& a, const NetworkWarning& b)
{
    return a.field == b.field && a.finding == b.finding && a.part == b.part;
}

void check_warning_list(const Replay& replay, const NetworkWarnings& warnings)
{
    FUZZ_CHECK(warnings.count <= most_network_warnings, "the warnings fit their list");
    for (std::size_t i = 0; i < warnings.count; ++i) {
        const NetworkWarning& warning = warnings.items[i];
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_CHECK(warnings.items[j].field != warning.field, "a field has at most one finding");
        FUZZ_CHECK(warning.part < 4, "a finding names one of a dotted quad's four parts");
        print_labelled_network_warning(discarded_output(), replay.after, warning,
                                       value_source_at(replay, position_of_field(warning.field)));
    }
}

// Any file can be named as a fleet's starting settings: one holding a zero
// byte is read as a record, any other as a settings file applied to a blank
// record, usable only when the player takes every entry as written.
void check_fleet_start(std::span<const std::uint8_t> file, const Replay& blank)
{
    PlayerSettings settings;
    FleetStart start;
    const bool usable = read_fleet_start(file, settings, start);
    if (!file.empty() && std::memchr(file.data(), 0, file.size()) != nullptr) {
        FUZZ_CHECK(start.kind == FleetStartKind::record && usable,
                   "a file holding a zero byte starts a fleet as a record");
        return;
    }
    FUZZ_CHECK(start.kind == FleetStartKind::settings_text && settings.bytes == blank.after.bytes &&
                   start.entries_not_taken == count_verdicts(blank).problems() &&
                   usable == (start.entries_not_taken == 0),
               "a settings file starts a fleet with what the player makes of it on a blank record");
}

// On a blank record a warning is given only where it is certain, whatever
// the player's own values are: it is also found when every field is known,
// the fields the file set holding its values and the others the named
// record's (or the blank record's zeros).
void check_warnings_on_blank(const Replay& blank, const PlayerSettings& record)
{
    PlayerSettings completed = record;
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        if (rule.kind == EntryKind::skipped || value_source_at(blank, position) != ValueSource::taken)
            continue;
        const FieldLayout& field_layout = layout_of(rule.field);
        std::copy_n(blank.after.bytes.begin() + field_layout.offset, field_layout.room,
                    completed.bytes.begin() + field_layout.offset);
    }
    const NetworkWarnings partial = check_network_warnings(blank, false);
    const NetworkWarnings full = find_network_warnings(completed, all_fields_known());
    for (std::size_t i = 0; i < partial.count; ++i)
        FUZZ_CHECK(std::any_of(full.items.begin(), full.items.begin() + static_cast<long>(full.count),
                               [&](const NetworkWarning& item) { return same_warning(item, partial.items[i]); }),
                   "a warning on a blank record holds whatever values the player keeps");
    check_warning_list(blank, partial);
}

void check_report(const Input& input, const Replay& replay)
{
    std::FILE* out = discarded_output();
    print_check_report(out, replay, input.with_record);
    print_check_summary(out, replay, input.with_record);
    check_warning_list(replay, check_network_warnings(replay, input.with_record));
}

void check_json(char* text, const char* rule)
{
    FUZZ_CHECK(text != nullptr && is_json(text), rule);
    std::free(text);
}

// What the page's script receives; the page replays the file itself.
void check_page(const Input& input, FilePart part)
{
    const std::uint8_t* record = input.with_record ? input.record.bytes.data() : nullptr;
    if (part == FilePart::page_report) {
        check_json(settings_check(input.file.data(), input.file.size(), record), "the page's report on a file is JSON");
    } else if (part == FilePart::page_next_start) {
        check_json(settings_next_start(record, input.file.data(), input.file.size(), 0),
                   "the page's next start is JSON");
    } else {
        PlayerSettings settings = input.record;
        apply_in_memory(input.file, settings);
        check_json(settings_values(settings.bytes.data()), "the page's form values are JSON");
        check_json(settings_warnings(settings.bytes.data()), "the page's network warnings are JSON");
    }
}

void check_settings_file(const Input& input)
{
    const auto part = static_cast<FilePart>(input.part % file_parts);
    switch (part) {
    case FilePart::report:
    case FilePart::repairs: {
        Replay replay;
        replay.before = input.record;
        replay_in_memory(input.file, replay);
        if (part == FilePart::report)
            check_report(input, replay);
        else
            check_repairs(input.file, replay, input.record);
        break;
    }
    case FilePart::warnings: {
        Replay blank;
        replay_in_memory(input.file, blank);
        check_warnings_on_blank(blank, input.record);
        check_fleet_start(input.file, blank);
        break;
    }
    case FilePart::dry_run:
        check_dry_run(input.record, {reinterpret_cast<const char*>(input.file.data()), input.file.size()});
        break;
    case FilePart::page_report:
    case FilePart::page_form:
    case FilePart::page_next_start:
        check_page(input, part);
        break;
    }
}

} // namespace

// Each answer of the page is written to a memory stream of 8 KiB or more.
// With AddressSanitizer's default quarantine of 256 MiB nearly every one
// lands on memory not touched for long, and the page faults cost more than
// the answer; 16 MiB still holds what several inputs free.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input input = split({data, size});
    if (input.roster)
        check_roster(input.file, input.record, static_cast<RosterPart>(input.part & 1));
    else
        check_settings_file(input);
    return 0;
}
