// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "recording_system.h"
#include "run_state.h"
#include "settings/record_fields.h"
#include "settings/record_file.h"
#include "settings_fixtures.h"
#include "start_up.h"

namespace {

// Checks how the settings record travels between its file and RunState, with last_count as the
// outcome of the latest load or save. The tests lay down files under a temporary root, call the
// real functions and compare whole contents, so one stray byte is enough to fail. The pattern used
// for the files repeats only after 256 bytes, so data shifted by a few bytes does not match.
std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

TEST(RecordFile, a_missing_file_gives_a_zero_record_without_a_message)
{
    RecordingSystem system;
    RunState state;
    // A non-zero start proves that the load itself clears the record.
    state.m_settings.bytes.fill(1);
    load_settings(state, system);
    EXPECT_EQ(state.last_count, 0);
    EXPECT_EQ(state.m_settings.bytes, PlayerSettings{}.bytes);
    EXPECT_EQ(system.output(), "");
}

TEST(RecordFile, loads_what_the_file_holds_and_zero_past_a_short_file)
{
    RecordingSystem system;
    system.put_file(DevicePath::settings_record, patterned(100));
    RunState state;
    load_settings(state, system);
    EXPECT_EQ(state.last_count, 100);
    // The message gives the size of the record, while last_count gives the 100 bytes read.
    EXPECT_EQ(system.output(), "Reading previous settings, size 3192...\n");
    EXPECT_EQ(std::string(state.m_settings.bytes.begin(), state.m_settings.bytes.begin() + 100), patterned(100));
    EXPECT_EQ(state.m_settings.bytes[100], 0);
}

TEST(RecordFile, a_longer_file_is_read_to_the_record_size_and_keeps_its_tail_on_save)
{
    RecordingSystem system;
    const std::string stored = patterned(SETTINGS_RECORD_SIZE + 50);
    system.put_file(DevicePath::settings_record, stored);
    RunState state;
    load_settings(state, system);
    // The file has 3242 bytes; the 50 past the record are never loaded, so the save must leave
    // them in place.
    EXPECT_EQ(state.last_count, 3192);
    write_text(state.m_settings, Field::DeviceName, "Hall");
    EXPECT_TRUE(save_settings(state, system));
    EXPECT_EQ(state.last_count, 3192);

    std::string expected = stored;
    // Only Hall and its terminator change; the other 13 bytes of the 18-byte field keep the
    // pattern. The length 5 is spelled out because a plain literal would end at the zero byte.
    expected.replace(3174, 5, std::string("Hall\0", 5));
    EXPECT_EQ(system.file(DevicePath::settings_record), expected);
}

TEST(RecordFile, a_save_without_a_stored_file_creates_nothing_and_reports_minus_one)
{
    RecordingSystem system;
    RunState state;
    load_settings(state, system);
    EXPECT_FALSE(save_settings(state, system));
    EXPECT_EQ(state.last_count, -1);
    EXPECT_FALSE(system.file(DevicePath::settings_record).has_value());
}

// Every byte is written to a device, which cannot be synced: the save
// failed, like one that could not open the file, whatever the write said.
TEST(RecordFile, a_save_whose_sync_fails_reports_minus_one)
{
    RecordingSystem system;
    ASSERT_EQ(symlink("/dev/null", system.path(DevicePath::settings_record)), 0);
    RunState state;
    write_code(state.m_settings, Field::RJ45Enable, 171);
    EXPECT_FALSE(save_settings(state, system));
    EXPECT_EQ(state.last_count, -1);
}

TEST(RecordFile, a_start_whose_save_fails_to_sync_ends_with_255_and_keeps_both_files)
{
    RecordingSystem system;
    ASSERT_EQ(symlink("/dev/null", system.path(DevicePath::settings_record)), 0);
    system.put_file(DevicePath::settings_text, "[NETWORK] RJ45 x");
    system.put_file(DevicePath::settings_message, "message");
    RunState state;
    // An exit status keeps the low eight bits, so a result of -1 counts as 255 as well.
    EXPECT_EQ(run_start_up(state, system) & 0xFF, 255);
    // The record went to /dev/null, so the text file is the only place that still holds the
    // setting.
    EXPECT_EQ(system.file(DevicePath::settings_text), "[NETWORK] RJ45 x");
    EXPECT_EQ(system.file(DevicePath::settings_message), "message");
}

TEST(RecordFile, a_save_rewrites_every_byte_as_loaded_apart_from_the_changed_field)
{
    RecordingSystem system;
    const std::string stored = patterned(SETTINGS_RECORD_SIZE);
    system.put_file(DevicePath::settings_record, stored);
    RunState state;
    load_settings(state, system);
    write_code(state.m_settings, Field::RJ45Enable, 171);
    save_settings(state, system);

    std::string expected = stored;
    // 171 is 0xAB, stored low byte first in four bytes, so the three zeros replace pattern bytes
    // too.
    expected.replace(2928, 4, std::string("\xAB\0\0\0", 4));
    EXPECT_EQ(system.file(DevicePath::settings_record), expected);
}

} // namespace
