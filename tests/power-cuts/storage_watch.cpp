// SPDX-License-Identifier: Apache-2.0
// storage_watch: runs on the emulated board beside the start-up and prints
// one console line per storage step it sees (the record opened, written and
// closed, the stick's files opened and deleted, the resolver file written),
// so the host can aim power cuts at those steps and tell afterwards which
// steps had happened when the power went. It only watches: nothing of the
// start-up is slowed or changed but for the scheduling of this process.
//
//   storage_watch READY_FILE [EVENT NAME OCCURRENCE DELAY_MS]
//
// Lines: "cut-mark: MS EVENT NAME", MS the board's monotonic clock in ms.
// READY_FILE is created once every watch is in place. With a cut asked for,
// the OCCURRENCE-th EVENT on NAME is followed, DELAY_MS later, by a line
// "cut-mark: MS cut NAME" and the board's reset, which the emulator (run
// with -no-reboot) takes as the end: the power is cut from inside, at the
// mark, free of the host's timing.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct WatchedFolder {
    const char* path;
    const char* names[2];
};

constexpr WatchedFolder watched_folders[] = {
    {"/home", {"player.settings", nullptr}},
    {"/mnt", {"QuillonSetting.txt", "message1.txt"}},
    {"/etc", {"resolv.conf", nullptr}},
    {"/tmp", {"eth0.txt", nullptr}},
};
constexpr int folder_count = sizeof watched_folders / sizeof watched_folders[0];
constexpr std::uint32_t watched_events = IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DELETE;

struct EventName {
    std::uint32_t mask;
    const char* name;
};

constexpr EventName event_names[] = {
    {IN_OPEN, "open"},          {IN_MODIFY, "modify"}, {IN_CLOSE_WRITE, "close-write"},
    {IN_CLOSE_NOWRITE, "close"}, {IN_DELETE, "delete"},
};

long monotonic_ms()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

bool is_watched_name(const WatchedFolder& folder, const char* name)
{
    for (const char* watched : folder.names)
        if (watched != nullptr && std::strcmp(watched, name) == 0)
            return true;
    return false;
}

// The Malta board's soft reset: its FPGA's SOFTRES register, reset by 0x42.
constexpr off_t malta_fpga_page = 0x1f000000;
constexpr std::size_t malta_softres = 0x500;
constexpr std::uint32_t malta_reset_value = 0x42;

struct CutRequest {
    const char* event = nullptr; // none asked for
    const char* name = nullptr;
    int occurrence = 0;
    long delay_ms = 0;
    int seen = 0;
    long due_ms = -1; // armed once the mark is seen
    volatile std::uint32_t* reset = nullptr;
};

void write_line(int console, const char* event, const char* name)
{
    char line[160];
    const int length = std::snprintf(line, sizeof line, "cut-mark: %ld %s %s\n", monotonic_ms(), event, name);
    if (length > 0)
        (void)!write(console, line, static_cast<std::size_t>(length));
}

// The register is mapped before the start-up begins, so the cut costs one store.
bool map_reset(CutRequest& cut)
{
    const int memory = open("/dev/mem", O_RDWR | O_SYNC | O_CLOEXEC);
    if (memory < 0)
        return false;
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, malta_fpga_page);
    close(memory);
    if (page == MAP_FAILED)
        return false;
    cut.reset = reinterpret_cast<volatile std::uint32_t*>(static_cast<char*>(page) + malta_softres);
    return true;
}

// Nothing more is marked once the reset is asked for: the console's last
// mark is the cut.
[[noreturn]] void cut_now(int console, const CutRequest& cut)
{
    write_line(console, "cut", cut.name);
    *cut.reset = malta_reset_value;
    for (;;)
        pause();
}

// Arms the cut at its mark; the marks that follow before it is due are
// still reported, so the console shows every step the cut came after.
void arm_if_asked(int console, CutRequest& cut, const char* event, const char* name)
{
    if (cut.event == nullptr || cut.due_ms >= 0 || std::strcmp(cut.event, event) != 0 ||
        std::strcmp(cut.name, name) != 0 || ++cut.seen != cut.occurrence)
        return;
    cut.due_ms = monotonic_ms() + cut.delay_ms;
    if (cut.delay_ms == 0)
        cut_now(console, cut);
}

// Milliseconds poll() may wait: until the cut is due, or without end.
int wait_ms(int console, const CutRequest& cut)
{
    if (cut.due_ms < 0)
        return -1;
    const long left = cut.due_ms - monotonic_ms();
    if (left <= 0)
        cut_now(console, cut);
    return static_cast<int>(left);
}

// One write per line, so the start-up's own console lines never split it.
void report(int console, std::uint32_t mask, const char* name, CutRequest& cut)
{
    for (const EventName& event : event_names) {
        if ((mask & event.mask) == 0)
            continue;
        write_line(console, event.name, name);
        arm_if_asked(console, cut, event.name, name);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: storage_watch READY_FILE [EVENT NAME OCCURRENCE DELAY_MS]\n");
        return 2;
    }
    CutRequest cut;
    if (argc == 6) {
        cut.event = argv[2];
        cut.name = argv[3];
        cut.occurrence = std::atoi(argv[4]);
        cut.delay_ms = std::atol(argv[5]);
        if (!map_reset(cut)) {
            std::fprintf(stderr, "storage_watch: cannot map the board's reset register\n");
            return 1;
        }
    }
    const int console = open("/dev/console", O_WRONLY | O_NOCTTY);
    const int watcher = inotify_init1(IN_CLOEXEC);
    if (console < 0 || watcher < 0)
        return 1;
    int folder_of_watch[folder_count + 8] {};
    for (int i = 0; i < folder_count; ++i) {
        const int watch = inotify_add_watch(watcher, watched_folders[i].path, watched_events);
        if (watch < 0 || watch >= folder_count + 8) {
            std::fprintf(stderr, "storage_watch: cannot watch %s\n", watched_folders[i].path);
            return 1;
        }
        folder_of_watch[watch] = i;
    }
    close(open(argv[1], O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd ready{watcher, POLLIN, 0};
        if (poll(&ready, 1, wait_ms(console, cut)) <= 0)
            continue;
        const ssize_t length = read(watcher, buffer, sizeof buffer);
        if (length <= 0)
            return 1;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const WatchedFolder& folder = watched_folders[folder_of_watch[event->wd]];
            if (event->len > 0 && is_watched_name(folder, event->name))
                report(console, event->mask, event->name, cut);
        }
    }
}
