#include "player_settings/fleet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/fleet_core.h"
#include "settings_core/fleet_report.h"
#include "player_settings/named_files.h"
#include "player_settings/private_file.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"

namespace {

constexpr CommandOption fleet_options[] = {{"from", 0, true}, {"output", 'o', true}};
constexpr std::string_view fleet_operands[] = {"ROSTER"};

constexpr CommandLine fleet_usage{
    "fleet", fleet_options, fleet_operands,
    "Usage: player_settings fleet ROSTER --from RECORD_OR_FILE -o DIR\n"
    "\n"
    "Write one settings text file per player of ROSTER, a CSV table: its header\n"
    "names keys of the settings file (DeviceName, IPAddress, Group, SYNCType, ...;\n"
    "with or without brackets) and each further row is a player. Each row is\n"
    "applied over the starting settings with the player's own rules, and goes to\n"
    "DIR/<DeviceName>/QuillonSetting.txt (mode 0600), the very file 'player_settings\n"
    "export' writes for that player's record.\n"
    "\n"
    "RECORD_OR_FILE is a copy of a player's stored record (a file holding a zero\n"
    "byte) or a settings text file, which is applied to a blank record and must\n"
    "be one the player takes whole ('player_settings check' tells).\n"
    "\n"
    "Every row is checked before anything is written, and nothing is written when\n"
    "any is wrong: a column that names no key or names one twice, no DeviceName\n"
    "column, a row with another number of cells than the header, a value that is\n"
    "no word of its field, no number from 0 to 255 for [Log_Del], too long, or\n"
    "with a blank in it; an empty DeviceName, one that cannot name a folder (\".\",\n"
    "\"..\", a name with '/'), two players of the same name (case ignored, as on\n"
    "most storage), a setting no file can carry (set it in a column or in the\n"
    "starting settings), and a network value the player would take but could not\n"
    "bring its network up with (the warnings of 'player_settings check', such as\n"
    "an address that is no dotted quad or a gateway outside the subnet). An empty\n"
    "cell keeps the starting value; a row whose cells are all empty is left out.\n"
    "Passwords are never shown.\n"
    "\n"
    "Options:\n"
    "  --from RECORD_OR_FILE  the settings every player starts from\n"
    "  -o, --output DIR       where the players' folders go (made when missing)\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "Exit status: 0 when every file was written, 1 when a row or the header is\n"
    "wrong (nothing written), 2 for a usage error or a file that cannot be read\n"
    "or written.\n"};

// A roster or starting file larger than this is no roster or settings file.
constexpr std::size_t largest_input = 16u << 20;

// The whole of a regular file; false after reporting why not.
bool read_named_file(const char* path, std::vector<std::uint8_t>& bytes, std::FILE* err)
{
    const int fd = open_named_text(path, err);
    if (fd < 0)
        return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || bytes.size() + static_cast<std::size_t>(got) > largest_input) {
            const int error_number = got < 0 ? errno : EFBIG;
            close(fd);
            report_errno(err, path, error_number);
            return false;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    close(fd);
    return true;
}

// The starting settings; the exit status when they cannot be used, else -1.
int read_start(const char* path, PlayerSettings& start, FleetStart& kind, Streams streams)
{
    std::vector<std::uint8_t> bytes;
    if (!read_named_file(path, bytes, streams.err))
        return exit_usage;
    const bool usable = read_fleet_start(bytes, start, kind);
    if (kind.kind == FleetStartKind::record && kind.record_bytes < SETTINGS_RECORD_SIZE)
        std::fprintf(streams.err, "player_settings: warning: %s holds %zu of the %u bytes of a record; the rest reads "
                                  "as zero\n",
                     path, kind.record_bytes, static_cast<unsigned>(SETTINGS_RECORD_SIZE));
    if (usable)
        return -1;
    if (kind.entries_not_taken == 0) {
        report_file_error(streams.err, path, "cannot be read");
        return exit_usage;
    }
    std::fprintf(streams.err, "player_settings: %s: the player would not take %d of its entries as written; nothing "
                              "written ('player_settings check %s' tells which)\n",
                 path, kind.entries_not_taken, path);
    return exit_problems;
}

void print_row(std::FILE* out, const FleetCheck& check, const FleetRow& row)
{
    std::fprintf(out, "line %-4u %-17s ", static_cast<unsigned>(row.line), row.device_name);
    write_row_status(out, row);
    std::fputc('\n', out);
    for (std::size_t i = 0; i < kept_row_problems(row); ++i) {
        std::fputs("    ", out);
        write_row_problem(out, check, row, row.problems[i]);
        std::fputc('\n', out);
    }
    if (row.problem_count > kept_row_problems(row))
        std::fprintf(out, "    and %zu more\n", row.problem_count - kept_row_problems(row));
}

void print_report(std::FILE* out, const FleetCheck& check, std::span<const FleetRow> rows)
{
    for (std::size_t i = 0; i < kept_roster_problems(check); ++i) {
        write_roster_problem(out, check, check.roster_problems[i]);
        std::fputc('\n', out);
    }
    for (const FleetRow& row : rows)
        print_row(out, check, row);
}

bool join_path(char (&path)[PATH_MAX], const char* folder, const char* name)
{
    const int length = std::snprintf(path, sizeof path, "%s/%s", folder, name);
    return length > 0 && static_cast<std::size_t>(length) < sizeof path;
}

// Whether DIR and each player's folder in it are free to use: missing, or
// a folder. A player's folder that is a link or a file is refused, since
// the roster names it.
bool folders_usable(const char* dir, std::span<const FleetRow> rows, std::FILE* err)
{
    struct stat info {};
    if (stat(dir, &info) != 0) {
        if (errno == ENOENT)
            return true;
        report_errno(err, dir, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        report_errno(err, dir, ENOTDIR);
        return false;
    }
    bool usable = true;
    for (const FleetRow& row : rows) {
        char folder[PATH_MAX];
        if (!join_path(folder, dir, row.device_name)) {
            report_errno(err, dir, ENAMETOOLONG);
            return false;
        }
        if (lstat(folder, &info) == 0 && !S_ISDIR(info.st_mode)) {
            report_file_error(err, folder, "is in the way: it is not a folder");
            usable = false;
        }
    }
    return usable;
}

bool make_folder(const char* path, std::FILE* err)
{
    if (mkdir(path, 0777) == 0 || errno == EEXIST)
        return true;
    report_errno(err, path, errno);
    return false;
}

bool write_player(const char* dir, const FleetRow& row, std::FILE* err)
{
    char folder[PATH_MAX];
    char file_path[PATH_MAX];
    if (!join_path(folder, dir, row.device_name) || !join_path(file_path, folder, "QuillonSetting.txt")) {
        report_errno(err, dir, ENAMETOOLONG);
        return false;
    }
    PlayerFile file;
    if (!render_player_file(row, file)) {
        report_file_error(err, file_path, "the settings file could not be made");
        return false;
    }
    return make_folder(folder, err) && replace_private_file(file_path, file.bytes, file.length, err);
}

int write_fleet(const char* dir, std::span<const FleetRow> rows, Streams streams)
{
    if (!folders_usable(dir, rows, streams.err) || !make_folder(dir, streams.err))
        return exit_usage;
    for (const FleetRow& row : rows)
        if (!write_player(dir, row, streams.err))
            return exit_usage;
    std::fprintf(streams.out, "wrote %zu settings file%s: %s/<DeviceName>/QuillonSetting.txt, mode 0600\n",
                 rows.size(), rows.size() == 1 ? "" : "s", dir);
    return exit_clean;
}

} // namespace

const CommandLine& fleet_command_line()
{
    return fleet_usage;
}

int fleet_command(const Arguments& arguments, Streams streams)
{
    const char* roster_path = arguments.operands[0];
    const char* from = arguments.options[0];
    const char* dir = arguments.options[1];
    if (from == nullptr || dir == nullptr) {
        report_usage_error(streams.err, "fleet", "missing", from == nullptr ? "--from" : "--output");
        return exit_usage;
    }
    PlayerSettings start;
    FleetStart kind;
    if (const int status = read_start(from, start, kind, streams); status >= 0)
        return status;
    std::vector<std::uint8_t> roster;
    if (!read_named_file(roster_path, roster, streams.err))
        return exit_usage;
    std::vector<FleetRow> rows(check_fleet(roster, start, {}).row_count);
    const FleetCheck check = check_fleet(roster, start, rows);
    std::fprintf(streams.out, "fleet %s from %s %s%s: %zu player%s\n", roster_path,
                 kind.kind == FleetStartKind::record ? "record" : "settings file", from,
                 kind.kind == FleetStartKind::record ? "" : " (applied to a blank record)", check.row_count,
                 check.row_count == 1 ? "" : "s");
    print_report(streams.out, check, rows);
    if (!fleet_is_ready(check)) {
        std::fprintf(streams.out, "nothing written: %zu of %zu rows %s\n", check.rows_with_problems, check.row_count,
                     check.roster_problem_count > 0 ? "and the roster itself have problems" : "have problems");
        return exit_problems;
    }
    return write_fleet(dir, rows, streams);
}
