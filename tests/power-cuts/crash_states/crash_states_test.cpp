// SPDX-License-Identifier: Apache-2.0
// The write log's reader and the crash states on a small handmade log: two
// drives (a cached one at sectors 0-99, a write-through one at 100-199),
// writes of one letter each, flushes, and a request to tear.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crash_states.h"

namespace {

constexpr std::uint32_t sector = 512;

struct HandEntry {
    std::uint64_t first;
    std::uint64_t sectors;
    std::uint64_t flags;
    char fill;
};

void store_le64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> make_log(const std::vector<HandEntry>& entries)
{
    std::vector<std::uint8_t> bytes(sector, 0);
    store_le64(bytes, 0, write_log_magic);
    store_le64(bytes, 8, write_log_version);
    store_le64(bytes, 16, entries.size());
    store_le64(bytes, 24, sector);
    for (const HandEntry& entry : entries) {
        const std::size_t at = bytes.size();
        bytes.resize(at + sector, 0);
        store_le64(bytes, at, entry.first);
        store_le64(bytes, at + 8, entry.sectors);
        store_le64(bytes, at + 16, entry.flags);
        if (entry.flags == 0)
            bytes.resize(bytes.size() + entry.sectors * sector, static_cast<std::uint8_t>(entry.fill));
    }
    return bytes;
}

const std::vector<HandEntry> hand_entries = {
    {10, 1, 0, 'A'},       // 0: cached drive
    {11, 2, 0, 'B'},       // 1: cached drive
    {0, 0, log_flush, 0},  // 2: makes 0 and 1 durable
    {100, 1, 0, 'C'},      // 3: write-through drive
    {0, 0, log_flush, 0},  // 4: 3's own flush, which leaves the cached drive alone
    {12, 4, 0, 'D'},       // 5: the request to tear
    {20, 1, 0, 'E'},       // 6
    {0, 0, log_flush, 0},  // 7
};

const std::vector<Drive> hand_drives = {{"home", 0, 100, true}, {"stick", 100, 100, false}};

std::string describe(const WriteLog& log, const CrashState& state)
{
    std::string text = state_kind_name(state.kind) + std::string("@") + std::to_string(state.instant) + ":";
    for (const AppliedWrite& write : state.writes) {
        text += " " + std::to_string(write.entry);
        if (write.from != 0 || write.count != log.entries[write.entry].sectors)
            text += "[" + std::to_string(write.from) + "+" + std::to_string(write.count) + "]";
    }
    return text;
}

TEST(WriteLogTest, reads_writes_flushes_and_where_each_write_keeps_its_data)
{
    const std::vector<std::uint8_t> bytes = make_log(hand_entries);
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error)) << error;
    ASSERT_EQ(log.entries.size(), hand_entries.size());
    EXPECT_EQ(log.sector_size, sector);
    EXPECT_TRUE(is_write(log.entries[1]));
    EXPECT_TRUE(is_flush(log.entries[2]));
    EXPECT_EQ(log.entries[1].sector, 11u);
    EXPECT_EQ(log.entries[1].sectors, 2u);
    EXPECT_EQ(bytes[log.entries[1].data], 'B');
    EXPECT_EQ(bytes[log.entries[3].data], 'C');
    EXPECT_EQ(log.entries[5].data + 4 * sector, log.entries[6].data - sector);
    // Logs of two runs are compared entry by entry through these hashes.
    EXPECT_NE(entry_bytes_hash(log, bytes, 0), entry_bytes_hash(log, bytes, 1));
    EXPECT_EQ(entry_bytes_hash(log, bytes, 2), entry_bytes_hash(log, bytes, 4)); // two flushes carry nothing
    std::vector<std::uint8_t> changed = bytes;
    changed[log.entries[5].data + 3 * sector + 7] ^= 1; // one bit of the last sector
    EXPECT_NE(entry_bytes_hash(log, changed, 5), entry_bytes_hash(log, bytes, 5));
}

TEST(WriteLogTest, refuses_a_foreign_file_and_a_log_cut_short)
{
    std::vector<std::uint8_t> bytes = make_log(hand_entries);
    WriteLog log;
    std::string error;
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 100);
    EXPECT_FALSE(read_write_log(cut, log, error));
    EXPECT_NE(error.find("entry 7"), std::string::npos) << error;
    bytes[0] ^= 1;
    EXPECT_FALSE(read_write_log(bytes, log, error));
    EXPECT_NE(error.find("not a write log"), std::string::npos) << error;
}

// One entry that claims more than its log holds or can address, in a log
// of 1.5 KB: the super block, the entry's header and one sector of data.
struct HostileEntry {
    const char* name;
    std::uint64_t first;
    std::uint64_t sectors;
    std::uint64_t flags;
    std::uint64_t data_length; // a mark's text
    const char* error;
};

void PrintTo(const HostileEntry& row, std::ostream* out)
{
    *out << row.name;
}

constexpr std::uint64_t all_ones = ~std::uint64_t{0};

constexpr std::array hostile_entries = {
    // 2^55 sectors of 512 bytes are 2^64 bytes, which a 64-bit product
    // wraps to 0: the entry carried nothing and was accepted, and its
    // torn states were counted one sector at a time.
    HostileEntry{"write_whose_size_wraps_to_nothing", 0, std::uint64_t{1} << 55, 0, 0, "holds more data than the log"},
    HostileEntry{"write_of_more_sectors_than_the_log_holds", 0, 2, 0, 0, "holds more data than the log"},
    HostileEntry{"mark_whose_text_wraps_when_rounded_up", 0, 0, log_mark, all_ones, "holds more data than the log"},
    HostileEntry{"write_past_the_end_of_any_disk", std::uint64_t{1} << 55, 1, 0, 0, "lies past the end of any disk"},
    HostileEntry{"discard_whose_end_wraps", all_ones, 2, log_discard, 0, "lies past the end of any disk"},
};

class HostileLogTest : public testing::TestWithParam<HostileEntry> {};

TEST_P(HostileLogTest, is_refused_with_the_entry_named)
{
    const HostileEntry& row = GetParam();
    std::vector<std::uint8_t> bytes(3 * sector, 0);
    store_le64(bytes, 0, write_log_magic);
    store_le64(bytes, 8, write_log_version);
    store_le64(bytes, 16, 1);
    store_le64(bytes, 24, sector);
    store_le64(bytes, sector, row.first);
    store_le64(bytes, sector + 8, row.sectors);
    store_le64(bytes, sector + 16, row.flags);
    store_le64(bytes, sector + 24, row.data_length);
    WriteLog log;
    std::string error;
    EXPECT_FALSE(read_write_log(bytes, log, error));
    EXPECT_EQ(error, std::string("entry 0 ") + row.error);
}

INSTANTIATE_TEST_SUITE_P(WriteLogTest, HostileLogTest, testing::ValuesIn(hostile_entries),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CrashStatesTest, every_flush_prefix_each_pending_write_lost_or_alone_and_the_torn_request)
{
    const std::vector<std::uint8_t> bytes = make_log(hand_entries);
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error));
    const std::vector<std::size_t> torn = {5};
    std::vector<std::string> seen;
    for (const CrashState& state : crash_states(log, hand_drives, torn))
        seen.push_back(describe(log, state));
    const std::vector<std::string> expected = {
        "prefix@0:",
        "prefix@1: 0",
        "prefix@2: 0 1",
        "drop@2: 1", // the cache wrote 1 back, not 0
        "prefix@4: 0 1 3",
        "torn@5: 0 1 3 5[0+1]",
        "torn@5: 0 1 3 5[3+1]",
        "torn@5: 0 1 3 5[0+2]",
        "torn@5: 0 1 3 5[2+2]",
        "torn@5: 0 1 3 5[0+3]",
        "torn@5: 0 1 3 5[1+3]",
        "prefix@6: 0 1 3 5",
        "prefix@7: 0 1 3 5 6",
        "drop@7: 0 1 3 6",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(hidden_flush_risks(log, hand_drives), 0u);
}

TEST(CrashStatesTest, a_write_through_flush_while_the_cache_holds_writes_is_counted_as_a_risk)
{
    const std::vector<std::uint8_t> bytes =
        make_log({{10, 1, 0, 'A'}, {100, 1, 0, 'C'}, {0, 0, log_flush, 0}, {101, 1, 0, 'F'}, {0, 0, log_flush, 0}});
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error));
    EXPECT_EQ(hidden_flush_risks(log, hand_drives), 2u);
    // The flushes were the stick's: the cached write stays pending after them.
    const std::vector<CrashState> states = crash_states(log, hand_drives, {});
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(describe(log, states.back()), "drop@4: 1 3");
}

TEST(CrashStatesTest, a_flash_write_is_also_cut_after_its_first_sectors_and_a_long_one_in_the_middle)
{
    const std::vector<Drive> drives = {{"flash", 0, 100, false, true}, {"stick", 100, 100, false}};
    const std::vector<std::uint8_t> bytes =
        make_log({{10, 3, 0, 'P'}, {0, 0, log_flush, 0}, {100, 2, 0, 'S'}, {0, 0, log_flush, 0}, {32, 20, 0, 'E'}});
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error));
    std::vector<std::string> seen;
    for (const CrashState& state : crash_states(log, drives, {}))
        seen.push_back(describe(log, state));
    const std::vector<std::string> expected = {
        "prefix@0:",
        "cut@0: 0[0+1]",
        "cut@0: 0[0+2]",
        "prefix@1: 0",
        "prefix@3: 0 2",     // the stick's write is never cut: only the flash's
        "cut@4: 0 2 4[0+10]",
        "prefix@5: 0 2 4",
    };
    EXPECT_EQ(seen, expected);
}

TEST(CrashStatesTest, finds_the_record_write_and_lays_a_state_over_the_disks)
{
    const std::vector<std::uint8_t> bytes = make_log(hand_entries);
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error));
    const std::vector<std::uint8_t> record(2 * sector, 'D');
    EXPECT_EQ(writes_holding(log, bytes, record), (std::vector<HeldContent>{{5, 0}}));

    const std::vector<std::uint8_t> before(200 * sector, '.');
    std::vector<std::uint8_t> image = before;
    const CrashState torn_first_two{StateKind::torn, 5, 5, "first 2", {{1, 0, 2}, {5, 0, 2}}};
    apply_state(log, bytes, torn_first_two, image);
    EXPECT_EQ(image[11 * sector], 'B');
    EXPECT_EQ(image[13 * sector + 511], 'D');
    EXPECT_EQ(image[14 * sector], '.');

    // A write of what the disk already held leaves the disks as they were.
    const std::vector<std::uint8_t> blank(200 * sector, 'A');
    const CrashState nothing{StateKind::prefix, 0, 0, "", {}};
    const CrashState same_bytes{StateKind::prefix, 1, 0, "", {{0, 0, 1}}};
    EXPECT_EQ(state_fingerprint(log, bytes, same_bytes, blank), state_fingerprint(log, bytes, nothing, blank));
    EXPECT_NE(state_fingerprint(log, bytes, torn_first_two, before), state_fingerprint(log, bytes, nothing, before));
}

} // namespace

namespace {

// Four writes pending on the cached drive, then a flush; a long write of
// the stick; a flash program.
std::vector<std::uint8_t> wide_log()
{
    return make_log({{10, 1, 0, 'A'},
                     {11, 1, 0, 'B'},
                     {12, 1, 0, 'C'},
                     {13, 3, 0, 'D'},
                     {0, 0, log_flush, 0},
                     {100, 20, 0, 'S'},
                     {0, 0, log_flush, 0}});
}

void read_wide_log(WriteLog& log)
{
    std::string error;
    ASSERT_TRUE(read_write_log(wide_log(), log, error)) << error;
}

std::vector<std::string> described(const WriteLog& log, const std::vector<CrashState>& states, StateKind kind)
{
    std::vector<std::string> seen;
    for (const CrashState& state : states)
        if (state.kind == kind)
            seen.push_back(describe(log, state));
    return seen;
}

} // namespace

TEST(WideBoundTest, takes_every_subset_of_the_pending_writes_once)
{
    WriteLog log;
    ASSERT_NO_FATAL_FAILURE(read_wide_log(log));
    WideBound wide;
    wide.on = true;
    const std::vector<CrashState> states = crash_states(log, hand_drives, {}, wide);
    // Equal sets of writes count once, whatever the instant that makes them.
    std::set<std::vector<AppliedWrite>> distinct;
    std::set<std::vector<std::size_t>> of_the_four;
    for (const CrashState& state : states) {
        distinct.insert(state.writes);
        std::vector<std::size_t> entries;
        for (const AppliedWrite& write : state.writes)
            if (write.entry <= 3 && write.count == log.entries[write.entry].sectors)
                entries.push_back(write.entry);
        if (entries.size() == state.writes.size())
            of_the_four.insert(entries);
    }
    EXPECT_EQ(distinct.size(), states.size());
    EXPECT_EQ(of_the_four.size(), 16u); // 2^4: all, one lost, one alone and the 7 others
    EXPECT_EQ(sampled_instants(log, hand_drives, wide), 0u);
}

TEST(WideBoundTest, samples_the_subsets_of_too_many_pending_writes_with_its_seed)
{
    WriteLog log;
    ASSERT_NO_FATAL_FAILURE(read_wide_log(log));
    WideBound wide;
    wide.on = true;
    wide.every_subset_up_to = 2;
    wide.sampled_subsets = 6;
    const std::vector<CrashState> first = crash_states(log, hand_drives, {}, wide);
    const std::vector<CrashState> again = crash_states(log, hand_drives, {}, wide);
    EXPECT_EQ(described(log, first, StateKind::subset), described(log, again, StateKind::subset));
    EXPECT_FALSE(described(log, first, StateKind::subset).empty());
    // Instants 3 and 4 hold three and four pending writes.
    EXPECT_EQ(sampled_instants(log, hand_drives, wide), 2u);
    std::size_t at_flush = 0;
    for (const CrashState& state : first)
        at_flush += state.instant == 4 ? 1 : 0;
    EXPECT_LE(at_flush, 1u + 4 + 4 + 6);
}

TEST(WideBoundTest, tears_every_multi_sector_request_and_a_long_one_at_its_ends_and_middle)
{
    WriteLog log;
    ASSERT_NO_FATAL_FAILURE(read_wide_log(log));
    WideBound wide;
    wide.on = true;
    const std::vector<std::string> expected = {
        "torn@3: 0 1 2 3[0+1]", "torn@3: 0 1 2 3[2+1]", "torn@3: 0 1 2 3[0+2]", "torn@3: 0 1 2 3[1+2]",
        "torn@5: 0 1 2 3 5[0+1]", "torn@5: 0 1 2 3 5[19+1]", "torn@5: 0 1 2 3 5[0+10]", "torn@5: 0 1 2 3 5[10+10]",
        "torn@5: 0 1 2 3 5[0+19]", "torn@5: 0 1 2 3 5[1+19]",
    };
    EXPECT_EQ(described(log, crash_states(log, hand_drives, {}, wide), StateKind::torn), expected);
    EXPECT_TRUE(described(log, crash_states(log, hand_drives, {}), StateKind::torn).empty());
}

TEST(WideBoundTest, a_cut_flash_program_may_leave_the_sector_it_was_programming_unreadable)
{
    const std::vector<Drive> drives = {{"flash", 0, 100, false, true}, {"stick", 100, 100, false}};
    const std::vector<std::uint8_t> bytes = make_log({{10, 2, 0, 'P'}, {0, 0, log_flush, 0}});
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error));
    WideBound wide;
    wide.on = true;
    const std::vector<CrashState> states = crash_states(log, drives, {}, wide);
    EXPECT_EQ(described(log, states, StateKind::cut), std::vector<std::string>{"cut@0: 0[0+1]"});
    const std::vector<std::string> unreadable = described(log, states, StateKind::unreadable);
    ASSERT_EQ(unreadable.size(), 2u);
    const std::vector<std::uint8_t> before(200 * sector, '.');
    std::vector<std::uint8_t> ones_left = before;
    std::vector<std::uint8_t> garbage_left = before;
    for (const CrashState& state : states) {
        if (state.kind != StateKind::unreadable)
            continue;
        apply_state(log, bytes, state, state.detail.ends_with("ones") ? ones_left : garbage_left);
        EXPECT_NE(state_fingerprint(log, bytes, state, before), state_fingerprint(log, bytes, states[1], before));
    }
    EXPECT_EQ(ones_left[10 * sector], 'P');
    EXPECT_EQ(ones_left[11 * sector], 0xff);
    EXPECT_EQ(ones_left[12 * sector - 1], 0xff);
    EXPECT_EQ(garbage_left[10 * sector], 'P');
    EXPECT_NE(std::vector<std::uint8_t>(garbage_left.begin() + 11 * sector, garbage_left.begin() + 12 * sector),
              std::vector<std::uint8_t>(ones_left.begin() + 11 * sector, ones_left.begin() + 12 * sector));
    EXPECT_EQ(garbage_left[12 * sector], '.');
}

namespace {

// A stick mounted with the defaults: write-through to the emulator, which
// follows each of its writes with a flush of its own, but its cache may
// lose any write until the run's end.
const std::vector<Drive> unflushed_stick = {{"home", 0, 100, true}, {"stick", 100, 100, false, false, true}};

// Three stick writes, the last of three sectors, around a /home write and
// /home's flush.
std::vector<std::uint8_t> stick_log()
{
    return make_log({{100, 1, 0, 'S'},       // 0: stick
                     {0, 0, log_flush, 0},   // 1: 0's own
                     {10, 1, 0, 'A'},        // 2: home
                     {0, 0, log_flush, 0},   // 3: home's, which leaves the stick's cache alone
                     {101, 1, 0, 'T'},       // 4: stick
                     {0, 0, log_flush, 0},   // 5
                     {102, 3, 0, 'U'},       // 6: stick, three sectors
                     {0, 0, log_flush, 0}}); // 7
}

} // namespace

TEST(UnflushedStickTest, any_subset_of_its_writes_is_lost_after_any_flush_with_homes_writes_kept)
{
    const std::vector<std::uint8_t> bytes = stick_log();
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error)) << error;
    WideBound wide;
    wide.on = true;
    const std::vector<CrashState> states = crash_states(log, unflushed_stick, {}, wide);
    // Only the subsets no earlier state has: 0 stays lost after /home's
    // flush, and /home's write is kept beside every subset.
    const std::vector<std::string> expected = {
        "unflushed@3: 2", "unflushed@5: 2 4", "unflushed@7: 2 6", "unflushed@7: 0 2 6", "unflushed@7: 2 4 6",
    };
    EXPECT_EQ(described(log, states, StateKind::unflushed), expected);
    // With /home's write kept, all 2^3 subsets of the stick's writes, each once.
    std::set<std::vector<std::size_t>> subsets;
    std::size_t with_home = 0;
    for (const CrashState& state : states) {
        if (state.instant < 3 || std::none_of(state.writes.begin(), state.writes.end(),
                                              [](const AppliedWrite& write) { return write.entry == 2; }))
            continue;
        std::vector<std::size_t> stick;
        bool whole = true;
        for (const AppliedWrite& write : state.writes) {
            whole = whole && write.count == log.entries[write.entry].sectors;
            if (write.entry != 2)
                stick.push_back(write.entry);
        }
        if (!whole)
            continue;
        subsets.insert(stick);
        ++with_home;
    }
    EXPECT_EQ(subsets.size(), 8u);
    EXPECT_EQ(with_home, 8u);
    // Its three-sector write torn as any other request, all before it kept.
    const std::vector<std::string> torn = {"torn@6: 0 2 4 6[0+1]", "torn@6: 0 2 4 6[2+1]", "torn@6: 0 2 4 6[0+2]",
                                           "torn@6: 0 2 4 6[1+2]"};
    EXPECT_EQ(described(log, states, StateKind::torn), torn);
    EXPECT_EQ(sampled_instants(log, unflushed_stick, wide), 0u);
}

TEST(UnflushedStickTest, the_narrow_bound_and_a_write_through_stick_keep_every_stick_write)
{
    const std::vector<std::uint8_t> bytes = stick_log();
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error)) << error;
    std::vector<std::string> narrow;
    std::vector<std::string> through;
    for (const CrashState& state : crash_states(log, unflushed_stick, {}))
        narrow.push_back(describe(log, state));
    for (const CrashState& state : crash_states(log, hand_drives, {}))
        through.push_back(describe(log, state));
    EXPECT_EQ(narrow, through);
    WideBound wide;
    wide.on = true;
    EXPECT_TRUE(described(log, crash_states(log, hand_drives, {}, wide), StateKind::unflushed).empty());
}

TEST(UnflushedStickTest, takes_every_subset_of_up_to_twelve_writes_and_a_seeded_sample_beyond)
{
    // Thirteen one-sector stick writes, each followed by its own flush.
    std::vector<HandEntry> entries;
    for (std::uint64_t i = 0; i < 13; ++i) {
        entries.push_back({100 + i, 1, 0, static_cast<char>('a' + i)});
        entries.push_back({0, 0, log_flush, 0});
    }
    const std::vector<std::uint8_t> bytes = make_log(entries);
    WriteLog log;
    std::string error;
    ASSERT_TRUE(read_write_log(bytes, log, error)) << error;
    const auto stick_subsets = [&](std::uint64_t seed) {
        WideBound wide;
        wide.on = true;
        wide.seed = seed;
        std::set<std::vector<AppliedWrite>> of_twelve;
        std::set<std::vector<AppliedWrite>> with_the_last;
        for (const CrashState& state : crash_states(log, unflushed_stick, {}, wide)) {
            const bool last_kept = !state.writes.empty() && state.writes.back().entry == 24;
            (last_kept ? with_the_last : of_twelve).insert(state.writes);
        }
        return std::pair{of_twelve, with_the_last};
    };
    const auto [of_twelve, sampled] = stick_subsets(1);
    EXPECT_EQ(of_twelve.size(), 4096u); // every subset of the first twelve
    // Thirteen pending at the two instants after the last write: 4096 of
    // the 8192 subsets drawn at each, about half of them new (with it).
    std::printf("seed 1: %zu distinct subsets keep the thirteenth write, of 4096 possible\n", sampled.size());
    EXPECT_GT(sampled.size(), 2000u);
    EXPECT_LT(sampled.size(), 4096u);
    EXPECT_EQ(stick_subsets(1).second, sampled);
    EXPECT_NE(stick_subsets(2).second, sampled);
    WideBound wide;
    wide.on = true;
    EXPECT_EQ(sampled_instants(log, unflushed_stick, wide), 2u);
}
