// SPDX-License-Identifier: Apache-2.0
#include "player_settings/next_start.h"

#include <unistd.h>

#include "player_settings/named_files.h"
#include "settings_core/dry_run.h"
#include "settings_core/next_start_report.h"

namespace {

constexpr CommandOption next_start_options[] = {
    {"record", 'r', true},
    {"status", 's', true},
    {"reveal-secrets", 0, false},
};
constexpr std::size_t record_option = 0;
constexpr std::size_t status_option = 1;
constexpr std::size_t reveal_option = 2;
constexpr std::string_view next_start_operands[] = {"FILE"};

constexpr CommandLine next_start_usage{
    "next-start", next_start_options, next_start_operands,
    "Usage: player_settings next-start [FILE] [--record RECORD] [--status STATUS]\n"
    "                                  [--reveal-secrets]\n"
    "\n"
    "Show what the player will do at its next start, with the stored record\n"
    "RECORD (or a blank one) and the settings text file FILE on its storage (or\n"
    "none); give at least one of them. The player's own start-up code runs on a\n"
    "stand-in that records instead of acting: the import of FILE, then the\n"
    "driver's status and the restart rule, the boot picture, the resolver file,\n"
    "the wireless link and the addresses. No tool is started, nothing waits and\n"
    "no file is written.\n"
    "\n"
    "Shown, in order: each step of the start (a line for the shell, a program\n"
    "with each argument in brackets, a wait, a device file read, written,\n"
    "deleted or looked for), the bytes of /etc/resolv.conf as the player will\n"
    "write it, the network interface and its addressing, and how long the start\n"
    "waits at the longest (with DHCP: when no lease comes).\n"
    "\n"
    "The driver's status table cannot be known offline: without --status the\n"
    "start is shown as the table asking for no restart.\n"
    "\n"
    "Secret values ([WiFi_Encryption] and the other password fields) show as\n"
    "(hidden) in the commands unless --reveal-secrets is given.\n"
    "\n"
    "Options:\n"
    "  -r, --record RECORD  the player's stored settings record\n"
    "  -s, --status STATUS  a copy of the driver's status file\n"
    "                       (/proc/driver/em8xxx/0/resources)\n"
    "  --reveal-secrets     show secret values in the commands\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Exit status: 0 when shown, 2 for a usage error or a file that cannot be\n"
    "read or is of the wrong kind (the message says which file is which).\n",
    1};

void print_header(std::FILE* out, const char* file, const char* record, const char* status, Secrets secrets)
{
    if (file != nullptr && record != nullptr)
        std::fprintf(out, "next start with record %s and settings file %s\n", record, file);
    else if (record != nullptr)
        std::fprintf(out, "next start with record %s and no settings file\n", record);
    else
        std::fprintf(out, "next start with settings file %s on a blank record (no --record: old values unknown)\n",
                     file);
    if (status != nullptr)
        std::fprintf(out, "driver's status table: %s\n", status);
    else
        std::fputs("driver's status table: cannot be known offline, taken as asking for no restart (--status "
                   "uses a copy)\n",
                   out);
    if (secrets == Secrets::masked)
        std::fputs("secrets hidden; --reveal-secrets shows them\n", out);
}

void print_steps(std::FILE* out, const NextStart& start, Secrets secrets)
{
    std::fputs("\nAt its next start the player will:\n", out);
    for (std::size_t i = 0; i < start.steps.count; ++i) {
        const StartStep& step = start.steps.steps[i];
        const std::string_view word = step_word(step);
        std::fprintf(out, "%4zu  %-8.*s  ", i + 1, static_cast<int>(word.size()), word.data());
        print_step(out, start, step, secrets);
        std::fputc('\n', out);
    }
    if (start.steps.overflowed)
        std::fputs("      ... and more steps than the dry run holds\n", out);
}

void print_resolver_file(std::FILE* out, const NextStart& start)
{
    if (!start.resolver_written) {
        std::fputs("\n/etc/resolv.conf: not written\n", out);
        return;
    }
    std::fprintf(out, "\n/etc/resolv.conf as the player will write it (%zu bytes, each line ending in a line feed):\n",
                 start.resolver_length);
    print_resolver_lines(out, start, "  ");
}

} // namespace

const CommandLine& next_start_command_line()
{
    return next_start_usage;
}

int next_start_command(const Arguments& arguments, Streams streams)
{
    const char* file = arguments.operands[0];
    const char* record = arguments.options[record_option];
    const char* status = arguments.options[status_option];
    const Secrets secrets = arguments.options[reveal_option] != nullptr ? Secrets::revealed : Secrets::masked;
    if (file == nullptr && record == nullptr) {
        report_usage_error(streams.err, next_start_usage.name, "give a settings FILE, a --record RECORD or both",
                           "");
        return exit_usage;
    }
    const NamedFile named[] = {{file, FileSlot::settings_text}, {record, FileSlot::record}};
    if (!check_named_files(next_start_usage.name, named, streams.err))
        return exit_usage;
    NextStartInput input;
    if (record != nullptr && !load_named_record(record, input.record, streams.err))
        return exit_usage;
    if (status != nullptr) {
        const int status_fd = open_named_text(status, streams.err);
        if (status_fd < 0)
            return exit_usage;
        close(status_fd);
        input.status = status;
    }
    if (file != nullptr && (input.text = open_named_text(file, streams.err)) < 0)
        return exit_usage;
    NextStart start;
    const bool done = dry_run_next_start(input, start);
    if (input.text >= 0)
        close(input.text);
    if (!done) {
        report_file_error(streams.err, "next-start", "the record and /etc/resolv.conf cannot be made in memory");
        return exit_usage;
    }
    print_header(streams.out, file, record, status, secrets);
    print_steps(streams.out, start, secrets);
    print_resolver_file(streams.out, start);
    std::fputc('\n', streams.out);
    print_network_sentence(streams.out, start);
    print_time_sentence(streams.out, start);
    return exit_clean;
}
