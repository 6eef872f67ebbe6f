// SPDX-License-Identifier: Apache-2.0
#include "settings_core/dry_run.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "run_state.h"
#include "settings/record_fields.h"
#include "settings/text_import.h"
#include "settings_core/bytes_in_memory.h"
#include "settings_core/check_report.h"
#include "settings_core/replay.h"

namespace {

struct MemoryFiles {
    PathInMemory record;
    PathInMemory resolver;
};

// Each device file has one use in the phases the dry run runs: the record
// is only saved there, the two text files only deleted.
constexpr std::array<FileUse, device_paths.size()> file_uses = {
    FileUse::write,    // settings_record
    FileUse::remove,   // settings_text
    FileUse::remove,   // settings_message
    FileUse::read,     // hardware_status
    FileUse::write,    // resolver_file
    FileUse::look_for, // dhcp_lease
};

// The seam for a dry run. Every path names nothing (an open or an unlink
// fails, so nothing is touched) except the status file, when a copy is
// given, the record and the resolver file, which are files in memory (the
// player's own record takes a save), and the lease, which either never
// comes or is there at the first look. The phases ask for a path right before
// they use the file, so the request marks that moment in the steps.
class DryRunSystem final : public System {
public:
    DryRunSystem(StartSteps& steps, const MemoryFiles& files, const char* status, bool lease, std::FILE* console)
        : steps_(steps), console_(console)
    {
        // Without a stored record the save's open fails, as on the player.
        if (files.record.fd >= 0)
            paths_[static_cast<std::size_t>(DevicePath::settings_record)] = files.record.path;
        paths_[static_cast<std::size_t>(DevicePath::hardware_status)] = status;
        paths_[static_cast<std::size_t>(DevicePath::resolver_file)] = files.resolver.path;
        // Always there and only read: a lease that is already waiting.
        paths_[static_cast<std::size_t>(DevicePath::dhcp_lease)] = lease ? "/dev/null" : "";
    }

    void run_shell(const char* command_line) override
    {
        StartStep* step = add(StepKind::shell);
        if (step != nullptr)
            add_text(*step, command_line);
    }

    void run_program(const char* tool, std::span<const char* const> arguments) override
    {
        StartStep* step = add(StepKind::program);
        if (step == nullptr)
            return;
        add_text(*step, tool);
        for (const char* argument : arguments)
            add_text(*step, argument);
    }

    void wait_seconds(unsigned seconds) override
    {
        StartStep* step = add(StepKind::wait);
        if (step != nullptr)
            step->seconds = seconds;
    }

    // The steps are held by reference, so asking for a path can add one.
    const char* path(DevicePath which) const override
    {
        StartStep* step = add(StepKind::file);
        if (step != nullptr)
            step->path = which;
        return paths_[static_cast<std::size_t>(which)];
    }

    std::FILE* console() override { return console_; }

private:
    StartStep* add(StepKind kind) const
    {
        if (steps_.count == steps_.steps.size()) {
            steps_.overflowed = true;
            return nullptr;
        }
        StartStep& step = steps_.steps[steps_.count++];
        step = StartStep{};
        step.kind = kind;
        step.text = static_cast<std::uint16_t>(steps_.text_used);
        return &step;
    }

    // Each word keeps its terminating zero, so a program's arguments can be
    // told apart again.
    void add_text(StartStep& step, const char* word) const
    {
        const std::size_t size = std::strlen(word) + 1;
        if (steps_.text.size() - steps_.text_used < size) {
            steps_.overflowed = true;
            return;
        }
        std::memcpy(steps_.text.data() + steps_.text_used, word, size);
        steps_.text_used += size;
        step.length = static_cast<std::uint16_t>(step.length + size);
    }

    StartSteps& steps_;
    std::FILE* console_;
    std::array<const char*, device_paths.size()> paths_ = {"", "", "", "", "", ""};
};

unsigned waited_seconds(const StartSteps& steps)
{
    unsigned total = 0;
    for (std::size_t i = 0; i < steps.count; ++i)
        if (steps.steps[i].kind == StepKind::wait)
            total += steps.steps[i].seconds;
    return total;
}

// One start on the imported settings: the import's end when there was a
// file, then every phase after it. Returns the run's state at its end.
RunState run_once(const NextStartInput& input, const NextStart& start, bool changed, DryRunSystem& system,
                  StartUpEnd& end)
{
    RunState state;
    state.m_settings = start.settings;
    state.last_count = input.record_stored ? input.record_read : 0;
    if (start.text_given)
        finish_import(state, system, changed);
    end = run_start_up_after_import(state, system);
    return state;
}

bool deletes_the_text_file(const StartSteps& steps)
{
    for (std::size_t i = 0; i < steps.count; ++i)
        if (steps.steps[i].kind == StepKind::file && steps.steps[i].path == DevicePath::settings_text)
            return true;
    return false;
}

// With the record's values unknown, check's rule decides which fields the
// settings file makes known; its replay is the player's own import, so it
// ends on the same settings as the dry run.
NetworkWarnings warnings_of(const NextStartInput& input, const NextStart& start, const Replay* replay)
{
    if (input.record_known)
        return find_network_warnings(start.settings, all_fields_known());
    if (replay == nullptr)
        return find_network_warnings(start.settings, KnownFields{});
    return check_network_warnings(*replay, false);
}

bool run_both_starts(const NextStartInput& input, NextStart& start, const MemoryFiles& files, std::FILE* console)
{
    start.text_given = input.text >= 0;
    start.record_stored = input.record_stored;
    start.record_read = input.record_stored ? input.record_read : 0;
    start.stored = input.record;
    start.settings = input.record;
    bool changed = false;
    // One replay of the file, on the stored record, is the player's import
    // (its trace would go nowhere), and tells which fields take a password's
    // value and, with the record's values unknown, which ones the file makes
    // known. It holds every token of the file: kept off the stack, which is
    // small in the page's build.
    std::unique_ptr<Replay> replay;
    if (start.text_given) {
        replay = std::make_unique<Replay>();
        replay->before = input.record;
        replay_settings_text(input.text, *replay);
        find_moved_secrets(*replay, start.moved_secrets);
        start.settings = replay->after;
        changed = replay->changed;
    }
    const char* status = input.status != nullptr ? input.status : "";
    start.status_given = input.status != nullptr;

    DryRunSystem without_lease(start.steps, files, status, false, console);
    const RunState state = run_once(input, start, changed, without_lease, start.end);
    start.exit_status = start_up_status(start.end, state) & 0xFF;
    if (changed)
        start.save = state.last_count == static_cast<int>(SETTINGS_RECORD_SIZE) ? RecordSave::saved
                                                                                 : RecordSave::failed;
    start.text_deleted = deletes_the_text_file(start.steps);
    start.addresses = plan_addresses(start.settings);
    start.warnings = warnings_of(input, start, replay.get());
    start.longest_seconds = waited_seconds(start.steps);
    for (std::size_t i = 0; i < start.steps.count; ++i)
        start.resolver_written |= start.steps.steps[i].kind == StepKind::file &&
                                  start.steps.steps[i].path == DevicePath::resolver_file;
    const long length = read_path_in_memory(files.resolver, start.resolver_file);
    if (length < 0)
        return false;
    start.resolver_length = static_cast<std::size_t>(length);

    StartSteps with_lease_steps;
    DryRunSystem with_lease(with_lease_steps, files, status, true, console);
    StartUpEnd with_lease_end{};
    run_once(input, start, changed, with_lease, with_lease_end);
    start.shortest_seconds = waited_seconds(with_lease_steps);
    return true;
}

} // namespace

FileUse file_use(DevicePath path)
{
    return file_uses[static_cast<std::size_t>(path)];
}

std::string_view file_use_word(FileUse use)
{
    switch (use) {
    case FileUse::read:
        return "read";
    case FileUse::write:
        return "write";
    case FileUse::remove:
        return "delete";
    case FileUse::look_for:
        return "look for";
    }
    return "";
}

bool dry_run_next_start(const NextStartInput& input, NextStart& start)
{
    start = NextStart{};
    std::FILE* console = std::fopen("/dev/null", "we");
    if (console == nullptr)
        return false;
    MemoryFiles files;
    const bool done = (!input.record_stored || open_path_in_memory(files.record, input.record.bytes)) &&
                      open_path_in_memory(files.resolver, {}) && run_both_starts(input, start, files, console);
    close_path_in_memory(files.record);
    close_path_in_memory(files.resolver);
    std::fclose(console);
    return done;
}

std::string_view step_text(const StartSteps& steps, const StartStep& step)
{
    return {steps.text.data() + step.text};
}

std::string_view shown_argument(const NextStart& start, std::string_view argument, Secrets secrets,
                                std::span<char> room)
{
    if (secrets == Secrets::revealed)
        return argument;
    const std::size_t equals = argument.find('=');
    const std::string_view value = equals == std::string_view::npos ? argument : argument.substr(equals + 1);
    for (std::size_t i = 0; i < field_count; ++i) {
        const Field field = static_cast<Field>(i);
        if (!hides_as_secret(start.moved_secrets, field) || layout_of(field).type != FieldType::text ||
            value.empty())
            continue;
        const std::string_view secret = read_text(start.settings, field);
        if (secret != value)
            continue;
        const std::size_t prefix = argument.size() - value.size();
        const int written = std::snprintf(room.data(), room.size(), "%.*s(hidden)", static_cast<int>(prefix),
                                          argument.data());
        if (written <= 0 || static_cast<std::size_t>(written) >= room.size())
            return "(hidden)";
        return {room.data(), static_cast<std::size_t>(written)};
    }
    return argument;
}

void print_start_field(std::FILE* out, const NextStart& start, Field field, Secrets secrets)
{
    if (secrets == Secrets::masked && hides_as_secret(start.moved_secrets, field) && !is_secret_field(field))
        std::fputs("(hidden)", out);
    else
        print_field_content(out, start.settings, field, secrets, true);
}
