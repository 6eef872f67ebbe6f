// SPDX-License-Identifier: Apache-2.0
// Command-line handling shared by player_settings' commands: options in the
// usual Linux forms, --help everywhere, and one-line errors on stderr.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

struct Streams {
    std::FILE* out;
    std::FILE* err;
};

// Exit statuses shared by every command.
inline constexpr int exit_clean = 0;    // done, nothing to report
inline constexpr int exit_problems = 1; // done, but the device would ignore or refuse something
inline constexpr int exit_usage = 2;    // bad command line, or a file that cannot be used

inline constexpr std::size_t max_options = 4;
inline constexpr std::size_t max_operands = 2;

struct CommandOption {
    std::string_view long_name; // without the two dashes
    char short_name;            // 0 when the option has no short form
    bool takes_value;
};

struct CommandLine {
    std::string_view name;
    std::span<const CommandOption> options;   // at most max_options
    std::span<const std::string_view> operands; // their names
    std::string_view help;                 // printed as it is for --help
    std::size_t optional_operands = 0;     // how many of the last operands may be left out
};

struct Arguments {
    std::array<const char*, max_operands> operands{}; // nullptr for an optional one left out
    // By option index: its value ("" for a flag given), nullptr when absent.
    std::array<const char*, max_options> options{};
};

enum class Parse : unsigned char { ok, help, usage_error };

// argv[0] is the command's name. --help is printed on `out`, a usage error
// as one line on `err`.
Parse parse_arguments(const CommandLine& command, int argc, char* const* argv, Arguments& parsed, Streams streams);

// "player_settings: COMMAND: MESSAGE (see 'player_settings COMMAND --help')"
void report_usage_error(std::FILE* err, std::string_view command, const char* message, std::string_view detail);
// "player_settings: PATH: what went wrong"
void report_file_error(std::FILE* err, const char* path, const char* what);
void report_errno(std::FILE* err, const char* path, int error_number);
