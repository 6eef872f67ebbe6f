// SPDX-License-Identifier: Apache-2.0
// What a power cut during the record's save can find: the save reaches
// storage as one write (a second one would leave the record torn between
// the two, half new and half old), in place (a file truncated or replaced
// first can reach storage empty), and changes nothing else on storage (the
// text file goes only once the save is over). The power-cut suites' self-check
// builds break each rule on purpose; this suite, built with one of their
// switches on, fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "recording_system.h"
#include "run_state.h"
#include "settings/record_fields.h"
#include "settings/record_file.h"
#include "settings_fixtures.h"

namespace {

// Counted only around the save under test; this binary's other writes
// (the test framework's output) pass through uncounted.
bool counting_writes = false;
int counted_writes = 0;
int counted_truncates = 0;

} // namespace

extern "C" int ftruncate(int fd, off_t length)
{
    if (counting_writes)
        ++counted_truncates;
    return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

// The program's write() calls resolve to this one in this test binary.
extern "C" ssize_t write(int fd, const void* bytes, size_t length)
{
    if (counting_writes)
        ++counted_writes;
    return syscall(SYS_write, fd, bytes, length);
}

namespace {

TEST(RecordSave, reaches_storage_in_one_write_and_leaves_the_text_files_alone)
{
    RecordingSystem system;
    system.put_file(DevicePath::settings_record, record_file(PlayerSettings{}));
    system.put_file(DevicePath::settings_text, "[DeviceName]\nHall\n");
    system.put_file(DevicePath::settings_message, "message");
    RunState state;
    load_settings(state, system);
    write_text(state.m_settings, Field::DeviceName, "Hall");

    counted_writes = 0;
    counting_writes = true;
    save_settings(state, system);
    counting_writes = false;

    EXPECT_EQ(state.last_count, 3192);
    EXPECT_EQ(counted_writes, 1) << "the record was saved in more than one write";
    EXPECT_EQ(system.file(DevicePath::settings_record), record_file(state.m_settings));
    EXPECT_TRUE(system.file(DevicePath::settings_text).has_value()) << "the save deleted the text file";
    EXPECT_TRUE(system.file(DevicePath::settings_message).has_value());
}

TEST(RecordSave, rewrites_the_stored_file_in_place_without_truncating_or_replacing_it)
{
    RecordingSystem system;
    const std::string tail = "player application tail\n";
    system.put_file(DevicePath::settings_record, record_file(PlayerSettings{}) + tail);
    RunState state;
    load_settings(state, system);
    write_text(state.m_settings, Field::DeviceName, "Hall");
    struct stat before {};
    ASSERT_EQ(stat(system.path(DevicePath::settings_record), &before), 0);

    counted_truncates = 0;
    counting_writes = true;
    save_settings(state, system);
    counting_writes = false;

    struct stat after {};
    ASSERT_EQ(stat(system.path(DevicePath::settings_record), &after), 0);
    EXPECT_EQ(counted_truncates, 0) << "the save truncated the record before writing it";
    EXPECT_EQ(after.st_ino, before.st_ino) << "the save replaced the record by another file";
    EXPECT_EQ(system.file(DevicePath::settings_record), record_file(state.m_settings) + tail);
}

} // namespace
