// SPDX-License-Identifier: Apache-2.0
// What a power cut during the import would find on storage. The import's
// only pause is the 2-s wait between the two deletions, the widest window
// for a cut; whenever the text file is already gone there, the stored
// record must already hold what the file carried, or the technician's
// settings are lost for good. The emulated board's power-cut campaign
// (tools/power-cuts) checks the same on real file systems.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "recording_system.h"
#include "run_state.h"
#include "settings/record_file.h"
#include "settings/text_import.h"
#include "settings_fixtures.h"

namespace {

struct StorageAtWait {
    std::string record;
    bool text_present;
    bool message_present;
};

// The recording stand-in, noting what storage holds at every wait.
class WaitWatchingSystem final : public System {
public:
    explicit WaitWatchingSystem(RecordingSystem& inner) : inner_(inner) {}

    void run_shell(const char* command_line) override { inner_.run_shell(command_line); }
    void run_program(const char* tool, std::span<const char* const> arguments) override
    {
        inner_.run_program(tool, arguments);
    }
    void wait_seconds(unsigned seconds) override
    {
        seen.push_back({inner_.file(DevicePath::settings_record).value_or("(none)"),
                        inner_.file(DevicePath::settings_text).has_value(),
                        inner_.file(DevicePath::settings_message).has_value()});
        inner_.wait_seconds(seconds);
    }
    const char* path(DevicePath which) const override { return inner_.path(which); }
    std::FILE* console() override { return inner_.console(); }

    std::vector<StorageAtWait> seen;

private:
    RecordingSystem& inner_;
};

struct SaveOrderCase {
    const char* name;
    PlayerSettings stored;
    std::vector<TextEntry> entries;
};

std::vector<TextEntry> only_log_del(const char* value)
{
    std::vector<TextEntry> entries(import_entry_count, TextEntry{"[None]", "-", "-"});
    entries[53] = {"[Log_Del]", value, "days"};
    return entries;
}

const SaveOrderCase save_order_cases[] = {
    {"a_file_that_changes_every_field", PlayerSettings{}, full_entries()},
    {"a_file_that_changes_one_address", PlayerSettings{}, full_entries_with({{"[Gateway]", "203.0.113.1"}})},
    {"a_file_whose_only_change_is_log_del", make_record({{Field::Log_Del, 7}}), only_log_del("9")},
};

void PrintTo(const SaveOrderCase& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class SaveOrderTest : public testing::TestWithParam<SaveOrderCase> {};

TEST_P(SaveOrderTest, once_the_text_file_is_gone_the_record_already_holds_its_values)
{
    RecordingSystem recording;
    WaitWatchingSystem system(recording);
    RunState state;
    recording.put_file(DevicePath::settings_record, record_file(GetParam().stored));
    recording.put_file(DevicePath::settings_text, settings_text(GetParam().entries));
    recording.put_file(DevicePath::settings_message, "message");
    load_settings(state, system);

    import_settings_text(state, system);

    ASSERT_NE(state.m_settings.bytes, GetParam().stored.bytes) << "the case must change the record";
    ASSERT_EQ(system.seen.size(), 1u);
    const StorageAtWait& at_wait = system.seen.front();
    EXPECT_FALSE(at_wait.text_present);
    EXPECT_TRUE(at_wait.message_present);
    EXPECT_EQ(at_wait.record, record_file(state.m_settings)) << "the record was not saved before the text file went";
    EXPECT_EQ(recording.file(DevicePath::settings_record).value_or("(none)"), record_file(state.m_settings));
}

INSTANTIATE_TEST_SUITE_P(TextFiles, SaveOrderTest, testing::ValuesIn(save_order_cases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
