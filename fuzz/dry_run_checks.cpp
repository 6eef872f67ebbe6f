// SPDX-License-Identifier: Apache-2.0
#include "dry_run_checks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <string>

#include "device_files.h"
#include "fuzz_check.h"
#include "memory_output.h"
#include "run_state.h"
#include "settings_core/dry_run.h"
#include "settings/record_file.h"
#include "settings/text_import.h"

namespace {

std::size_t index_of(DevicePath path)
{
    return static_cast<std::size_t>(path);
}

// What the dry run says the start does with the device's files.
struct FileSteps {
    bool saves_record = false;
    std::array<bool, device_paths.size()> deletes{};
};

FileSteps file_steps_of(const NextStart& start)
{
    FileSteps steps;
    for (std::size_t i = 0; i < start.steps.count; ++i) {
        const StartStep& step = start.steps.steps[i];
        if (step.kind != StepKind::file)
            continue;
        const FileUse use = file_use(step.path);
        steps.deletes[index_of(step.path)] |= use == FileUse::remove;
        steps.saves_record |= step.path == DevicePath::settings_record && use == FileUse::write;
    }
    return steps;
}

// The player's import of the file over a stored record holding `record`:
// the stand-in's folder holds the record, the settings file and the message
// file, and the record's time is set far back so that a save shows.
struct PlayerImport {
    RunState state;
    bool saved = false;
    bool text_deleted = false;
    bool message_deleted = false;
    std::string stored;
};

std::string_view bytes_of(const PlayerSettings& record)
{
    return {reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()};
}

void run_player_import(const PlayerSettings& record, std::string_view text, PlayerImport& result)
{
    static RecordingSystem system;
    // The message file is put back only when the last import took it.
    static bool message_there = false;
    system.forget_events_and_console();
    put_device_file(system, DevicePath::settings_record, bytes_of(record));
    put_device_file(system, DevicePath::settings_text, text);
    if (!message_there)
        put_device_file(system, DevicePath::settings_message, "note");
    // A time no save leaves on the record (a write sets the present one), so
    // that a changed time shows the import saved it.
    constexpr timespec before_any_save{.tv_sec = 1, .tv_nsec = 0};
    const timespec record_times[2] = {before_any_save, before_any_save};
    FUZZ_CHECK(utimensat(AT_FDCWD, system.path(DevicePath::settings_record), record_times, 0) == 0,
               "the stored record's time can be set");

    load_settings(result.state, system);
    import_settings_text(result.state, system);

    struct stat info {};
    FUZZ_CHECK(stat(system.path(DevicePath::settings_record), &info) == 0, "the import keeps the stored record");
    result.saved = info.st_mtim.tv_sec != before_any_save.tv_sec;
    result.text_deleted = !device_file_exists(system, DevicePath::settings_text);
    result.message_deleted = !device_file_exists(system, DevicePath::settings_message);
    message_there = !result.message_deleted;
    if (result.saved)
        read_device_file(system, DevicePath::settings_record, result.stored);
}

} // namespace

void check_dry_run(const PlayerSettings& record, std::string_view text)
{
    NextStartInput input;
    input.record = record;
    input.text = memory_file(text);
    NextStart start;
    FUZZ_CHECK(dry_run_next_start(input, start), "the dry run can be made in memory");
    const FileSteps promised = file_steps_of(start);

    PlayerImport player;
    run_player_import(record, text, player);
    FUZZ_CHECK(start.settings.bytes == player.state.m_settings.bytes,
               "the dry run imports the file as the player does");

    const std::size_t text_file = index_of(DevicePath::settings_text);
    const std::size_t message_file = index_of(DevicePath::settings_message);
    FUZZ_CHECK(!promised.deletes[text_file] || player.text_deleted,
               "the dry run never promises a deletion of the settings file that the player would not make");
    FUZZ_CHECK(!promised.deletes[message_file] || player.message_deleted,
               "the dry run never promises a deletion of the message file that the player would not make");
    FUZZ_CHECK(promised.deletes[text_file] == player.text_deleted &&
                   promised.deletes[message_file] == player.message_deleted,
               "the dry run lists every deletion the player makes");
    for (std::size_t path = 0; path < device_paths.size(); ++path)
        FUZZ_CHECK(!promised.deletes[path] || path == text_file || path == message_file,
                   "the dry run deletes nothing but the stick's two files");
    FUZZ_CHECK(promised.saves_record == player.saved,
               "the dry run lists a save of the record exactly when the player saves it");
    FUZZ_CHECK(!player.saved || player.stored == bytes_of(start.settings),
               "the record the player saves is the one the dry run imported");
}
