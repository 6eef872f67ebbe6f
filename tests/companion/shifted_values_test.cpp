// SPDX-License-Identifier: Apache-2.0
// A values column shifted by one line, over the space of such files: every
// starting line, up and down, on random records. Each shift the values'
// kinds can show is found and moved back to the record's values; no file
// whose values were merely edited (each of its own kind) is called
// shifted; and no password of a shifted file is ever shown, by check or by
// next-start, whichever key's line it landed on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "companion_fixtures.h"
#include "settings_core/bytes_in_memory.h"
#include "settings_core/check_report.h"
#include "settings_core/dry_run.h"
#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/next_start_report.h"
#include "settings_core/step_sentences.h"
#include "settings_core/repair_all.h"
#include "settings_core/value_kinds.h"
#include "settings/record_fields.h"

namespace {

constexpr unsigned first_seed = 20261217;
constexpr int records = 6;

int between(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::string letters(std::mt19937& random, std::size_t length)
{
    static constexpr char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += alphabet[between(random, 0, static_cast<int>(sizeof alphabet) - 2)];
    return text;
}

// A value of this position's kind, one the field holds and export carries.
// Passwords are marked so that a test can look for them in any output.
std::string random_value(std::mt19937& random, std::size_t position)
{
    const Field field = value_kinds[position].field;
    char text[64];
    switch (value_kinds[position].kind) {
    case ValueKind::any:
        return "-";
    case ValueKind::dotted_quad:
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", between(random, 1, 223), between(random, 0, 255),
                      between(random, 0, 255), between(random, 0, 255));
        return text;
    case ValueKind::word: {
        const auto codes = layout_of(field).codes;
        return std::string(codes[static_cast<std::size_t>(between(random, 0, static_cast<int>(codes.size()) - 1))].word);
    }
    case ValueKind::port:
        return std::to_string(between(random, 1, 65535));
    case ValueKind::number:
        if (import_entries[position].kind == EntryKind::number)
            return std::to_string(between(random, 0, 255));
        return (between(random, 0, 1) != 0 ? "+" : "") + std::to_string(between(random, 0, 59));
    case ValueKind::clock_time:
        std::snprintf(text, sizeof text, "%02d:%02d", between(random, 0, 23), between(random, 0, 59));
        return text;
    case ValueKind::url:
        return "http://203.0.113." + std::to_string(between(random, 1, 254)) + "/" + letters(random, 4);
    case ValueKind::free_text: {
        const std::size_t room = std::min<std::size_t>(12, longest_text_value(field));
        if (is_secret_field(field))
            return "pw" + letters(random, std::min<std::size_t>(room, 12) - 2);
        return letters(random, static_cast<std::size_t>(between(random, 1, static_cast<int>(room))));
    }
    }
    return "-";
}

std::array<std::string, import_entry_count> random_values(std::mt19937& random)
{
    std::array<std::string, import_entry_count> values;
    for (std::size_t position = 0; position < import_entry_count; ++position)
        values[position] = random_value(random, position);
    return values;
}

PlayerSettings record_of(const std::array<std::string, import_entry_count>& values)
{
    PlayerSettings record = full_record();
    for (std::size_t position = 0; position < import_entry_count; ++position)
        if (import_entries[position].kind != EntryKind::skipped)
            apply_value(import_entries[position], values[position], record);
    return record;
}

// The file as export writes it, but with these values on its lines.
std::string text_with_values(const std::array<std::string, import_entry_count>& values)
{
    return printed([&](std::FILE* out) {
        for (std::size_t position = 0; position < import_entry_count; ++position) {
            const EntryRule& rule = import_entries[position];
            if (rule.kind == EntryKind::skipped)
                std::fprintf(out, "[Unused] %s %s\n", values[position].c_str(), export_remark(rule).text);
            else
                write_entry_with_value(out, rule, values[position]);
        }
    });
}

struct Checked {
    Replay replay;
    std::string report;
};

void check_on(const std::string& text, const PlayerSettings& record, Checked& checked)
{
    checked.replay.before = record;
    ASSERT_TRUE(replay_settings_bytes(bytes_of(text), checked.replay));
    checked.report = printed([&](std::FILE* out) {
        print_check_report(out, checked.replay, true);
        print_check_summary(out, checked.replay, true);
    });
}

// All that next-start shows of the start on this record and file, secrets
// hidden: each step with its sentence and warnings, the resolver file, the
// fields the save changes and the warnings' summary.
std::string next_start_shown(const std::string& text, const PlayerSettings& record)
{
    NextStartInput input;
    input.record = record;
    input.text = open_bytes_as_file(bytes_of(text));
    NextStart start;
    const bool done = input.text >= 0 && dry_run_next_start(input, start);
    if (input.text >= 0)
        close(input.text);
    if (!done)
        return "the dry run failed";
    return printed([&](std::FILE* out) {
        for (std::size_t i = 0; i < start.steps.count; ++i) {
            print_step_sentence(out, start, start.steps.steps[i], Secrets::masked);
            std::fputc('\n', out);
            print_step(out, start, start.steps.steps[i], Secrets::masked);
            std::fputc('\n', out);
            print_step_warnings(out, start, i, "  ");
        }
        print_resolver_lines(out, start, "  ");
        print_saved_changes(out, start, Secrets::masked);
        print_warnings_summary(out, start);
    });
}

// How many values of the shifted run fit no value of their own kind: the
// only sign a shift leaves.
int telling_values(const std::array<std::string, import_entry_count>& shifted, std::size_t first, std::size_t last)
{
    int telling = 0;
    for (std::size_t position = first; position <= last; ++position)
        telling += kind_tells(position) && !fits_value_kind(position, shifted[position]);
    return telling;
}

struct Tally {
    int cases = 0;
    int found = 0;
    int without_sign = 0; // too few values out of kind to tell
};

TEST(ShiftedValues, are_found_from_every_line_up_and_down_and_moved_back_to_the_records_values)
{
    Tally tally;
    std::FILE* log = std::fopen("/dev/null", "we");
    ASSERT_NE(log, nullptr);
    for (int seed = 0; seed < records; ++seed) {
        std::mt19937 random(first_seed + static_cast<unsigned>(seed));
        const auto values = random_values(random);
        const PlayerSettings record = record_of(values);
        for (const ShiftDirection direction : {ShiftDirection::up, ShiftDirection::down})
            for (std::size_t first = 0; first + 1 < import_entry_count; ++first) {
                auto shifted = values;
                if (direction == ShiftDirection::up) {
                    for (std::size_t position = first; position + 1 < import_entry_count; ++position)
                        shifted[position] = values[position + 1];
                    shifted.back() = random_value(random, import_entry_count - 1);
                } else {
                    shifted[first] = random_value(random, first);
                    for (std::size_t position = first + 1; position < import_entry_count; ++position)
                        shifted[position] = values[position - 1];
                }
                if (shifted == values)
                    continue;
                ++tally.cases;
                const std::string text = text_with_values(shifted);
                Checked checked;
                check_on(text, record, checked);
                const ValueShift& shift = checked.replay.shift;
                const std::string label = "seed " + std::to_string(first_seed + seed) +
                                          (direction == ShiftDirection::up ? " up" : " down") + " from position " +
                                          std::to_string(first + 1);
                for (std::size_t position = 0; position < import_entry_count; ++position) {
                    const EntryRule& rule = import_entries[position];
                    if (rule.kind != EntryKind::skipped && is_secret_field(rule.field)) {
                        ASSERT_EQ(checked.report.find(values[position]), std::string::npos)
                            << label << ": a password is shown\n" << checked.report;
                    }
                }
                const std::string shown = next_start_shown(text, record);
                for (std::size_t position = 0; position < import_entry_count; ++position) {
                    const EntryRule& rule = import_entries[position];
                    if (rule.kind != EntryKind::skipped && is_secret_field(rule.field)) {
                        ASSERT_EQ(shown.find(values[position]), std::string::npos)
                            << label << ": next-start shows a password\n" << shown;
                    }
                }
                const bool telling = telling_values(shifted, first, import_entry_count - 1) >= 2;
                if (!telling && shift.direction == ShiftDirection::none) {
                    ++tally.without_sign;
                    continue;
                }
                ASSERT_EQ(shift.direction, direction) << label << "\n" << checked.report;
                ASSERT_TRUE(shift.sure) << label << "\n" << checked.report;
                // A start one line earlier is the same file where the values
                // there are equal (the placeholders' "-"): the repair tells.
                for (std::size_t position = first + 1; position + 1 < import_entry_count; ++position)
                    ASSERT_EQ(checked.replay.positions[position].verdict == Verdict::misplaced,
                              import_entries[position].kind != EntryKind::skipped)
                        << label << ", position " << position + 1 << "\n" << checked.report;
                ++tally.found;
                RepairedText repaired;
                ASSERT_TRUE(repair_every_sure(bytes_of(text), record, true, repaired, log, "")) << label;
                PlayerSettings after = record;
                apply_settings_bytes(repaired.view(), after);
                free_repaired_text(repaired);
                // The one value no line held comes from the record, as do the
                // rest from the lines: the player ends with the record.
                ASSERT_EQ(after.bytes, record.bytes) << label;
            }
    }
    std::printf("shifted values: seeds %u..%u, %d records x 2 directions x every starting line: %d cases, %d found "
                "and moved back, %d with fewer than two values out of their kind (no sign to find)\n",
                first_seed, first_seed + records - 1, records, tally.cases, tally.found, tally.without_sign);
    std::fclose(log);
    EXPECT_GT(tally.found, tally.cases * 3 / 4);
}

TEST(ShiftedValues, are_never_claimed_for_a_file_whose_values_were_merely_edited)
{
    constexpr int edited_files = 200;
    std::mt19937 random(first_seed);
    for (int file = 0; file < edited_files; ++file) {
        const PlayerSettings record = record_of(random_values(random));
        const std::string text = text_with_values(random_values(random));
        Checked checked;
        check_on(text, record, checked);
        ASSERT_EQ(checked.replay.shift.direction, ShiftDirection::none) << "file " << file << "\n" << checked.report;
    }
    std::printf("merely edited: %d files of random values of each field's kind (seed %u), none called shifted\n",
                edited_files, first_seed);
}

} // namespace

// The sentence on a shift says where the repair takes the one value no line
// holds: the record, or, with none open, what a blank record holds.
TEST(ShiftedValues, sentence_says_where_the_repair_takes_the_value_no_line_holds)
{
    struct Row {
        ShiftDirection direction;
        bool with_record;
        const char* says;
    };
    const Row rows[] = {
        {ShiftDirection::up, true, "the repair moves them back down and writes that value from the record"},
        {ShiftDirection::up, false,
         "the repair moves them back down and writes that value as left out (no record to take it from): the "
         "player keeps what it holds"},
        {ShiftDirection::down, true, "writes the value of Feed address [RssAddress] from the record"},
        {ShiftDirection::down, false,
         "writes the value of Feed address [RssAddress] as left out (no record to take it from): the player keeps "
         "what it holds"},
    };
    std::mt19937 random(first_seed);
    const auto values = random_values(random);
    const PlayerSettings record = record_of(values);
    for (const Row& row : rows) {
        // The first line from which the shift is sure: without a record the
        // kinds alone must tell where it starts.
        bool found = false;
        for (std::size_t first = 0; first + 1 < import_entry_count && !found; ++first) {
            auto shifted = values;
            if (row.direction == ShiftDirection::up) {
                for (std::size_t position = first; position + 1 < import_entry_count; ++position)
                    shifted[position] = values[position + 1];
            } else {
                shifted[first] = random_value(random, first);
                for (std::size_t position = first + 1; position < import_entry_count; ++position)
                    shifted[position] = values[position - 1];
            }
            Replay replay;
            replay.before = row.with_record ? record : PlayerSettings{};
            ASSERT_TRUE(replay_settings_bytes(bytes_of(text_with_values(shifted)), replay));
            if (replay.shift.direction != row.direction || !replay.shift.sure)
                continue;
            found = true;
            const std::string report =
                printed([&](std::FILE* out) { print_check_report(out, replay, row.with_record); });
            EXPECT_NE(report.find(row.says), std::string::npos) << row.says << "\n" << report;
        }
        EXPECT_TRUE(found) << row.says;
    }
}
