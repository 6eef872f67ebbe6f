// SPDX-License-Identifier: Apache-2.0
// crash_states: the crash states of a logged run of the emulated board
// (tools/crash-states), each made into disk images to check.
//
//   crash_states show LOG
//   crash_states states LOG IMAGE DRIVES [--tear FILE]
//   crash_states make LOG IMAGE DRIVES [--tear FILE] FOLDER ID...
//
// LOG is blklogwrites' log of the run, IMAGE the disks before the run (the
// drives one after the other, as the log numbers their sectors), DRIVES
// "NAME:FIRST:SECTORS:cached|through|flash,..." in 512-byte sectors (flash:
// write-through, each write a program or erase a cut can leave part done;
// see crash_states.h). --tear
// names a file whose writes are also torn (the record). "states" prints one
// line per state: ID KIND INSTANT SUBJECT DETAIL FINGERPRINT, after comment
// lines that sum the log up; "make" writes FOLDER/ID/NAME.img for each
// state ID and drive (the folders must exist).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crash_states.h"

namespace {

bool read_file(const char* path, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    std::uint8_t chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool read_all = std::ferror(file) == 0;
    std::fclose(file);
    return read_all;
}

bool parse_drives(const std::string& text, std::vector<Drive>& drives)
{
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        char name[32] = {};
        char mode[16] = {};
        std::uint64_t first = 0;
        std::uint64_t sectors = 0;
        const std::string one = text.substr(at, end - at);
        if (std::sscanf(one.c_str(), "%31[^:]:%" SCNu64 ":%" SCNu64 ":%15s", name, &first, &sectors, mode) != 4)
            return false;
        const bool cached = std::strcmp(mode, "cached") == 0;
        const bool flash = std::strcmp(mode, "flash") == 0;
        if (!cached && !flash && std::strcmp(mode, "through") != 0)
            return false;
        drives.push_back({name, first, sectors, cached, flash});
        at = end + 1;
    }
    return !drives.empty();
}

int usage()
{
    std::fprintf(stderr, "usage: crash_states show LOG\n"
                         "       crash_states states LOG IMAGE DRIVES [--tear FILE]\n"
                         "       crash_states make LOG IMAGE DRIVES [--tear FILE] FOLDER ID...\n");
    return 2;
}

int show(const WriteLog& log)
{
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        const LogEntry& entry = log.entries[i];
        const char* kind = is_flush(entry) ? "flush" : is_write(entry) ? "write" : "other";
        std::printf("%zu %s %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", i, kind, entry.sector, entry.sectors,
                    entry.flags);
    }
    return 0;
}

struct Run {
    std::vector<std::uint8_t> log_bytes;
    WriteLog log;
    std::vector<std::uint8_t> image;
    std::vector<Drive> drives;
    std::vector<std::size_t> torn;
    std::vector<CrashState> states;
};

bool load_run(int argc, char** argv, int& next, Run& run)
{
    std::string error;
    if (!read_file(argv[2], run.log_bytes) || !read_write_log(run.log_bytes, run.log, error)) {
        std::fprintf(stderr, "crash_states: %s: %s\n", argv[2], error.empty() ? "cannot read" : error.c_str());
        return false;
    }
    if (!read_file(argv[3], run.image) || !parse_drives(argv[4], run.drives)) {
        std::fprintf(stderr, "crash_states: cannot read %s or the drives %s\n", argv[3], argv[4]);
        return false;
    }
    next = 5;
    if (next + 1 < argc && std::strcmp(argv[next], "--tear") == 0) {
        std::vector<std::uint8_t> content;
        if (!read_file(argv[next + 1], content)) {
            std::fprintf(stderr, "crash_states: cannot read %s\n", argv[next + 1]);
            return false;
        }
        run.torn = writes_holding(run.log, run.log_bytes, content);
        next += 2;
    }
    run.states = crash_states(run.log, run.drives, run.torn);
    return true;
}

int list_states(const Run& run)
{
    std::size_t writes = 0;
    std::size_t flushes = 0;
    for (const LogEntry& entry : run.log.entries) {
        writes += is_write(entry) ? 1 : 0;
        flushes += is_flush(entry) ? 1 : 0;
    }
    std::printf("# entries %zu writes %zu flushes %zu torn-requests %zu hidden-flush-risks %zu\n",
                run.log.entries.size(), writes, flushes, run.torn.size(), hidden_flush_risks(run.log, run.drives));
    for (std::size_t id = 0; id < run.states.size(); ++id) {
        const CrashState& state = run.states[id];
        std::string detail = state.detail.empty() ? "-" : state.detail;
        for (char& c : detail)
            c = c == ' ' ? '-' : c;
        std::printf("%zu %s %zu %zu %s %016" PRIx64 "\n", id, state_kind_name(state.kind), state.instant,
                    state.subject, detail.c_str(), state_fingerprint(run.log, run.log_bytes, state, run.image));
    }
    return 0;
}

bool write_drives(const Run& run, const std::vector<std::uint8_t>& image, const std::string& folder)
{
    for (const Drive& drive : run.drives) {
        const std::uint64_t from = drive.first * run.log.sector_size;
        const std::uint64_t length = drive.sectors * run.log.sector_size;
        const std::string path = folder + "/" + drive.name + ".img";
        std::FILE* out = from + length <= image.size() ? std::fopen(path.c_str(), "wb") : nullptr;
        const bool written = out != nullptr && std::fwrite(image.data() + from, 1, length, out) == length;
        if (out == nullptr || std::fclose(out) != 0 || !written) {
            std::fprintf(stderr, "crash_states: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

// Writes FOLDER/ID/NAME.img for each state ID and drive.
int make_states(const Run& run, const std::string& folder, char** ids, int count)
{
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(ids[i], &end, 10);
        if (*ids[i] == '\0' || *end != '\0' || id >= run.states.size()) {
            std::fprintf(stderr, "crash_states: no state %s (%zu states)\n", ids[i], run.states.size());
            return 1;
        }
        std::vector<std::uint8_t> image = run.image;
        apply_state(run.log, run.log_bytes, run.states[id], image);
        if (!write_drives(run, image, folder + "/" + ids[i]))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "show") == 0) {
        std::vector<std::uint8_t> bytes;
        WriteLog log;
        std::string error;
        if (!read_file(argv[2], bytes) || !read_write_log(bytes, log, error))
            return std::fprintf(stderr, "crash_states: %s: %s\n", argv[2], error.c_str()), 1;
        return show(log);
    }
    if (argc < 5)
        return usage();
    const bool listing = std::strcmp(argv[1], "states") == 0;
    if (!listing && std::strcmp(argv[1], "make") != 0)
        return usage();
    Run run;
    int next = 0;
    if (!load_run(argc, argv, next, run))
        return 1;
    if (listing)
        return next == argc ? list_states(run) : usage();
    return next + 2 <= argc ? make_states(run, argv[next], argv + next + 1, argc - next - 1) : usage();
}
