// storage_watch: runs on the emulated board beside the start-up and prints
// one console line per storage step it sees (the record opened, written and
// closed, the stick's files opened and deleted, the resolver file written),
// so the host can aim power cuts at those steps and tell afterwards which
// steps had happened when the power went. It only watches: nothing of the
// start-up is slowed or changed but for the scheduling of this process.
//
//   storage_watch READY_FILE
//
// Lines: "cut-mark: MS EVENT NAME", MS the board's monotonic clock in ms.
// READY_FILE is created once every watch is in place.
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

// One write per line, so the start-up's own console lines never split it.
void report(int console, std::uint32_t mask, const char* name)
{
    for (const EventName& event : event_names) {
        if ((mask & event.mask) == 0)
            continue;
        char line[160];
        const int length = std::snprintf(line, sizeof line, "cut-mark: %ld %s %s\n", monotonic_ms(), event.name, name);
        if (length > 0 && write(console, line, static_cast<std::size_t>(length)) < 0)
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: storage_watch READY_FILE\n");
        return 2;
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
        const ssize_t length = read(watcher, buffer, sizeof buffer);
        if (length <= 0)
            return 1;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const WatchedFolder& folder = watched_folders[folder_of_watch[event->wd]];
            if (event->len > 0 && is_watched_name(folder, event->name))
                report(console, event->mask, event->name);
        }
    }
}
