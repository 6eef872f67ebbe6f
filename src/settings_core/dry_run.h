// SPDX-License-Identifier: Apache-2.0
// What the player will do at its next start, found by running its own
// start-up code: the import of the settings file as player_settings runs it,
// then the import's end and the phases after it (status probe, boot
// picture, resolver file, wireless link, addresses) on a stand-in of the
// seam that records each command, wait and device file instead of acting.
// No tool is started, no wait is made, and the record and the resolver
// file are written in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "network/addresses.h"
#include "settings/record_layout.h"
#include "settings_core/field_display.h"
#include "settings_core/moved_secrets.h"
#include "settings_core/network_warnings.h"
#include "start_up.h"
#include "startup/system.h"

enum class StepKind : unsigned char {
    shell,   // a fixed line handed to the shell
    program, // a tool started directly with its arguments
    wait,    // a wait of whole seconds
    file,    // a device file opened, written or deleted
};

// What the start-up does with each device file when it asks for its path.
enum class FileUse : unsigned char { read, write, remove, look_for };
FileUse file_use(DevicePath path);
std::string_view file_use_word(FileUse use);

struct StartStep {
    StepKind kind = StepKind::wait;
    unsigned seconds = 0;                      // wait
    DevicePath path = DevicePath::settings_record; // file
    // shell: the line; program: the tool, then its arguments, each ending
    // in a zero byte. An offset into the run's text.
    std::uint16_t text = 0;
    std::uint16_t length = 0;
};

// The steps in order, as a start without a lease records them.
struct StartSteps {
    std::array<StartStep, 64> steps;
    std::size_t count = 0;
    std::array<char, 8192> text{};
    std::size_t text_used = 0;
    bool overflowed = false; // more than fits: never for the player's phases
};

// What becomes of the stored record at the import's end.
enum class RecordSave : unsigned char {
    not_needed, // no settings file, or one that changes nothing saved
    saved,      // all 3192 bytes written and synced
    failed,     // no stored record to write: none is created, both text files stay
};

struct NextStart {
    PlayerSettings stored;   // the record as the player loads it
    PlayerSettings settings; // after the import
    bool text_given = false;
    bool record_stored = true;
    int record_read = 0; // bytes the load read of the stored record
    bool status_given = false;
    RecordSave save = RecordSave::not_needed;
    bool text_deleted = false; // the settings file and, 2 s later, the message file
    StartUpEnd end = StartUpEnd::network_set_up;
    int exit_status = 0; // the low 8 bits the start ends with
    AddressPlan addresses{};
    StartSteps steps;
    bool resolver_written = false;
    std::array<char, 1024> resolver_file{};
    std::size_t resolver_length = 0;
    unsigned longest_seconds = 0;  // every wait, the lease never coming
    unsigned shortest_seconds = 0; // the same with a lease at the first look
    // The network values the player takes but cannot bring up, as check
    // finds them on the settings after the import.
    NetworkWarnings warnings{};
    // Fields the settings file gave a password's value: hidden as it is.
    MovedSecrets moved_secrets{};
};

struct NextStartInput {
    PlayerSettings record; // the stored record (blank when none)
    // False for a player without a stored record: it loads a blank one, and
    // a save, which never creates the file, fails.
    bool record_stored = true;
    int record_read = static_cast<int>(SETTINGS_RECORD_SIZE); // bytes the load reads of it
    // False when the record's values are not known and stand in as blank:
    // then only the fields the settings file sets are warned about, as
    // check does without a record.
    bool record_known = true;
    int text = -1; // an open settings text file, read from its start; -1 for none
    const char* status = nullptr; // a copy of the driver's status file; null for none
};

// False only when the record or the resolver file cannot be made in memory.
bool dry_run_next_start(const NextStartInput& input, NextStart& start);

// The text of a step: the shell line, or the tool.
std::string_view step_text(const StartSteps& steps, const StartStep& step);
// A program step's arguments after the tool, in order, through `each`.
template <typename Each>
void for_each_argument(const StartSteps& steps, const StartStep& step, Each each)
{
    std::string_view rest(steps.text.data() + step.text, step.length);
    rest.remove_prefix(rest.find('\0') + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        each(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
}

// An argument as it may be shown: a hidden field's text in it (the whole
// argument, or what follows its "NAME=") becomes "(hidden)" unless revealed.
// `room` holds the masked form when one is needed.
std::string_view shown_argument(const NextStart& start, std::string_view argument, Secrets secrets,
                                std::span<char> room);

// A field's content as next-start shows it: hidden as a password is where
// the file gave it a password's value.
void print_start_field(std::FILE* out, const NextStart& start, Field field, Secrets secrets);
