// SPDX-License-Identifier: Apache-2.0
#include "player_settings/repair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "player_settings/named_files.h"
#include "player_settings/private_file.h"
#include "settings_core/bytes_in_memory.h"
#include "settings_core/check_report.h"
#include "settings_core/misalignment.h"
#include "settings_core/repair_all.h"

namespace {

// Reads a settings text file into memory, makes the repairs that leave no doubt and writes the
// result through a private temporary file. repair_command settles where the output goes and loads
// the inputs, then report_and_write repairs the bytes, replays the repaired text to find what is
// still off, and only then writes. The output is thus replaced after the input has been read
// completely, which is what lets --in-place name the same file for both. The order of the options
// here is the order in which repair_command indexes them.
constexpr CommandOption repair_options[] = {{"record", 'r', true}, {"output", 'o', true}, {"in-place", 0, false}};
constexpr std::string_view repair_operands[] = {"FILE"};

constexpr CommandLine repair_usage{
    "repair", repair_options, repair_operands,
    "Usage: player_settings repair FILE [--record RECORD] -o OUT\n"
    "       player_settings repair FILE [--record RECORD] --in-place\n"
    "\n"
    "Write the settings text file FILE to OUT with every repair that leaves no\n"
    "doubt made, the same repairs the settings page offers one at a time: a\n"
    "byte-order mark dropped, two entries in each other's place swapped back,\n"
    "lost entries put back, an entry that lost or gained a word written again,\n"
    "a line written twice with one value written once, a lost value written\n"
    "again. A value the file carries is never changed. A value the file lost is\n"
    "taken from RECORD (from a blank record without --record: where that holds\n"
    "nothing a settings file can carry, the entry is written left out, '#' key,\n"
    "and the player keeps its own). Each repair made is printed, then what no\n"
    "repair can decide (a value that may be a value or a remark, a word outside\n"
    "a field's list, a misspelt key), which is left as it is for you to fix.\n"
    "\n"
    "OUT may hold the file's passwords: it is written as a new file of mode 0600\n"
    "in OUT's folder, which then replaces OUT (a link at OUT is replaced, not\n"
    "followed). OUT may not be FILE itself unless --in-place is given instead.\n"
    "FILE and RECORD are only read.\n"
    "\n"
    "Options:\n"
    "  -r, --record RECORD  take lost values from this stored settings record\n"
    "  -o, --output OUT     write the repaired file to OUT\n"
    "  --in-place           replace FILE by the repaired file\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Exit status: 0 when the player would take every entry of the file written,\n"
    "1 when something is left undecided (the file is written all the same), 2 for\n"
    "a usage error or a file that cannot be read or written or is of the wrong\n"
    "kind (a record as FILE, a settings file as RECORD).\n"};

// A settings text file is a few kilobytes; a file this big is no settings
// file, and the player reads only its start anyway.
constexpr std::size_t largest_text = 1 << 20;

// The whole file; false after reporting why not.
bool read_text(const char* path, RepairedText& text, std::FILE* err)
{
    const int fd = open_named_text(path, err);
    if (fd < 0)
        return false;
    struct stat info {};
    // Cleared so that a file that ends early, where read returns 0 and sets no error, can be told
    // apart below and reported as EIO.
    errno = 0;
    bool read_all = fstat(fd, &info) == 0;
    const std::size_t size = read_all ? static_cast<std::size_t>(info.st_size) : 0;
    if (read_all && size > largest_text) {
        report_file_error(err, path, "is too big for a settings text file");
        close(fd);
        return false;
    }
    // The extra byte keeps an empty file from asking malloc for 0 bytes, which may return null and
    // would look like a lack of memory. The buffer belongs to `text`, and the caller frees it
    // whether or not reading succeeds.
    text.bytes = static_cast<std::uint8_t*>(std::malloc(size + 1));
    read_all = read_all && text.bytes != nullptr;
    // read may deliver less than asked for, so the loop goes on from text.length until the size
    // found by fstat is reached. An interrupted call is repeated; an error or an early end leaves
    // the loop with the length short.
    while (read_all && text.length < size) {
        const ssize_t got = read(fd, text.bytes + text.length, size - text.length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.length += static_cast<std::size_t>(got);
    }
    // A partial text counts as a failure: repairing it and writing it over FILE would lose the
    // rest of the entries.
    if (!read_all || text.length != size)
        report_errno(err, path, errno != 0 ? errno : EIO);
    close(fd);
    return read_all && text.length == size;
}

// Whether `output` names the input itself. A link at `output` does not
// count: it is replaced, and what it points to is left alone.
bool is_the_input(const char* output, const char* input)
{
    // lstat looks at a link itself while stat follows one, so a symbolic link at the output has
    // its own inode and does not match. A second hard link to the input has the same device and
    // inode and does match. An output that does not exist yet makes lstat fail, and the answer is
    // false.
    struct stat target {}, read_from {};
    return lstat(output, &target) == 0 && stat(input, &read_from) == 0 && target.st_dev == read_from.st_dev &&
           target.st_ino == read_from.st_ino;
}

// Where the repaired file goes: -o OUT, or FILE with --in-place; null after
// reporting a usage error.
const char* output_path(const char* input, const char* output, bool in_place, std::FILE* err)
{
    if (in_place && output != nullptr) {
        report_usage_error(err, repair_usage.name, "give either -o OUT or --in-place", "");
        return nullptr;
    }
    // Returned before the comparison with the input further down, which would otherwise refuse
    // just this case.
    if (in_place)
        return input;
    if (output == nullptr) {
        report_usage_error(err, repair_usage.name, "missing", "-o OUT");
        return nullptr;
    }
    // Only the bare "-" is refused; a file of that name can still be given as "./-".
    if (std::string_view(output) == "-") {
        report_usage_error(err, repair_usage.name, "OUT must be a file, since the report goes to standard output",
                           "-");
        return nullptr;
    }
    if (is_the_input(output, input)) {
        report_file_error(err, output, "is FILE itself; repair writes a new file (--in-place replaces FILE)");
        return nullptr;
    }
    return output;
}

// Each place still off, and each entry the player would still not take as
// written, in check's words; how many there are.
int print_undecided(std::FILE* out, const Replay& replay, bool with_record)
{
    int undecided = 0;
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        // A misalignment makes a key mismatch at each position it covers, so only the one that
        // starts the run is printed and counted. If positions 5 to 8 mismatch and the run starts
        // at 5, that is one line and one undecided place, not four. Problems of another kind get a
        // line each.
        const Verdict verdict = replay.positions[position].verdict;
        const bool starts_run = starts_misalignment(replay, position);
        if (!is_problem(verdict) || (verdict == Verdict::key_mismatch && !starts_run))
            continue;
        ++undecided;
        std::fprintf(out, "left undecided at position %zu, ", position + 1);
        print_entry_label(out, position);
        std::fputs(": ", out);
        if (starts_run)
            describe_misalignment(out, replay.scan, position);
        else
            print_position_detail(out, replay, position, with_record);
        std::fputc('\n', out);
    }
    return undecided;
}

// Goes through replace_private_file, so the output has mode 0600 and keeps its old content until
// the new one is complete.
bool write_repaired(const char* output, const RepairedText& repaired, std::FILE* err)
{
    return replace_private_file(output, reinterpret_cast<const char*>(repaired.bytes), repaired.length, err);
}

int report_and_write(const char* file, const char* record, const char* output, const PlayerSettings& before,
                     const RepairedText& text, Streams streams)
{
    if (record != nullptr)
        std::fprintf(streams.out, "repair %s on record %s into %s\n", file, record, output);
    else
        std::fprintf(streams.out, "repair %s on a blank record (no --record: lost values unknown) into %s\n", file,
                     output);
    RepairedText repaired;
    // The repairs are printed as they are made, so their lines come before the undecided ones. On
    // failure `repaired` is freed all the same, since it may already hold memory.
    if (!repair_every_sure(text.view(), before, record != nullptr, repaired, streams.out, "repaired: ")) {
        report_errno(streams.err, file, ENOMEM);
        free_repaired_text(repaired);
        return exit_usage;
    }
    // The repaired bytes are replayed, not those of the input, on the same record the repairs
    // used. What is counted below is therefore what is still wrong in the file about to be
    // written.
    Replay replay;
    replay.before = before;
    const bool replayed = replay_settings_bytes(repaired.view(), replay);
    const int undecided = replayed ? print_undecided(streams.out, replay, record != nullptr) : 0;
    // Without a replay nothing is written, because there would be no telling what the output still
    // has wrong. The zero in `undecided` is then never shown, as the function returns before the
    // summary.
    const bool written = replayed && write_repaired(output, repaired, streams.err);
    // Copied out for the summary before the text that holds it is freed.
    const std::size_t repairs = repaired.repairs;
    free_repaired_text(repaired);
    if (!written)
        return exit_usage;
    std::fprintf(streams.out, "summary: %zu repair%s made, %d place%s left undecided; written to %s\n", repairs,
                 repairs == 1 ? "" : "s", undecided, undecided == 1 ? "" : "s", output);
    // Undecided places change the exit status only; by this point the file has been written.
    return undecided == 0 ? exit_clean : exit_problems;
}

} // namespace

const CommandLine& repair_command_line()
{
    return repair_usage;
}

int repair_command(const Arguments& arguments, Streams streams)
{
    const char* file = arguments.operands[0];
    const char* record = arguments.options[0];
    // Settled before any content is read, so a wrong -o is reported first and costs no work.
    const char* output = output_path(file, arguments.options[1], arguments.options[2] != nullptr, streams.err);
    if (output == nullptr)
        return exit_usage;
    const NamedFile named[] = {{file, FileSlot::settings_text}, {record, FileSlot::record}};
    if (!check_named_files(repair_usage.name, named, streams.err))
        return exit_usage;
    // Without --record this stays as constructed and serves as the blank record that lost values
    // are taken from.
    PlayerSettings before;
    if (record != nullptr && !load_named_record(record, before, streams.err))
        return exit_usage;
    RepairedText text;
    if (!read_text(file, text, streams.err)) {
        // read_text may fail after it has allocated its buffer, so the text is freed on this path
        // as well.
        free_repaired_text(text);
        return exit_usage;
    }
    const int status = report_and_write(file, record, output, before, text, streams);
    free_repaired_text(text);
    return status;
}
