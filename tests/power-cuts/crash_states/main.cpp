// SPDX-License-Identifier: Apache-2.0
// crash_states: the crash states of a logged run of the emulated board
// (tools/crash-states), each made into disk images to check.
//
//   crash_states show LOG
//   crash_states states LOG IMAGE DRIVES [--tear FILE] [--wide SEED]
//   crash_states make LOG IMAGE DRIVES [--tear FILE] [--wide SEED] FOLDER ID...
//   crash_states record-map OLD NEW FILE
//   crash_states verdicts STATES FINDINGS
//
// "show" prints each entry of LOG: INDEX KIND SECTOR SECTORS FLAGS HASH
// (HASH of the bytes a write carries). LOG is blklogwrites' log of the run,
// IMAGE the disks before the run (the drives one after the other, as the
// log numbers their sectors), DRIVES "NAME:FIRST:SECTORS:cached|through|
// unflushed|flash,..." in 512-byte sectors (unflushed: write-through to the
// emulator, but any write may be lost or torn until the run's end, in the
// wide bound; flash: write-through, each write a program or erase a cut
// can leave part done; see crash_states.h). --tear
// names a file whose writes are also torn (the record); --wide takes the
// wide bound (crash_states.h's WideBound) with SEED. "states" prints one
// line per state: ID KIND INSTANT SUBJECT DETAIL FINGERPRINT TEAR, after
// comment lines that sum the log up (TEAR: FROM+COUNT, the record file's
// sectors a torn request of it wrote, or -); "make" writes
// FOLDER/ID/NAME.img for each state ID and drive (the folders must exist).
// "record-map" prints FILE's sectors against the OLD and NEW record (see
// verdict.h; - when FILE does not exist). "verdicts" judges each state of
// the listing STATES with the findings of its disks, FINDINGS holding one
// line for each fingerprint checked:
//   FINGERPRINT checked|unread|harness-failed RECORD_MAP TEXT_LEFT
//   MESSAGE_LEFT HOME_CHECK STICK_CHECK BOOTED NEXT_END NEXT_RECORD
//   NEXT_TEXT_LEFT NEXT_STICK_AS_ALLOWED
// (yes or no, NEXT_RECORD new, kept or other, - where not booted), and
// prints one line per state:
//   ID KIND INSTANT FINGERPRINT RECORD TEXT_LEFT MESSAGE_LEFT HOME_CHECK
//   STICK_CHECK BOOTED VERDICT TEAR # PROBLEMS
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "crash_states.h"
#include "verdict.h"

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
        const bool unflushed = std::strcmp(mode, "unflushed") == 0;
        if (!cached && !flash && !unflushed && std::strcmp(mode, "through") != 0)
            return false;
        drives.push_back({name, first, sectors, cached, flash, unflushed});
        at = end + 1;
    }
    return !drives.empty();
}

int usage()
{
    std::fprintf(stderr, "usage: crash_states show LOG\n"
                         "       crash_states states LOG IMAGE DRIVES [--tear FILE] [--wide SEED]\n"
                         "       crash_states make LOG IMAGE DRIVES [--tear FILE] [--wide SEED] FOLDER ID...\n"
                         "       crash_states record-map OLD NEW FILE\n"
                         "       crash_states verdicts STATES FINDINGS\n");
    return 2;
}

int show(const WriteLog& log, std::span<const std::uint8_t> bytes)
{
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        const LogEntry& entry = log.entries[i];
        const char* kind = is_flush(entry) ? "flush" : is_write(entry) ? "write" : "other";
        std::printf("%zu %s %" PRIu64 " %" PRIu64 " %" PRIu64 " %016" PRIx64 "\n", i, kind, entry.sector,
                    entry.sectors, entry.flags, entry_bytes_hash(log, bytes, i));
    }
    return 0;
}

struct Run {
    std::vector<std::uint8_t> log_bytes;
    WriteLog log;
    std::vector<std::uint8_t> image;
    std::vector<Drive> drives;
    std::vector<HeldContent> held; // the record's writes
    std::vector<std::size_t> torn;
    WideBound wide;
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
        run.held = writes_holding(run.log, run.log_bytes, content);
        for (const HeldContent& write : run.held)
            run.torn.push_back(write.entry);
        next += 2;
    }
    if (next + 1 < argc && std::strcmp(argv[next], "--wide") == 0) {
        char* end = nullptr;
        run.wide.on = true;
        run.wide.seed = std::strtoull(argv[next + 1], &end, 10);
        if (*argv[next + 1] == '\0' || *end != '\0') {
            std::fprintf(stderr, "crash_states: --wide takes a seed, not %s\n", argv[next + 1]);
            return false;
        }
        next += 2;
    }
    run.states = crash_states(run.log, run.drives, run.torn, run.wide);
    return true;
}

// FROM+COUNT: the record file's sectors the state's torn part of a request
// holding the record wrote; - for any other state.
std::string record_tear(const Run& run, const CrashState& state)
{
    if (state.kind != StateKind::torn || state.writes.empty() || state.writes.back().entry != state.subject)
        return "-";
    for (const HeldContent& write : run.held) {
        if (write.entry != state.subject)
            continue;
        const SectorRange tear = torn_record_sectors(state.writes.back(), write.sector);
        return std::to_string(tear.from) + "+" + std::to_string(tear.count);
    }
    return "-";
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
    if (run.wide.on)
        std::printf("# wide bound: every subset of up to %zu pending writes, beyond %zu subsets drawn with seed %" PRIu64
                    " (at %zu instants); every request torn (each k up to %" PRIu64
                    " sectors, else 1, half, all but 1); a cut flash sector all ones or garbage\n",
                    run.wide.every_subset_up_to, run.wide.sampled_subsets, run.wide.seed,
                    sampled_instants(run.log, run.drives, run.wide), run.wide.tear_every_sector_up_to);
    for (std::size_t id = 0; id < run.states.size(); ++id) {
        const CrashState& state = run.states[id];
        std::string detail = state.detail.empty() ? "-" : state.detail;
        for (char& c : detail)
            c = c == ' ' ? '-' : c;
        std::printf("%zu %s %zu %zu %s %016" PRIx64 " %s\n", id, state_kind_name(state.kind), state.instant,
                    state.subject, detail.c_str(), state_fingerprint(run.log, run.log_bytes, state, run.image),
                    record_tear(run, state).c_str());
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

int record_map(const char* old_path, const char* new_path, const char* found_path)
{
    std::vector<std::uint8_t> old_record;
    std::vector<std::uint8_t> new_record;
    std::vector<std::uint8_t> found;
    if (!read_file(old_path, old_record) || !read_file(new_path, new_record)) {
        std::fprintf(stderr, "crash_states: cannot read %s or %s\n", old_path, new_path);
        return 1;
    }
    if (!read_file(found_path, found)) {
        std::printf("%s\n", std::string(no_record_file).c_str());
        return 0;
    }
    std::printf("%s\n", record_sector_map(found, old_record, new_record).c_str());
    return 0;
}

bool read_listing(const char* path, std::vector<ListedState>& states)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        ListedState state;
        std::string kind;
        std::string subject;
        std::string detail;
        std::string tear;
        if (!(fields >> state.id >> kind >> state.instant >> subject >> detail >> state.fingerprint >> tear))
            return false;
        const StateKind kinds[] = {StateKind::prefix,    StateKind::drop, StateKind::alone, StateKind::subset,
                                   StateKind::unflushed, StateKind::torn, StateKind::cut, StateKind::unreadable};
        const auto named = std::find_if(std::begin(kinds), std::end(kinds),
                                        [&](StateKind k) { return kind == state_kind_name(k); });
        if (named == std::end(kinds))
            return false;
        state.kind = *named;
        state.tears_record = tear != "-";
        if (state.tears_record &&
            std::sscanf(tear.c_str(), "%" SCNu64 "+%" SCNu64, &state.tear.from, &state.tear.count) != 2)
            return false;
        states.push_back(std::move(state));
    }
    return !in.bad();
}

bool read_findings(const char* path, std::vector<FindingsOf>& all)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        FindingsOf one;
        DiskFindings& f = one.findings;
        std::string status, text, message, booted, next_record, next_text, next_stick;
        if (!(fields >> one.fingerprint >> status >> f.record_map >> text >> message >> f.home_check >>
              f.stick_check >> booted >> f.next_end >> next_record >> next_text >> next_stick))
            return false;
        f.status = status == "checked"  ? DiskFindings::Status::checked
                   : status == "unread" ? DiskFindings::Status::unread
                                        : DiskFindings::Status::harness_failed;
        f.text_left = text == "yes";
        f.message_left = message == "yes";
        f.booted = booted == "yes";
        f.next_record_new = next_record == "new";
        f.next_record_kept = next_record == "kept";
        f.next_text_left = next_text == "yes";
        f.next_stick_as_allowed = next_stick == "yes";
        all.push_back(std::move(one));
    }
    return !in.bad();
}

int print_verdicts(const char* listing, const char* findings_path)
{
    std::vector<ListedState> states;
    std::vector<FindingsOf> findings;
    if (!read_listing(listing, states) || !read_findings(findings_path, findings)) {
        std::fprintf(stderr, "crash_states: cannot read %s or %s\n", listing, findings_path);
        return 1;
    }
    for (const JudgedState& judged : judge_states(states, findings)) {
        const ListedState& state = *judged.state;
        const DiskFindings none;
        const DiskFindings& f = judged.findings != nullptr ? *judged.findings : none;
        const std::string tear = state.tears_record
                                     ? std::to_string(state.tear.from) + "+" + std::to_string(state.tear.count)
                                     : "-";
        std::printf("%zu %s %zu %s %s %s %s %s %s %s %s %s # %s\n", state.id, state_kind_name(state.kind),
                    state.instant, state.fingerprint.c_str(), record_class_name(judged.verdict.record),
                    f.text_left ? "yes" : "no", f.message_left ? "yes" : "no", f.home_check.c_str(),
                    f.stick_check.c_str(), f.booted ? "yes" : "no", judged.verdict.verdict.c_str(), tear.c_str(),
                    judged.verdict.problems.c_str());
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
        return show(log, bytes);
    }
    if (argc == 5 && std::strcmp(argv[1], "record-map") == 0)
        return record_map(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "verdicts") == 0)
        return print_verdicts(argv[2], argv[3]);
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
