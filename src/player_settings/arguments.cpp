// SPDX-License-Identifier: Apache-2.0
#include "player_settings/arguments.h"

#include <cstring>

namespace {

// Turns one command's argv into an Arguments by following its CommandLine table, and prints the
// one-line errors the commands share. A first scan looks for a help request; then the words are
// walked from left to right, options filling the slot with the same index as their table entry and
// other words filling the operands in order. The stored pointers lead into argv itself, or to an
// empty literal for a flag, so argv must outlive the result.
constexpr const char* program = "player_settings";

// The index of the option named by `arg` ("--name", "--name=value", "-x" or
// "-xVALUE"), or -1. `value` points at an attached value, if any.
int find_option(const CommandLine& command, std::string_view arg, const char*& value, const char* raw)
{
    // Null means that no value was attached; an attached but empty one, as in "--record=", yields
    // a pointer to an empty string instead.
    value = nullptr;
    if (arg.starts_with("--")) {
        std::string_view name = arg.substr(2);
        const std::size_t equals = name.find('=');
        if (equals != std::string_view::npos) {
            // Computed on `raw`, the terminated string behind `arg`, so that the value can be kept
            // as a C string. For "--record=a", `equals` is 6 within "record=a" and the value
            // starts at raw + 9.
            value = raw + 2 + equals + 1;
            name = name.substr(0, equals);
        }
        for (std::size_t i = 0; i < command.options.size(); ++i)
            if (command.options[i].long_name == name)
                return static_cast<int>(i);
        return -1;
    }
    // Reading arg[1] relies on the caller passing words of at least two characters, which
    // parse_arguments ensures.
    for (std::size_t i = 0; i < command.options.size(); ++i)
        if (command.options[i].short_name != 0 && arg[1] == command.options[i].short_name) {
            // The rest of the word is the value as it stands: "-oout" gives "out".
            if (arg.size() > 2)
                value = raw + 2;
            return static_cast<int>(i);
        }
    return -1;
}

bool wants_help(int argc, char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Words after "--" are operands, so a file named "--help" can be given there.
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

// Takes one option and, when it needs one, its value; returns how many
// arguments it used, or 0 after reporting a usage error.
int take_option(const CommandLine& command, int argc, char* const* argv, int at, Arguments& parsed, std::FILE* err)
{
    const std::string_view arg = argv[at];
    const char* value = nullptr;
    const int index = find_option(command, arg, value, argv[at]);
    if (index < 0) {
        report_usage_error(err, command.name, "unknown option", arg);
        return 0;
    }
    const CommandOption& option = command.options[static_cast<std::size_t>(index)];
    const char*& slot = parsed.options[static_cast<std::size_t>(index)];
    // A non-null slot doubles as the "already seen" mark, which is why a flag below stores an
    // empty string rather than leaving null.
    if (slot != nullptr) {
        report_usage_error(err, command.name, "option given twice", arg);
        return 0;
    }
    if (!option.takes_value) {
        if (value != nullptr) {
            report_usage_error(err, command.name, "option takes no value", arg);
            return 0;
        }
        slot = "";
        return 1;
    }
    if (value != nullptr) {
        slot = value;
        return 1;
    }
    if (at + 1 >= argc) {
        report_usage_error(err, command.name, "option needs a value", arg);
        return 0;
    }
    // The next word is taken whatever it looks like, so "-o -" passes "-" as the value.
    slot = argv[at + 1];
    return 2;
}

} // namespace

Parse parse_arguments(const CommandLine& command, int argc, char* const* argv, Arguments& parsed, Streams streams)
{
    parsed = Arguments{};
    if (wants_help(argc, argv)) {
        // fputs reads up to a terminator, so the help view must cover a whole terminated string,
        // as a literal does.
        std::fputs(command.help.data(), streams.out);
        return Parse::help;
    }
    std::size_t operands = 0;
    bool options_done = false;
    for (int at = 1; at < argc;) {
        const std::string_view arg = argv[at];
        if (!options_done && arg == "--") {
            options_done = true;
            ++at;
            continue;
        }
        // The length test lets a lone "-" through as an operand.
        if (!options_done && arg.size() > 1 && arg[0] == '-') {
            const int used = take_option(command, argc, argv, at, parsed, streams.err);
            if (used == 0)
                return Parse::usage_error;
            at += used;
            continue;
        }
        // Tested before the store, so the index stays inside the operand array as long as the
        // command declares no more than max_operands.
        if (operands == command.operands.size()) {
            report_usage_error(streams.err, command.name, "unexpected argument", arg);
            return Parse::usage_error;
        }
        parsed.operands[operands++] = argv[at++];
    }
    // Names the first operand not given. With "apply FILE", 1 + 0 is below 2, so operands[1],
    // RECORD, is reported as missing.
    if (operands + command.optional_operands < command.operands.size()) {
        report_usage_error(streams.err, command.name, "missing", command.operands[operands]);
        return Parse::usage_error;
    }
    return Parse::ok;
}

void report_usage_error(std::FILE* err, std::string_view command, const char* message, std::string_view detail)
{
    // The "%.*s" precision must be an int, and it lets a view be printed without relying on a
    // terminator.
    const int command_length = static_cast<int>(command.size());
    std::fprintf(err, "%s: %.*s: %s", program, command_length, command.data(), message);
    if (!detail.empty())
        std::fprintf(err, " '%.*s'", static_cast<int>(detail.size()), detail.data());
    std::fprintf(err, " (see '%s %.*s --help')\n", program, command_length, command.data());
}

void report_file_error(std::FILE* err, const char* path, const char* what)
{
    std::fprintf(err, "%s: %s: %s\n", program, path, what);
}

void report_errno(std::FILE* err, const char* path, int error_number)
{
    report_file_error(err, path, std::strerror(error_number));
}
