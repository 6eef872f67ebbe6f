// SPDX-License-Identifier: Apache-2.0
#include "player_settings/apply.h"

#include <unistd.h>

#include <cerrno>

#include "player_settings/named_files.h"
#include "settings_core/field_display.h"
#include "player_settings/offline_system.h"
#include "settings_core/replay.h"
#include "run_state.h"
#include "settings/record_file.h"

namespace {

// Applies a settings text to a stored record in two passes over one open descriptor. The first
// pass replays the text in memory, which yields the console trace, the verdicts and the expected
// result. The second loads the record again, imports the text into it and saves it if something
// changed. The results of both passes are compared byte for byte before the save, so the trace
// shown describes what gets stored. The descriptor must therefore stay open, and be rewound,
// between the passes.
constexpr std::string_view apply_operands[] = {"FILE", "RECORD"};

// The option list is empty and optional_operands keeps its default of 0, so the parser insists on
// both operands. That is why apply_command can use them without a null test.
constexpr CommandLine apply_usage{
    "apply", {}, apply_operands,
    "Usage: player_settings apply FILE RECORD\n"
    "\n"
    "Apply the settings text file FILE to the stored record RECORD the way the\n"
    "player does at start-up: the same console trace (secret values left out,\n"
    "and with them every word on a line that starts with a password key; a\n"
    "backslash and bytes outside printable ASCII written as \\\\ and \\xNN),\n"
    "the same rules for each entry and, only when something changed, the same\n"
    "save: RECORD is opened without being created or truncated and its first\n"
    "3192 bytes are rewritten in one synchronous write. Unlike the player, FILE\n"
    "is kept. A summary follows the trace; 'player_settings check' tells why an\n"
    "entry was not taken.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help and exit\n"
    "\n"
    "Exit status: 0 when every entry was taken as written, 1 when some were\n"
    "ignored, refused, misread or had lost their value (the others are applied,\n"
    "as on the player), 2 for a usage error, a file that cannot be read or\n"
    "written, or a file of the wrong kind (the two files swapped, say: the\n"
    "message says which is which).\n"};

template <std::size_t Capacity>
void print_trace_slot(std::FILE* out, const TokenSlot<Capacity>& slot)
{
    // A secret slot prints nothing, but the caller still writes the separators, so a line whose
    // three slots are secret comes out as "@@@@:,".
    if (!slot.secret)
        print_escaped_text(out, slot.view());
}

// The player's trace, from the replay: the same lines, except that every
// token on a line that starts with a password key is left out as well, and
// that bytes a terminal would act on are escaped as check escapes them.
void print_trace(std::FILE* out, const Replay& replay)
{
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        // Skipped positions produce no line, so the trace can be shorter than import_entry_count.
        if (import_entries[position].kind == EntryKind::skipped)
            continue;
        const EntrySlots& slots = replay.positions[position].slots;
        std::fputs("@@@@", out);
        print_trace_slot(out, slots.key);
        std::fputc(':', out);
        print_trace_slot(out, slots.value);
        std::fputc(',', out);
        print_trace_slot(out, slots.remark);
        std::fputc('\n', out);
    }
}

// The player's import with its own trace sent nowhere; false after
// reporting why it could not run.
bool import_silently(int fd, PlayerSettings& settings, bool& changed, std::FILE* err)
{
    // The import needs a stream for its trace, and print_trace has already shown one to the user,
    // so this copy is discarded. If the sink cannot be opened, the caller stops before the save.
    std::FILE* silent = std::fopen("/dev/null", "we");
    if (silent == nullptr) {
        report_errno(err, "/dev/null", errno);
        return false;
    }
    // The replay has already used this descriptor, so its offset can be anywhere. Without the
    // rewind the import would start where the replay stopped.
    lseek(fd, 0, SEEK_SET);
    changed = apply_settings_text(fd, settings, silent);
    std::fclose(silent);
    return true;
}

// The player's own load, import and save, minus the deletion of the file.
// Returns false after reporting a failed save.
bool apply_as_the_player(int fd, const char* file, const char* record, Replay& replay, Streams streams)
{
    RunState state;
    OfflineSystem system(record, file, streams.out);
    // The load must come before the import, which changes fields of the settings held in the
    // state.
    load_settings(state, system);
    // Printed before the import and save, so the trace appears even when one of them fails.
    print_trace(streams.out, replay);
    bool changed = false;
    if (!import_silently(fd, state.m_settings, changed, streams.err))
        return false;
    // The record was read twice: by apply_command for the replay and by load_settings just above.
    // If it was altered in between, the two results differ, and saving would store something the
    // trace did not show.
    if (state.m_settings.bytes != replay.after.bytes) {
        report_file_error(streams.err, record, "changed while being read; nothing written");
        return false;
    }
    // Success without a write: the caller still goes on to print the summary.
    if (!changed) {
        std::fputs("nothing changed: the record is left untouched\n", streams.out);
        return true;
    }
    // Cleared so that a save that fails without setting errno is not blamed on an older, unrelated
    // error. A value still 0 afterwards is reported as EIO.
    errno = 0;
    // Whole means written and synced: a record the storage may still lose
    // is not reported as saved.
    if (!save_settings(state, system)) {
        report_errno(streams.err, record, errno != 0 ? errno : EIO);
        return false;
    }
    std::fprintf(streams.out, "record saved: %d bytes written to %s\n", state.last_count, record);
    return true;
}

} // namespace

const CommandLine& apply_command_line()
{
    return apply_usage;
}

int apply_command(const Arguments& arguments, Streams streams)
{
    const char* file = arguments.operands[0];
    const char* record = arguments.operands[1];
    const NamedFile named[] = {{file, FileSlot::settings_text}, {record, FileSlot::record}};
    // Both paths are checked together before either file is loaded, so a wrong pair is reported
    // before work starts.
    if (!check_named_files(apply_usage.name, named, streams.err))
        return exit_usage;
    Replay replay;
    if (!load_named_record(record, replay.before, streams.err))
        return exit_usage;
    const int fd = open_named_text(file, streams.err);
    if (fd < 0)
        return exit_usage;
    // Needs replay.before filled in by the record load above, and must run before
    // apply_as_the_player, which prints this replay and compares its own result with replay.after.
    replay_settings_text(fd, replay);
    const bool saved = apply_as_the_player(fd, file, record, replay, streams);
    close(fd);
    if (!saved)
        return exit_usage;
    // The counts come from the replay, not from the save, so they are the same whether or not the
    // record had to be written.
    const VerdictCounts counts = count_verdicts(replay);
    std::fprintf(streams.out, "summary: %d applied, %d unchanged, %d ignored, %d refused", counts.applied,
                 counts.unchanged, counts.ignored, counts.refused);
    // The three rarer counts are mentioned when above zero, so an ordinary run ends after the
    // "refused" figure.
    if (counts.leftover > 0)
        std::fprintf(streams.out, ", %d with a left-over value", counts.leftover);
    if (counts.misread > 0)
        std::fprintf(streams.out, ", %d misread", counts.misread);
    if (counts.lost > 0)
        std::fprintf(streams.out, ", %d with a lost value", counts.lost);
    std::fprintf(streams.out, "; %s kept\n", file);
    if (counts.problems() == 0)
        return exit_clean;
    // The suffix follows the count: 1 gives "1 entry was not taken", 3 gives "3 entries were not
    // taken".
    std::fprintf(streams.out, "'player_settings check %s --record %s' tells why %d entr%s not taken as written\n", file, record,
                 counts.problems(), counts.problems() == 1 ? "y was" : "ies were");
    return exit_problems;
}
