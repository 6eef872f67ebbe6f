// SPDX-License-Identifier: Apache-2.0
// The verdicts of handmade crash states: a record of five sectors, the
// state's kind and tear, and what the checks found on its disks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "verdict.h"

namespace {

// Checks the verdict code from the bottom up, with handmade inputs and no real disks. Short texts
// go through record_sector_map, a few torn parts through torn_record_sectors, and a table of
// states through findings_of into judge_state. The last tests cover judge_states, where several
// states share one set of findings, and the statuses that cut the judging short. The state table
// gives its sector maps as ready letters, so it does not depend on the mapping tests.
std::vector<std::uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

struct MapCase {
    const char* name;
    const char* found;
    const char* expected;
};

// GoogleTest finds this overload through the row's namespace and prints the name in place of the
// struct's raw bytes.
void PrintTo(const MapCase& row, std::ostream* out)
{
    *out << row.name;
}

// Sectors of 4 bytes; the old and new records agree in their first sector.
constexpr const char* old_text = "AAAABBBBCCCC";
constexpr const char* new_text = "AAAAbbbbcccc";

// The 10-byte file leaves "cc" for its third sector, which differs in length from "cccc" and gives
// 'x'. The 14-byte file has a fourth sector "DD" where both records are empty, so that is 'x' as
// well. The empty file gets 'x' even in the first sector, where the old and new records agree.
constexpr std::array map_cases = {
    MapCase{"the_old_record", "AAAABBBBCCCC", "=oo"},
    MapCase{"the_new_record", "AAAAbbbbcccc", "=nn"},
    MapCase{"new_then_old", "AAAAbbbbCCCC", "=no"},
    MapCase{"a_0_byte_file", "", "xxx"},
    MapCase{"a_file_cut_short", "AAAAbbbbcc", "=nx"},
    MapCase{"a_file_longer_than_both", "AAAABBBBCCCCDD", "=oox"},
    MapCase{"bytes_of_neither", "AAAAzzzzCCCC", "=xo"},
};

class RecordMapTest : public testing::TestWithParam<MapCase> {};

TEST_P(RecordMapTest, names_each_sector_old_new_both_or_neither)
{
    const MapCase& row = GetParam();
    // The explicit 4 matters: with the default of 512 each of these texts would be a single
    // sector.
    EXPECT_EQ(record_sector_map(bytes(row.found), bytes(old_text), bytes(new_text), 4), row.expected);
}

// The row's name becomes part of the test's name, so names must be unique within the table and fit
// GoogleTest's rules for them.
INSTANTIATE_TEST_SUITE_P(VerdictTest, RecordMapTest, testing::ValuesIn(map_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(VerdictTest, a_torn_part_of_the_records_request_names_the_files_sectors_it_wrote)
{
    EXPECT_EQ(torn_record_sectors({7, 0, 3}, 0), (SectorRange{0, 3}));
    // The part ends at 3 and is clipped to start at 1, which leaves two sectors, counted from the
    // record's own start.
    EXPECT_EQ(torn_record_sectors({7, 0, 3}, 1), (SectorRange{0, 2})); // the record starts a sector in
    // The part covers 5 up to 8, all inside the record; taking off the offset of 2 moves its start
    // to 3.
    EXPECT_EQ(torn_record_sectors({7, 5, 3}, 2), (SectorRange{3, 3}));
    EXPECT_EQ(torn_record_sectors({7, 0, 2}, 2), (SectorRange{0, 0})); // wrote only what lies before it
}

// One handmade state: its kind and tear, and its disks' findings.
struct StateCase {
    const char* name;
    StateKind kind;
    // When false, judge_state gets a null tear, whatever the next field holds.
    bool tears_record;
    SectorRange tear;
    const char* map;
    bool text_left;
    // When false, the next_ fields have no effect on the verdict, and the rows fill them with "-"
    // and false.
    bool booted;
    const char* next_end;
    const char* next_record; // new, kept or other
    bool next_text_left;
    bool next_stick_as_allowed;
    RecordClass record;
    // The word of the first problem found; a row may well raise more than one.
    const char* verdict;
};

void PrintTo(const StateCase& row, std::ostream* out)
{
    *out << row.name;
}

constexpr StateKind prefix = StateKind::prefix;
constexpr StateKind torn = StateKind::torn;
constexpr StateKind unflushed = StateKind::unflushed;
constexpr RecordClass old_record = RecordClass::old_record;
constexpr RecordClass new_record = RecordClass::new_record;
// The class of the record, as against torn above, which is the kind of the state; a torn state may
// hold a record of another class.
constexpr RecordClass torn_record = RecordClass::torn_by_request;
constexpr RecordClass mixed = RecordClass::mixed;

// A tear of {0, 2} over five sectors asks for 'n' in sectors 0 and 1 and 'o' in the rest, with '='
// fitting anywhere. So "n=ooo" is explained, "oonnn" fails at sector 0 and "nnnoo" at sector 2.
// Where a 0-byte record meets a missing text file, both problems are raised and "lost" wins
// because it is checked first. A good next boot does not clear an earlier problem: the 0-byte
// record that boots to the new one is still "torn-record".
constexpr std::array state_cases = {
    // Not booted: the disks alone.
    StateCase{"old_record_with_the_text_file_left", prefix, false, {}, "ooooo", true, false, "-", "-", false, false, old_record, "ok"},
    StateCase{"new_record_with_the_text_file_gone", prefix, false, {}, "nnnnn", false, false, "-", "-", false, false, new_record, "ok"},
    StateCase{"old_record_with_the_text_file_gone", prefix, false, {}, "ooooo", false, false, "-", "-", false, false, old_record, "lost"},
    StateCase{"first_sectors_written_by_its_tear", torn, true, {0, 2}, "nnooo", true, false, "-", "-", false, false, torn_record, "ok"},
    StateCase{"last_sectors_written_by_its_tear", torn, true, {3, 2}, "ooonn", true, false, "-", "-", false, false, torn_record, "ok"},
    StateCase{"a_sector_old_and_new_agree_on_inside_the_tear", torn, true, {0, 2}, "n=ooo", true, false, "-", "-", false, false, torn_record, "ok"},
    StateCase{"the_reverse_of_its_tear", torn, true, {0, 2}, "oonnn", true, false, "-", "-", false, false, mixed, "torn-record"},
    StateCase{"more_new_sectors_than_its_tear_wrote", torn, true, {0, 2}, "nnnoo", true, false, "-", "-", false, false, mixed, "torn-record"},
    StateCase{"a_0_byte_record_in_a_torn_state", torn, true, {0, 2}, "xxxxx", true, false, "-", "-", false, false, mixed, "torn-record"},
    StateCase{"no_record_file_in_a_torn_state", torn, true, {0, 2}, "-", true, false, "-", "-", false, false, mixed, "torn-record"},
    StateCase{"a_torn_record_in_a_state_without_a_torn_request", prefix, false, {}, "nnooo", true, false, "-", "-", false, false, mixed, "torn-record"},
    StateCase{"a_torn_record_in_a_cut_flash_program", torn, false, {}, "nnooo", true, false, "-", "-", false, false, mixed, "torn-record"},
    StateCase{"a_tear_explained_but_the_text_file_gone", torn, true, {0, 2}, "nnooo", false, false, "-", "-", false, false, torn_record, "lost"},
    StateCase{"a_0_byte_record_and_the_text_file_gone", torn, true, {0, 2}, "xxxxx", false, false, "-", "-", false, false, mixed, "lost"},
    // Booted: the disks and the boot after the crash.
    StateCase{"booted_to_the_new_record", torn, true, {0, 2}, "nnooo", true, true, "closed", "new", false, true, torn_record, "ok"},
    StateCase{"booted_and_left_to_apply_again", prefix, false, {}, "ooooo", true, true, "closed", "kept", true, false, old_record, "ok"},
    StateCase{"booted_a_0_byte_record_to_the_new_one", torn, true, {0, 2}, "xxxxx", true, true, "closed", "new", false, true, mixed, "torn-record"},
    StateCase{"the_next_boot_loses_the_settings", prefix, false, {}, "ooooo", true, true, "closed", "kept", false, true, old_record, "lost"},
    StateCase{"the_next_boot_tears_the_record_and_deletes_the_text", prefix, false, {}, "ooooo", true, true, "closed", "other", false, true, old_record, "lost"},
    StateCase{"the_next_boot_leaves_a_file_that_may_not_stay", prefix, false, {}, "ooooo", true, true, "closed", "new", false, false, old_record, "next-boot-wrong"},
    StateCase{"the_next_boot_leaves_the_text_file_beside_the_new_record", prefix, false, {}, "ooooo", true, true, "closed", "new", true, false, old_record, "next-boot-wrong"},
    StateCase{"the_next_boot_keeps_the_new_record_beside_a_text_file_it_cannot_apply", prefix, false, {}, "nnnnn", true, true, "closed", "new", true, false, new_record, "ok"},
    StateCase{"the_next_boot_keeps_the_new_record_and_the_text_file_appears", prefix, false, {}, "nnnnn", false, true, "closed", "new", true, false, new_record, "next-boot-wrong"},
    StateCase{"the_next_boot_does_not_end", prefix, false, {}, "ooooo", true, true, "timeout", "-", false, false, old_record, "next-boot-failed"},
    // The stick's cache lost some of its writes: the deletions may be lost,
    // the text file then applied again; never the record with the text file gone.
    StateCase{"the_stick_lost_the_deletions_beside_the_new_record", unflushed, false, {}, "nnnnn", true, false, "-", "-", false, false, new_record, "ok"},
    StateCase{"the_stick_lost_the_deletions_and_the_next_boot_applies_again", unflushed, false, {}, "nnnnn", true, true, "closed", "new", false, true, new_record, "ok"},
    StateCase{"the_stick_kept_the_deletions_but_home_not_the_record", unflushed, false, {}, "ooooo", false, false, "-", "-", false, false, old_record, "lost"},
};

DiskFindings findings_of(const StateCase& row)
{
    // The status keeps its default, checked, so every row goes through the full judging.
    DiskFindings findings;
    findings.record_map = row.map;
    findings.text_left = row.text_left;
    findings.booted = row.booted;
    findings.next_end = row.next_end;
    // Made a std::string so that the text is compared, not the pointers. "other" and "-" leave
    // both this flag and the next one false.
    findings.next_record_new = std::string(row.next_record) == "new";
    findings.next_record_kept = std::string(row.next_record) == "kept";
    findings.next_text_left = row.next_text_left;
    findings.next_stick_as_allowed = row.next_stick_as_allowed;
    return findings;
}

class StateVerdictTest : public testing::TestWithParam<StateCase> {};

TEST_P(StateVerdictTest, comes_from_its_kind_its_tear_and_its_disks)
{
    const StateCase& row = GetParam();
    const StateVerdict verdict = judge_state(row.kind, row.tears_record ? &row.tear : nullptr, findings_of(row));
    // Comparing names makes a failure print a word such as "mixed"; the std::string on one side
    // makes it a comparison of text.
    EXPECT_EQ(record_class_name(verdict.record), std::string(record_class_name(row.record)));
    EXPECT_EQ(verdict.verdict, row.verdict) << verdict.problems;
    // Problem text must be there exactly when the verdict is not "ok". An "unread" row would break
    // this, since that verdict carries no text; it has a test of its own below.
    EXPECT_EQ(verdict.problems.empty(), verdict.verdict == "ok") << verdict.problems;
}

INSTANTIATE_TEST_SUITE_P(VerdictTest, StateVerdictTest, testing::ValuesIn(state_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(VerdictTest, states_with_equal_disks_share_the_findings_and_each_is_judged_by_its_own_kind)
{
    // booted stays false, so only the record and the text file decide these verdicts.
    DiskFindings torn_disks;
    torn_disks.record_map = "nnooo";
    torn_disks.text_left = true;
    const std::vector<FindingsOf> findings = {{"f1", torn_disks}};
    // All but the last share the map "nnooo". The tear {0, 2} explains it; the prefix state has no
    // tear to explain it; {0, 3} asks for 'n' in sector 2, where the map has 'o'. No findings
    // carry "f9", so that state is judged as a harness failure.
    const std::vector<ListedState> states = {
        {0, StateKind::torn, 5, "f1", true, {0, 2}},
        {1, StateKind::prefix, 6, "f1", false, {}}, // the same bytes without a torn request
        {2, StateKind::torn, 5, "f1", true, {0, 3}}, // a tear that wrote one sector more
        {3, StateKind::prefix, 7, "f9", false, {}},  // disks never checked
    };
    std::vector<std::string> verdicts;
    for (const JudgedState& judged : judge_states(states, findings))
        verdicts.push_back(judged.verdict.verdict);
    // The verdicts come in the order of the states, one for each, including the state without
    // findings.
    EXPECT_EQ(verdicts, (std::vector<std::string>{"ok", "torn-record", "torn-record", "harness-failed"}));
}

TEST(VerdictTest, unread_disks_are_neither_good_nor_bad)
{
    // The defaults describe no record file and no text file, which would be "lost" if the status
    // were checked; the expected words show that the status is looked at first.
    DiskFindings unread;
    unread.status = DiskFindings::Status::unread;
    EXPECT_EQ(judge_state(StateKind::prefix, nullptr, unread).verdict, "unread");
    unread.status = DiskFindings::Status::harness_failed;
    EXPECT_EQ(judge_state(StateKind::prefix, nullptr, unread).verdict, "harness-failed");
}

} // namespace
