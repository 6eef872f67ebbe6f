// SPDX-License-Identifier: Apache-2.0
#include "player_settings/fleet_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "settings_core/bytes_in_memory.h"
#include "settings_core/field_display.h"
#include "settings_core/folder_name.h"

namespace {

constexpr const char* player_file_name = "QuillonSetting.txt";
// Where a player's earlier file waits, in the hidden folder, while the file
// system cannot swap two files in one step.
constexpr const char* earlier_file_name = "earlier.txt";
// Names listed in one message; more are only counted.
constexpr std::size_t names_listed = 8;

// What the output folder held for one player before this run.
enum class Earlier : std::uint8_t { nothing, folder, file };

// How one player was moved into place, so that the move can be undone.
enum class Move : std::uint8_t { none, folder, file, exchanged, replaced };

struct FleetOutput {
    const char* dir = nullptr;
    std::span<const FleetRow> rows;
    Streams streams;
    bool dir_existed = false;
    int dir_fd = -1;
    char staging[PATH_MAX] = {};
    int staging_fd = -1;
    std::vector<Earlier> earlier; // per row, while the output folder existed
    std::vector<Move> moves;      // per row
    std::vector<std::string_view> replaced; // players whose earlier file is replaced
    std::vector<std::string> others;        // player folders the roster does not name
    bool undo_failed = false; // the hidden folder then keeps what it holds
};

// "NAME/FILE", relative to a folder.
struct RelativePath {
    char text[NAME_MAX + 32];
};

RelativePath inside(const char* name, const char* file)
{
    RelativePath path;
    std::snprintf(path.text, sizeof path.text, "%s/%s", name, file);
    return path;
}

void report_player_error(const FleetOutput& output, const FleetRow& row, const char* what)
{
    std::fprintf(output.streams.err, "player_settings: %s/%s/%s: %s\n", output.dir, row.device_name,
                 player_file_name, what);
}

// ---- What the output folder already holds.

// The rows sorted by name as a stick compares names, to look names up.
std::vector<std::uint32_t> rows_by_name(std::span<const FleetRow> rows)
{
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compare_folder_names(rows[a].device_name, rows[b].device_name) < 0;
    });
    return order;
}

// The row whose name is this folder's on a stick; -1 for none.
long row_named(std::span<const FleetRow> rows, const std::vector<std::uint32_t>& order, std::string_view name)
{
    const auto found = std::lower_bound(order.begin(), order.end(), name, [&](std::uint32_t row, std::string_view n) {
        return compare_folder_names(rows[row].device_name, n) < 0;
    });
    if (found == order.end() || compare_folder_names(rows[*found].device_name, name) != 0)
        return -1;
    return static_cast<long>(*found);
}

void print_names(std::FILE* out, const std::vector<std::string_view>& names)
{
    for (std::size_t i = 0; i < std::min(names.size(), names_listed); ++i) {
        std::fputs(i == 0 ? "" : ", ", out);
        print_quoted(out, names[i]);
    }
    if (names.size() > names_listed)
        std::fprintf(out, " and %zu more", names.size() - names_listed);
}

bool is_folder_with_player_file(int dir_fd, const char* name)
{
    struct stat info {};
    return fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
           fstatat(dir_fd, inside(name, player_file_name).text, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Folders whose name differs from a player's only in case would be that
// player's folder on a stick: refused. Folders of players this roster does
// not name are listed and left alone. False after reporting a folder in
// the way.
bool survey_other_folders(FleetOutput& output)
{
    const int listing_fd = openat(output.dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listing_fd < 0 ? nullptr : fdopendir(listing_fd);
    if (listing == nullptr) {
        report_errno(output.streams.err, output.dir, errno);
        if (listing_fd >= 0)
            close(listing_fd);
        return false;
    }
    const std::vector<std::uint32_t> order = rows_by_name(output.rows);
    bool usable = true;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !is_folder_with_player_file(output.dir_fd, entry->d_name))
            continue;
        const long row = row_named(output.rows, order, name);
        if (row < 0)
            output.others.emplace_back(name);
        else if (name != output.rows[static_cast<std::size_t>(row)].device_name) {
            std::fprintf(output.streams.err, "player_settings: %s/", output.dir);
            print_quoted(output.streams.err, name);
            std::fputs(": is in the way: it differs from the roster's ", output.streams.err);
            print_quoted(output.streams.err, output.rows[static_cast<std::size_t>(row)].device_name);
            std::fputs(" only in case, and a stick holds one folder for both\n", output.streams.err);
            usable = false;
        }
    }
    closedir(listing);
    std::sort(output.others.begin(), output.others.end());
    return usable;
}

// What each player's place holds: nothing, a folder, or a folder with a
// file or link where the player's file goes. Anything else is in the way.
bool survey_players(FleetOutput& output)
{
    bool usable = true;
    output.earlier.assign(output.rows.size(), Earlier::nothing);
    for (std::size_t i = 0; i < output.rows.size(); ++i) {
        const FleetRow& row = output.rows[i];
        struct stat info {};
        if (fstatat(output.dir_fd, row.device_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(info.st_mode)) {
            std::fprintf(output.streams.err, "player_settings: %s/%s: is in the way: it is not a folder\n", output.dir,
                         row.device_name);
            usable = false;
            continue;
        }
        output.earlier[i] = Earlier::folder;
        if (fstatat(output.dir_fd, inside(row.device_name, player_file_name).text, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
            report_player_error(output, row, "is in the way: it is not a file");
            usable = false;
            continue;
        }
        output.earlier[i] = Earlier::file;
        output.replaced.push_back(row.device_name);
    }
    return usable;
}

void print_earlier_run(const FleetOutput& output)
{
    std::FILE* out = output.streams.out;
    if (!output.replaced.empty()) {
        std::fprintf(out, "%s already holds the files of %zu of these players, from an earlier run; each is replaced: ",
                     output.dir, output.replaced.size());
        print_names(out, output.replaced);
        std::fputc('\n', out);
    }
    if (!output.others.empty()) {
        const std::vector<std::string_view> names(output.others.begin(), output.others.end());
        std::fprintf(out, "%s also holds %zu player folder%s this roster does not name, left as %s: ", output.dir,
                     names.size(), names.size() == 1 ? "" : "s", names.size() == 1 ? "it is" : "they are");
        print_names(out, names);
        std::fputc('\n', out);
    }
}

// ---- The hidden folder every file is written into first.

// Beside a new output folder ("PARENT/.NAME.new-XXXXXX"), or inside an
// existing one (".fleet.new-XXXXXX"): on the output's file system either
// way, so that moving into place is a rename.
bool make_staging(FleetOutput& output)
{
    std::string_view dir = output.dir;
    while (dir.size() > 1 && dir.back() == '/')
        dir.remove_suffix(1);
    const std::size_t slash = dir.rfind('/');
    const std::string_view parent = slash == std::string_view::npos ? "." : dir.substr(0, slash + 1);
    const std::string_view base = slash == std::string_view::npos ? dir : dir.substr(slash + 1);
    const int length =
        output.dir_existed
            ? std::snprintf(output.staging, sizeof output.staging, "%.*s/.fleet.new-XXXXXX", static_cast<int>(dir.size()),
                            dir.data())
            : std::snprintf(output.staging, sizeof output.staging, "%.*s%s.%.*s.new-XXXXXX",
                            static_cast<int>(parent.size()), parent.data(), slash == std::string_view::npos ? "/" : "",
                            static_cast<int>(base.size()), base.data());
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof output.staging) {
        report_errno(output.streams.err, output.dir, ENAMETOOLONG);
        return false;
    }
    if (mkdtemp(output.staging) == nullptr) {
        report_errno(output.streams.err, output.dir, errno);
        return false;
    }
    output.staging_fd = open(output.staging, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (output.staging_fd < 0) {
        report_errno(output.streams.err, output.dir, errno);
        rmdir(output.staging);
        return false;
    }
    if (!output.dir_existed) {
        // Made as mkdir would have made the output folder, not 0700.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(output.staging_fd, 0777 & ~mask);
    }
    return true;
}

// Whatever of this run is still in the hidden folder, and the folder; a
// folder holding earlier files that could not be put back stays, closed.
void remove_staging(FleetOutput& output)
{
    if (output.staging_fd < 0)
        return;
    if (output.undo_failed) {
        close(output.staging_fd);
        output.staging_fd = -1;
        return;
    }
    for (const FleetRow& row : output.rows) {
        unlinkat(output.staging_fd, inside(row.device_name, player_file_name).text, 0);
        unlinkat(output.staging_fd, inside(row.device_name, earlier_file_name).text, 0);
        unlinkat(output.staging_fd, row.device_name, AT_REMOVEDIR);
    }
    close(output.staging_fd);
    output.staging_fd = -1;
    rmdir(output.staging);
}

// A player's file in the hidden folder, of mode 0600 from the start.
bool stage_player(void* context, std::size_t index, const PlayerSettings& settings)
{
    auto& output = *static_cast<FleetOutput*>(context);
    const FleetRow& row = output.rows[index];
    PlayerFile file;
    if (!render_player_file(settings, file)) {
        report_player_error(output, row, "the settings file could not be made");
        return false;
    }
    int fd = -1;
    if (mkdirat(output.staging_fd, row.device_name, 0777) == 0)
        fd = openat(output.staging_fd, inside(row.device_name, player_file_name).text,
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0 && fchmod(fd, 0600) == 0 && write_all(fd, {reinterpret_cast<const std::uint8_t*>(file.bytes), file.length});
    int error_number = errno;
    if (fd >= 0 && close(fd) != 0 && written) {
        written = false;
        error_number = errno;
    }
    if (!written)
        report_player_error(output, row, std::strerror(error_number));
    return written;
}

// ---- Into place.

bool move_player(FleetOutput& output, std::size_t index)
{
    const char* name = output.rows[index].device_name;
    const RelativePath file = inside(name, player_file_name);
    Move& move = output.moves[index];
    switch (output.dir_existed ? output.earlier[index] : Earlier::nothing) {
    case Earlier::nothing:
        move = Move::folder;
        return renameat(output.staging_fd, name, output.dir_fd, name) == 0;
    case Earlier::folder:
        move = Move::file;
        return renameat(output.staging_fd, file.text, output.dir_fd, file.text) == 0;
    case Earlier::file:
        break;
    }
    move = Move::exchanged;
    if (renameat2(output.staging_fd, file.text, output.dir_fd, file.text, RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No swap on this file system: the earlier file waits in the hidden
    // folder until the run is done.
    move = Move::replaced;
    const RelativePath earlier = inside(name, earlier_file_name);
    if (renameat(output.dir_fd, file.text, output.staging_fd, earlier.text) != 0)
        return false;
    if (renameat(output.staging_fd, file.text, output.dir_fd, file.text) == 0)
        return true;
    const int error_number = errno;
    if (renameat(output.staging_fd, earlier.text, output.dir_fd, file.text) != 0)
        output.undo_failed = true;
    errno = error_number;
    return false;
}

// The move of one player undone: the output folder holds what it held.
bool undo_move(FleetOutput& output, std::size_t index)
{
    const char* name = output.rows[index].device_name;
    const RelativePath file = inside(name, player_file_name);
    switch (output.moves[index]) {
    case Move::none:
        return true;
    case Move::folder:
        return renameat(output.dir_fd, name, output.staging_fd, name) == 0;
    case Move::file:
        return renameat(output.dir_fd, file.text, output.staging_fd, file.text) == 0;
    case Move::exchanged:
        return renameat2(output.staging_fd, file.text, output.dir_fd, file.text, RENAME_EXCHANGE) == 0;
    case Move::replaced:
        return renameat(output.dir_fd, file.text, output.staging_fd, file.text) == 0 &&
               renameat(output.staging_fd, inside(name, earlier_file_name).text, output.dir_fd, file.text) == 0;
    }
    return false;
}

// Everything written to the file system that holds `fd` reaches the
// storage: one flush for the whole run rather than one a file.
bool sync_folder(int fd)
{
    return syncfs(fd) == 0;
}

// Once the files are in place, a failed flush cannot be undone; it is said.
void sync_placed(const FleetOutput& output, int fd)
{
    if (fd < 0 || !sync_folder(fd))
        std::fprintf(output.streams.err, "player_settings: warning: %s: the files are in place but could not be "
                                         "flushed to the storage: %s\n",
                     output.dir, std::strerror(errno));
}

// Each player into the existing output folder; on a failure, every move
// made is undone.
bool move_into_existing(FleetOutput& output)
{
    output.moves.assign(output.rows.size(), Move::none);
    for (std::size_t i = 0; i < output.rows.size(); ++i) {
        if (move_player(output, i))
            continue;
        report_player_error(output, output.rows[i], std::strerror(errno));
        output.moves[i] = Move::none; // a failed move changed nothing
        for (std::size_t done = i; done-- > 0;)
            if (!undo_move(output, done)) {
                output.undo_failed = true;
                report_player_error(output, output.rows[done], "this run's file could not be taken back");
            }
        return false;
    }
    sync_placed(output, output.dir_fd);
    return true;
}

bool move_into_place(FleetOutput& output)
{
    if (output.dir_existed)
        return move_into_existing(output);
    if (rename(output.staging, output.dir) != 0) {
        report_errno(output.streams.err, output.dir, errno);
        return false;
    }
    // The folder is the output now; its name is on the storage once the
    // parent folder is synced.
    close(output.staging_fd);
    output.staging_fd = -1;
    const int dir_fd = open(output.dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    sync_placed(output, dir_fd);
    if (dir_fd >= 0)
        close(dir_fd);
    return true;
}

// Where the output folder stands; false after reporting why it cannot be
// used.
bool open_output(FleetOutput& output)
{
    struct stat info {};
    if (stat(output.dir, &info) != 0) {
        if (errno == ENOENT)
            return true;
        report_errno(output.streams.err, output.dir, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        report_errno(output.streams.err, output.dir, ENOTDIR);
        return false;
    }
    output.dir_existed = true;
    output.dir_fd = open(output.dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (output.dir_fd < 0) {
        report_errno(output.streams.err, output.dir, errno);
        return false;
    }
    // Both surveys report every folder in the way, then refuse.
    const bool players_usable = survey_players(output);
    if (!survey_other_folders(output) || !players_usable)
        return false;
    print_earlier_run(output);
    return true;
}

bool write_fleet(FleetOutput& output, std::span<const std::uint8_t> roster, const PlayerSettings& start)
{
    if (!open_output(output) || !make_staging(output)) {
        std::fprintf(output.streams.err, "player_settings: nothing written: %s is as it was\n", output.dir);
        return false;
    }
    const bool staged = visit_fleet_players(roster, start, stage_player, &output);
    if (staged && !sync_folder(output.staging_fd))
        report_errno(output.streams.err, output.dir, errno);
    else if (staged && move_into_place(output))
        return true;
    if (output.undo_failed)
        std::fprintf(output.streams.err, "player_settings: the earlier files not back in place are kept in %s\n",
                     output.staging);
    else
        std::fprintf(output.streams.err, "player_settings: nothing of this run was kept: %s %s\n", output.dir,
                     output.dir_existed ? "is as it was" : "was not made");
    return false;
}

} // namespace

int write_fleet_output(const char* dir, std::span<const std::uint8_t> roster, const PlayerSettings& start,
                       std::span<const FleetRow> rows, Streams streams)
{
    FleetOutput output;
    output.dir = dir;
    output.rows = rows;
    output.streams = streams;
    const bool written = write_fleet(output, roster, start);
    remove_staging(output);
    if (output.dir_fd >= 0)
        close(output.dir_fd);
    if (!written)
        return exit_usage;
    std::fprintf(streams.out, "wrote %zu settings file%s: %s/<DeviceName>/QuillonSetting.txt, mode 0600\n",
                 rows.size(), rows.size() == 1 ? "" : "s", dir);
    return exit_clean;
}
