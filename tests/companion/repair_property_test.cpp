// SPDX-License-Identifier: Apache-2.0
// Every repair over every position: a full record is exported, and one entry
// of the export is damaged in each way the repairs handle (its remark lost,
// its value lost, an extra word after its value or its remark, its line lost
// or written twice), with a value equal to the record's, another one, or a
// remark export writes for another key. The repaired file, applied to the
// record, must give what the damaged file meant. Where no repair is offered,
// the case says why: the file cannot tell a value from a remark (and the
// report names both readings), or the player already takes what was meant.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "companion_fixtures.h"
#include "settings_core/bytes_in_memory.h"
#include "settings_core/check_report.h"
#include "settings_core/export_text.h"
#include "settings_core/misalignment.h"
#include "settings_core/repair.h"
#include "settings/record_fields.h"

namespace {

enum class Damage { lost_remark, lost_value, extra_word_after_value, extra_word_after_remark, lost_line, doubled_line };
constexpr std::array damages = {Damage::lost_remark,           Damage::lost_value, Damage::extra_word_after_value,
                                Damage::extra_word_after_remark, Damage::lost_line,  Damage::doubled_line};
constexpr std::array damage_names = {"lost remark", "lost value", "extra word after the value",
                                     "extra word after the remark", "lost line", "doubled line"};

enum class Value { the_records, another, another_keys_remark };
constexpr std::array values = {Value::the_records, Value::another, Value::another_keys_remark};
constexpr std::array value_names = {"the record's value", "another value", "another key's remark"};

// What must come of a damaged file.
enum class Expected { repaired, two_readings, already_meant };

struct Entry {
    std::vector<std::string> words;
};

// The export of the record, one entry of three words a line.
std::vector<Entry> exported_entries(const PlayerSettings& record)
{
    std::istringstream lines(printed([&](std::FILE* out) { write_settings_entries(out, record); }));
    std::vector<Entry> entries;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        Entry entry;
        for (std::string word; words >> word;)
            entry.words.push_back(word);
        entries.push_back(entry);
    }
    return entries;
}

std::string text_of(const std::vector<Entry>& entries)
{
    std::string text;
    for (const Entry& entry : entries) {
        for (std::size_t i = 0; i < entry.words.size(); ++i)
            text += (i == 0 ? "" : " ") + entry.words[i];
        text += "\n";
    }
    return text;
}

std::string own_remark(std::size_t position)
{
    return export_remark(import_entries[position]).text;
}

bool text_field_holds(std::size_t position, const std::string& value)
{
    const EntryRule& rule = import_entries[position];
    return rule.kind == EntryKind::text && value.size() <= longest_text_value(rule.field);
}

// A remark export writes for another key, one the field could hold where
// there is one.
std::string another_keys_remark(std::size_t position)
{
    std::string fallback;
    for (std::size_t other = 0; other < import_entry_count; ++other) {
        const std::string remark = own_remark(other);
        if (remark == own_remark(position))
            continue;
        if (text_field_holds(position, remark))
            return remark;
        if (fallback.empty())
            fallback = remark;
    }
    return fallback;
}

std::string value_for(Value kind, std::size_t position, const std::string& records)
{
    const EntryRule& rule = import_entries[position];
    switch (kind) {
    case Value::the_records:
        return records;
    case Value::another:
        if (rule.kind == EntryKind::choice)
            for (const CodeWord& word : layout_of(rule.field).codes)
                if (word.word != records)
                    return std::string(word.word);
        return records.substr(0, records.size() - 1) + (records.back() == '1' ? '2' : '1');
    case Value::another_keys_remark:
        return another_keys_remark(position);
    }
    return records;
}

std::vector<Entry> damaged(std::vector<Entry> entries, std::size_t position, Damage damage)
{
    std::vector<std::string>& words = entries[position].words;
    switch (damage) {
    case Damage::lost_remark:
        words.pop_back();
        break;
    case Damage::lost_value:
        words.erase(words.begin() + 1);
        break;
    case Damage::extra_word_after_value:
        words.insert(words.begin() + 2, "more");
        break;
    case Damage::extra_word_after_remark:
        words.push_back("more");
        break;
    case Damage::lost_line:
        entries.erase(entries.begin() + static_cast<long>(position));
        break;
    case Damage::doubled_line:
        entries.insert(entries.begin() + static_cast<long>(position), entries[position]);
        break;
    }
    return entries;
}

PlayerSettings applied(const std::string& text, PlayerSettings record)
{
    apply_settings_bytes(bytes_of(text), record);
    return record;
}

bool replayed(const std::string& text, const PlayerSettings& record, Replay& replay)
{
    replay.before = record;
    return replay_settings_bytes(bytes_of(text), replay);
}

// Why no repair is needed or sure, or that one must be offered. The last
// entry is followed by nothing the player reads, so only its lost value
// takes a remark for a value; a text value followed by an extra word may be
// a value with a blank; a text field's remark lost leaves a word that may be
// its value or a remark copied from another line.
Expected expected_for(std::size_t position, Damage damage, Value value, const std::string& written_value)
{
    const bool text = import_entries[position].kind == EntryKind::text;
    if (position + 1 == import_entry_count && damage != Damage::lost_value)
        return Expected::already_meant;
    if (damage == Damage::extra_word_after_value && text)
        return Expected::two_readings;
    if (damage == Damage::lost_remark && value == Value::another_keys_remark && text_field_holds(position, written_value))
        return Expected::two_readings;
    return Expected::repaired;
}

struct Tally {
    int cases = 0;
    int repaired = 0;
    int two_readings = 0;
    int already_meant = 0;
    std::array<int, static_cast<std::size_t>(ClearRepair::shift_values_back) + 1> by_repair{};
};

// The first repair offered, or -1.
long first_repair(const Replay& replay)
{
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        std::size_t count = 0;
        if (repair_at(replay, position, count) != ClearRepair::none)
            return static_cast<long>(position);
    }
    return -1;
}

bool entries_all_in_place(const Replay& replay)
{
    for (const ReplayedPosition& position : replay.positions)
        if (position.verdict == Verdict::key_mismatch || position.verdict == Verdict::value_lost ||
            position.verdict == Verdict::leftover)
            return false;
    return true;
}

// check's report and the page's explanation of where the file went off.
std::string reports_of(const Replay& replay)
{
    return printed([&](std::FILE* out) {
        print_check_report(out, replay, true);
        for (std::size_t position = 0; position < import_entry_count; ++position)
            if (starts_misalignment(replay, position))
                explain_misalignment(out, replay.scan, position);
    });
}

void check_case(const PlayerSettings& record, const std::vector<Entry>& exported, std::size_t position, Damage damage,
                Value value, Tally& tally)
{
    std::vector<Entry> entries = exported;
    std::string& written_value = entries[position].words[1];
    written_value = value_for(value, position, written_value);
    const std::string value_shown = written_value;
    const std::string text = text_of(damaged(entries, position, damage));
    // The file meant the undamaged file's values, but where it lost the
    // value, the record's: the player keeps what it holds.
    const bool value_gone = damage == Damage::lost_value || damage == Damage::lost_line;
    const PlayerSettings meant = applied(text_of(value_gone ? exported : entries), record);

    SCOPED_TRACE(testing::Message() << "position " << position + 1 << " " << import_entries[position].key << ", "
                                    << damage_names[static_cast<std::size_t>(damage)] << ", "
                                    << value_names[static_cast<std::size_t>(value)] << " \"" << value_shown
                                    << "\"\n"
                                    << text);
    Replay replay;
    ASSERT_TRUE(replayed(text, record, replay));
    const long at = first_repair(replay);
    ++tally.cases;
    switch (expected_for(position, damage, value, value_shown)) {
    case Expected::repaired: {
        ++tally.repaired;
        ASSERT_GE(at, 0) << "a repair is sure here";
        std::size_t count = 0;
        ++tally.by_repair[static_cast<std::size_t>(repair_at(replay, static_cast<std::size_t>(at), count))];
        const std::string repaired = printed([&](std::FILE* out) {
            EXPECT_TRUE(repair_settings_text(out, bytes_of(text), record, static_cast<std::size_t>(at)));
        });
        Replay again;
        ASSERT_TRUE(replayed(repaired, record, again));
        EXPECT_TRUE(entries_all_in_place(again)) << repaired;
        EXPECT_EQ(applied(repaired, record).bytes, meant.bytes) << "the repaired file changes a value:\n" << repaired;
        break;
    }
    case Expected::two_readings: {
        ++tally.two_readings;
        EXPECT_EQ(at, -1) << "the file cannot tell its value from a remark";
        const std::string reports = reports_of(replay);
        EXPECT_NE(reports.find("does not tell"), std::string::npos) << reports;
        EXPECT_NE(reports.find("either "), std::string::npos) << reports;
        if (is_secret_key(import_entries[position].key))
            EXPECT_EQ(reports.find(value_shown), std::string::npos) << "a secret shown:\n" << reports;
        else
            EXPECT_NE(reports.find("\"" + value_shown), std::string::npos) << "both readings name it:\n" << reports;
        break;
    }
    case Expected::already_meant:
        ++tally.already_meant;
        EXPECT_EQ(at, -1) << "the player already takes what the file meant";
        EXPECT_EQ(applied(text, record).bytes, meant.bytes);
        break;
    }
}

TEST(RepairProperty, the_repaired_file_gives_the_values_the_damaged_file_meant_at_every_position)
{
    const PlayerSettings record = full_record();
    const std::vector<Entry> exported = exported_entries(record);
    ASSERT_EQ(exported.size(), import_entry_count);
    Tally tally;
    for (std::size_t position = 0; position < import_entry_count; ++position)
        for (const Damage damage : damages)
            for (const Value value : values)
                check_case(record, exported, position, damage, value, tally);
    std::printf("repairs: %d cases (59 positions x %zu damages x %zu values, every one, no seed): %d repaired, %d with "
                "two readings, %d already as meant\n",
                tally.cases, damages.size(), values.size(), tally.repaired, tally.two_readings, tally.already_meant);
    std::printf("repairs made: %d entries put back, %d written again, %d repeats dropped, %d placeholder areas "
                "written again, %d lost values restored\n",
                tally.by_repair[static_cast<std::size_t>(ClearRepair::insert_missing_entries)],
                tally.by_repair[static_cast<std::size_t>(ClearRepair::realign_entry)],
                tally.by_repair[static_cast<std::size_t>(ClearRepair::drop_repeated_entry)],
                tally.by_repair[static_cast<std::size_t>(ClearRepair::rewrite_placeholders)],
                tally.by_repair[static_cast<std::size_t>(ClearRepair::restore_value)]);
    EXPECT_EQ(tally.cases, static_cast<int>(import_entry_count * damages.size() * values.size()));
}

} // namespace
