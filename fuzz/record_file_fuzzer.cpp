// SPDX-License-Identifier: Apache-2.0
// The settings side of a start: the stored record is loaded, the settings
// text file applied, and the record saved when it changed. The input is a
// two-byte header, the stored file and the settings text file:
//   header bits 0-12: length of the stored file (cut to what the input holds)
//   header bit 14:    there is no settings text file
//   header bit 15:    there is no stored file
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "device_files.h"
#include "fuzz_check.h"
#include "import_model.h"
#include "run_state.h"
#include "settings/record_file.h"
#include "settings/text_import.h"

namespace {

constexpr const char* load_line = "Reading previous settings, size 3192...\n";

struct Input {
    bool has_record;
    bool has_text;
    std::string_view stored;
    std::string_view text;
};

Input split(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return {false, false, {}, {}};
    const auto header = static_cast<unsigned>(data[0] | data[1] << 8);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t length = std::min<std::size_t>(header & 0x1FFF, rest.size());
    return {!(header & 0x8000), !(header & 0x4000), rest.substr(0, length), rest.substr(length)};
}

// What a load must give: the file's first 3192 bytes, zeros after a short one.
PlayerSettings loaded_record(const Input& input)
{
    PlayerSettings record{};
    if (input.has_record)
        std::memcpy(record.bytes.data(), input.stored.data(), std::min(input.stored.size(), SETTINGS_RECORD_SIZE));
    return record;
}

void check_stored_file(const Input& input, bool changed, const PlayerSettings& saved, int last_count, RecordingSystem& system)
{
    static std::string file;
    const bool exists = read_device_file(system, DevicePath::settings_record, file);
    if (!input.has_record) {
        FUZZ_CHECK(!exists, "a save never creates the stored file");
        FUZZ_CHECK(last_count == (changed ? -1 : 0), "a save without a stored file ends in -1");
        return;
    }
    FUZZ_CHECK(exists, "the stored file is never removed");
    FUZZ_CHECK(file.size() >= input.stored.size(), "the stored file is never truncated");
    if (!changed) {
        FUZZ_CHECK(file == input.stored, "a run that changes nothing leaves the stored file untouched");
        FUZZ_CHECK(last_count == static_cast<int>(std::min(input.stored.size(), SETTINGS_RECORD_SIZE)),
                   "the count is the bytes the load read");
        return;
    }
    const std::string_view record(reinterpret_cast<const char*>(saved.bytes.data()), SETTINGS_RECORD_SIZE);
    const std::string_view tail = input.stored.substr(std::min(input.stored.size(), SETTINGS_RECORD_SIZE));
    const std::string_view written = file;
    FUZZ_CHECK(written.size() == record.size() + tail.size() && written.starts_with(record) && written.ends_with(tail),
               "a save writes the whole record over the file's start and keeps its tail");
    FUZZ_CHECK(last_count == static_cast<int>(SETTINGS_RECORD_SIZE), "the count of a save is 3192");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static RecordingSystem system;
    // The three files the settings side reads or writes are each set from
    // the input, and it makes no other.
    system.forget_events_and_console();
    const Input input = split(data, size);
    if (input.has_record)
        put_device_file(system, DevicePath::settings_record, input.stored);
    else
        remove_device_file(system, DevicePath::settings_record);
    if (input.has_text)
        put_device_file(system, DevicePath::settings_text, input.text);
    else
        remove_device_file(system, DevicePath::settings_text);
    // The message file is put back only when the last import took it away:
    // the last input's checks saw it there otherwise, and nothing reads it.
    static bool message_left = false;
    if (!message_left)
        put_device_file(system, DevicePath::settings_message, "note");
    message_left = false;

    RunState state;
    state.m_settings.bytes.fill(0xA5); // the load must clear what was there
    load_settings(state, system);
    const PlayerSettings loaded = loaded_record(input);
    FUZZ_CHECK(state.m_settings.bytes == loaded.bytes, "the load reads the file's first 3192 bytes, zeros after");
    FUZZ_CHECK(state.last_count ==
                   (input.has_record ? static_cast<int>(std::min(input.stored.size(), SETTINGS_RECORD_SIZE)) : 0),
               "the count of a load is the bytes read, 0 without a file");
    // The console's size only: the import's own output follows the load's.
    const std::size_t load_output_size = system.output_view().size();
    FUZZ_CHECK(system.output_view() == (input.has_record ? load_line : ""),
               "the load prints its one line only with a file");

    import_settings_text(state, system);
    const auto entries = model_entries(input.has_text ? input.text : std::string_view());
    const PlayerSettings expected = input.has_text ? model_import(loaded, entries) : loaded;
    FUZZ_CHECK(state.m_settings.bytes == expected.bytes, "the import stores what the settings text file says");
    const bool changed = expected.bytes != loaded.bytes;
    check_stored_file(input, changed, expected, state.last_count, system);

    const std::string_view trace = system.output_view().substr(load_output_size);
    // Without a stored file a needed save cannot be made: both text files
    // stay for the next start, and nothing is waited for.
    const bool save_failed = changed && !input.has_record;
    if (input.has_text && save_failed) {
        check_trace(trace, entries);
        FUZZ_CHECK(device_file_exists(system, DevicePath::settings_text), "a failed save keeps the settings text file");
        FUZZ_CHECK(device_file_exists(system, DevicePath::settings_message), "a failed save keeps the message file");
        FUZZ_CHECK(system.events().empty(), "a failed save waits for nothing");
        message_left = true;
    } else if (input.has_text) {
        check_trace(trace, entries);
        FUZZ_CHECK(!device_file_exists(system, DevicePath::settings_text), "the settings text file is consumed");
        FUZZ_CHECK(!device_file_exists(system, DevicePath::settings_message), "the message file goes with it");
        FUZZ_CHECK(system.events().size() == 1 && system.events()[0] == "wait: 2",
                   "the import only waits 2 seconds between the deletions");
    } else {
        FUZZ_CHECK(trace.empty() && system.events().empty(), "without a settings text file the import does nothing");
        FUZZ_CHECK(device_file_exists(system, DevicePath::settings_message), "the message file stays without a text file");
        message_left = true;
    }
    return 0;
}
