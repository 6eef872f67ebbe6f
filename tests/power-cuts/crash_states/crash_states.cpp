// SPDX-License-Identifier: Apache-2.0
#include "crash_states.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

namespace {

// The drive an entry writes to, or nullptr.
const Drive* drive_written(std::span<const Drive> drives, const LogEntry& entry)
{
    const int drive = drive_of(drives, entry.sector);
    return drive >= 0 ? &drives[static_cast<std::size_t>(drive)] : nullptr;
}

// A sector that lies on no drive gives false, so step() files such a write as durable at once.
bool on_cached_drive(std::span<const Drive> drives, const LogEntry& entry)
{
    const Drive* drive = drive_written(drives, entry);
    return drive != nullptr && drive->cached;
}

bool on_unflushed_drive(std::span<const Drive> drives, const LogEntry& entry)
{
    const Drive* drive = drive_written(drives, entry);
    return drive != nullptr && drive->unflushed;
}

AppliedWrite whole(const WriteLog& log, std::size_t entry)
{
    return {entry, 0, log.entries[entry].sectors};
}

// The writes durable and pending at each instant, walked once. An
// unflushed drive's writes count as durable for the cached drive's states
// and are also listed apart: no flush in the log is theirs.
struct Walk {
    // Indices here may be out of log order: a flush appends older pending writes behind newer
    // write-through ones. With cached write 0, write-through write 1 and its own flush 2, flush 3
    // leaves {1, 0}, which is why in_log_order() sorts.
    std::vector<std::size_t> durable;
    std::vector<std::size_t> pending;
    std::vector<std::size_t> unflushed;
    bool previous_was_write_through = false;

    // Must be called once for each entry, in log order, and only after the states of that instant
    // are built: until then the lists hold just the entries before `index`.
    void step(const WriteLog& log, std::span<const Drive> drives, std::size_t index)
    {
        const LogEntry& entry = log.entries[index];
        if (is_write(entry)) {
            const bool cached = on_cached_drive(drives, entry);
            (cached ? pending : durable).push_back(index);
            if (on_unflushed_drive(drives, entry))
                unflushed.push_back(index);
            previous_was_write_through = !cached;
            return;
        }
        // A flush right after a write-through drive's write is that write's own.
        if (is_flush(entry) && !previous_was_write_through) {
            // Pending is one list for the whole log, so a flush makes the writes of every cached
            // drive durable together.
            durable.insert(durable.end(), pending.begin(), pending.end());
            pending.clear();
        }
        // Cleared by the skipped flush as well, so only one flush is put down to a write-through
        // write. A second flush straight after it empties the pending list.
        previous_was_write_through = false;
    }
};

// The order matters twice: sectors_written() lets a later write replace an earlier one on the same
// sector, and add_unique() needs one sequence for one set of writes, however the caller gathered
// it.
std::vector<AppliedWrite> in_log_order(const WriteLog& log, std::vector<std::size_t> entries)
{
    std::sort(entries.begin(), entries.end());
    std::vector<AppliedWrite> writes;
    for (std::size_t entry : entries)
        writes.push_back(whole(log, entry));
    return writes;
}

// The states found so far, each set of writes once.
struct States {
    std::vector<CrashState> list;
    std::set<std::vector<std::uint64_t>> seen;
};

// The key has four numbers for each write, so a whole write 3 of 8 sectors adds 3, 0, 8, 0. Kind,
// instant and detail are not part of it: the first state found with a set of writes stays under
// its own kind, and later equals are dropped. The order of calls in crash_states() therefore
// decides the label.
void add_unique(States& states, CrashState state)
{
    std::vector<std::uint64_t> key;
    for (const AppliedWrite& write : state.writes)
        key.insert(key.end(), {write.entry, write.from, write.count, static_cast<std::uint64_t>(write.unreadable)});
    if (states.seen.insert(std::move(key)).second)
        states.list.push_back(std::move(state));
}

// Advances the caller's state, so repeated calls give a sequence fixed by the starting value
// alone. Overflow wraps, as the type is unsigned.
std::uint64_t splitmix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// The subsets of N pending writes the wide bound takes, as bit masks:
// every one, or a seeded sample when there are too many. STREAM keeps the
// samples of two drives at one instant apart.
std::vector<std::uint64_t> subset_masks(std::size_t pending, const WideBound& wide, std::size_t instant,
                                        std::uint64_t stream = 0)
{
    std::vector<std::uint64_t> masks;
    // The limit has to stay below 64, since shifting a 64-bit one by 64 is undefined. Twelve
    // pending writes give 4096 masks; none give the single mask 0, the state with nothing pending
    // kept.
    if (pending <= wide.every_subset_up_to) {
        for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << pending); ++mask)
            masks.push_back(mask);
        return masks;
    }
    // The sample depends only on the seed, the instant and the stream, so a run can be repeated
    // exactly and one instant's draws do not shift those of another.
    std::uint64_t state = wide.seed ^ (instant * 0x2545f4914f6cdd1du) ^ (stream * 0x9e3779b97f4a7c15u);
    for (std::size_t i = 0; i < wide.sampled_subsets; ++i) {
        // Only the first 64 pending writes are chosen from; more never occur.
        std::uint64_t mask = splitmix64(state);
        // Cuts the draw down to the bits that stand for a write: 13 pending writes leave masks
        // from 0 to 8191. At 64 every bit is in use and the shift would be undefined. Draws may
        // repeat; add_unique() drops the copies.
        if (pending < 64)
            mask &= (std::uint64_t{1} << pending) - 1;
        masks.push_back(mask);
    }
    return masks;
}

void add_pending_states(const WriteLog& log, const Walk& walk, std::size_t instant, States& states,
                        const WideBound& wide)
{
    std::vector<std::size_t> all = walk.durable;
    all.insert(all.end(), walk.pending.begin(), walk.pending.end());
    // With nothing written yet this is the empty state, the disks as they were before the run. It
    // also comes first, so a subset that keeps everything is reported as a prefix.
    add_unique(states, {StateKind::prefix, instant, 0, "", in_log_order(log, all)});
    for (std::size_t lost : walk.pending) {
        std::vector<std::size_t> kept;
        for (std::size_t entry : all)
            if (entry != lost)
                kept.push_back(entry);
        add_unique(states, {StateKind::drop, instant, lost, "", in_log_order(log, kept)});
    }
    // A single pending write kept alone is the prefix state again. With two, each lone write
    // equals the drop of the other, and add_unique() keeps the drop.
    if (walk.pending.size() >= 2) {
        for (std::size_t alone : walk.pending) {
            std::vector<std::size_t> kept = walk.durable;
            kept.push_back(alone);
            add_unique(states, {StateKind::alone, instant, alone, "", in_log_order(log, kept)});
        }
    }
    if (!wide.on)
        return;
    // Many masks repeat the states above. With two pending writes, mask 3 is the prefix and masks
    // 1 and 2 are the drops, so only mask 0, both lost, is new.
    for (std::uint64_t mask : subset_masks(walk.pending.size(), wide, instant)) {
        std::vector<std::size_t> kept = walk.durable;
        for (std::size_t i = 0; i < walk.pending.size() && i < 64; ++i)
            if (mask >> i & 1)
                kept.push_back(walk.pending[i]);
        add_unique(states, {StateKind::subset, instant, 0, "", in_log_order(log, kept)});
    }
}

// Every subset of the unflushed drive's writes so far (a sample beyond the
// limit), with every other write so far kept: the other drives' prefix.
void add_unflushed_states(const WriteLog& log, const Walk& walk, std::size_t instant, States& states,
                          const WideBound& wide)
{
    if (!wide.on || walk.unflushed.empty())
        return;
    // An unflushed write-through write also sits in the durable list, so it is taken out here;
    // otherwise it would be kept in every state, whatever the mask says.
    std::vector<std::size_t> others = walk.pending;
    for (std::size_t entry : walk.durable)
        if (std::find(walk.unflushed.begin(), walk.unflushed.end(), entry) == walk.unflushed.end())
            others.push_back(entry);
    for (std::uint64_t mask : subset_masks(walk.unflushed.size(), wide, instant, 1)) {
        std::vector<std::size_t> kept = others;
        for (std::size_t i = 0; i < walk.unflushed.size() && i < 64; ++i)
            if (mask >> i & 1)
                kept.push_back(walk.unflushed[i]);
        add_unique(states, {StateKind::unflushed, instant, 0, "", in_log_order(log, kept)});
    }
}

// The k a tear of a request of SECTORS takes: every one up to EVERY, else
// the first, the middle and the last.
std::vector<std::uint64_t> tear_parts(std::uint64_t sectors, std::uint64_t every)
{
    std::vector<std::uint64_t> parts;
    // A one-sector request gives no parts, as it is either written or not. Four sectors give 1, 2
    // and 3.
    if (sectors <= every) {
        for (std::uint64_t part = 1; part < sectors; ++part)
            parts.push_back(part);
    } else {
        // Twenty sectors with a limit of 16 give 1, 10 and 19. Parts that coincide in a short
        // request do no harm, since equal states count once.
        parts = {1, sectors / 2, sectors - 1};
    }
    return parts;
}

// Everything before the request is taken as kept, pending writes included, so the tear is the only
// damage in these states.
void add_torn_states(const WriteLog& log, const Walk& walk, std::size_t instant, States& states,
                     std::span<const std::uint64_t> parts)
{
    const std::uint64_t sectors = log.entries[instant].sectors;
    std::vector<std::size_t> before = walk.durable;
    before.insert(before.end(), walk.pending.begin(), walk.pending.end());
    for (std::uint64_t part : parts) {
        for (bool first : {true, false}) {
            std::vector<AppliedWrite> writes = in_log_order(log, before);
            // The request is newer than all the writes before it, so appending it after the sort
            // keeps log order. The last 3 of 8 sectors start at sector 5 of the request.
            writes.push_back({instant, first ? 0 : sectors - part, part});
            add_unique(states, {StateKind::torn, instant, instant,
                                (first ? "first " : "last ") + std::to_string(part), std::move(writes)});
        }
    }
}

bool on_flash_drive(std::span<const Drive> drives, const LogEntry& entry)
{
    const Drive* drive = drive_written(drives, entry);
    return drive != nullptr && drive->flash;
}

// A program or erase cut part done: its first sectors are on the chip; in
// the wide bound, the sector it was programming then reads as all ones or
// as garbage.
void add_cut_program_states(const WriteLog& log, const Walk& walk, std::size_t instant, States& states,
                            const WideBound& wide)
{
    const std::uint64_t sectors = log.entries[instant].sectors;
    std::vector<std::uint64_t> parts;
    // A write of 16 sectors is cut in 15 places, one of 128 sectors only after 64, and one of a
    // single sector nowhere.
    if (sectors <= flash_cut_every_sector_up_to) {
        for (std::uint64_t part = 1; part < sectors; ++part)
            parts.push_back(part);
    } else {
        parts.push_back(sectors / 2);
    }
    for (std::uint64_t part : parts) {
        std::vector<AppliedWrite> writes = in_log_order(log, walk.durable);
        writes.push_back({instant, 0, part});
        const std::string detail = "first " + std::to_string(part);
        // `writes` is copied, not moved, because the unreadable states below are built from it.
        add_unique(states, {StateKind::cut, instant, instant, detail, writes});
        // The patterns hold unreadable_sector_bytes bytes, and apply_state() copies a full sector
        // from them, so a larger sector would be read past their end.
        if (!wide.on || log.sector_size > unreadable_sector_bytes)
            continue;
        using Unreadable = AppliedWrite::Unreadable;
        for (Unreadable how : {Unreadable::ones, Unreadable::garbage}) {
            std::vector<AppliedWrite> spoilt = writes;
            // Counted from zero, sector `part` is the one right after those written: with 3 done,
            // sectors 0 to 2 hold the request's bytes and sector 3 is spoilt. It exists because
            // `part` is less than the length.
            spoilt.push_back({instant, part, 1, how});
            add_unique(states, {StateKind::unreadable, instant, instant,
                                detail + (how == Unreadable::ones ? " ones" : " garbage"), std::move(spoilt)});
        }
    }
}

// What an unreadable sector holds: all ones, or bits of neither the old
// nor the new bytes (a fixed pattern, the same at every run).
const std::uint8_t* unreadable_bytes(AppliedWrite::Unreadable how)
{
    static const auto ones = [] {
        std::array<std::uint8_t, unreadable_sector_bytes> bytes{};
        bytes.fill(0xff);
        return bytes;
    }();
    static const auto garbage = [] {
        std::array<std::uint8_t, unreadable_sector_bytes> bytes{};
        std::uint64_t state = 0x6761726261676521u;
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(splitmix64(state));
        return bytes;
    }();
    return how == AppliedWrite::Unreadable::ones ? ones.data() : garbage.data();
}

// Takes the running hash, so calls can be chained over several pieces. A length of zero returns it
// unchanged and never reads `bytes`, which may then be null.
std::uint64_t fnv1a(std::uint64_t hash, const std::uint8_t* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return hash;
}

// The bytes each sector holds in STATE, for the sectors its writes touch.
std::map<std::uint64_t, const std::uint8_t*> sectors_written(const WriteLog& log,
                                                            std::span<const std::uint8_t> log_bytes,
                                                            const CrashState& state)
{
    // A later write replaces the pointer of an earlier one, so each sector ends with its last
    // content. The map's ascending order also gives state_fingerprint() a fixed order. The
    // pointers lead into `log_bytes`, which must outlive the map.
    std::map<std::uint64_t, const std::uint8_t*> sectors;
    for (const AppliedWrite& write : state.writes) {
        const LogEntry& entry = log.entries[write.entry];
        // `i` counts within the request and serves both the disk sector and the data offset. The
        // last 3 sectors of an 8-sector write at sector 100 run from i = 5 to 7 and land on 105 to
        // 107.
        for (std::uint64_t i = write.from; i < write.from + write.count; ++i)
            sectors[entry.sector + i] = write.unreadable == AppliedWrite::Unreadable::no
                                            ? log_bytes.data() + entry.data + i * log.sector_size
                                            : unreadable_bytes(write.unreadable);
    }
    return sectors;
}

} // namespace

const char* state_kind_name(StateKind kind)
{
    switch (kind) {
    case StateKind::prefix: return "prefix";
    case StateKind::drop: return "drop";
    case StateKind::alone: return "alone";
    case StateKind::subset: return "subset";
    case StateKind::unflushed: return "unflushed";
    case StateKind::torn: return "torn";
    case StateKind::cut: return "cut";
    case StateKind::unreadable: return "unreadable";
    }
    return "?";
}

int drive_of(std::span<const Drive> drives, std::uint64_t sector)
{
    for (std::size_t i = 0; i < drives.size(); ++i)
        if (sector >= drives[i].first && sector - drives[i].first < drives[i].sectors)
            return static_cast<int>(i);
    return -1;
}

std::vector<CrashState> crash_states(const WriteLog& log, std::span<const Drive> drives,
                                     std::span<const std::size_t> torn, const WideBound& wide)
{
    States states;
    Walk walk;
    // Instant n means that entries 0 to n - 1 are complete, so n entries have n + 1 instants. The
    // last one has pending states but no request in flight.
    for (std::size_t instant = 0; instant <= log.entries.size(); ++instant) {
        add_pending_states(log, walk, instant, states, wide);
        add_unflushed_states(log, walk, instant, states, wide);
        if (instant == log.entries.size())
            break;
        const LogEntry& entry = log.entries[instant];
        // At most one branch runs. A write listed in `torn` gets every tear length even when the
        // wide bound is off, and on a flash drive it is torn rather than cut. Listed entries that
        // are not writes are ignored.
        if (std::find(torn.begin(), torn.end(), instant) != torn.end() && is_write(entry))
            add_torn_states(log, walk, instant, states, tear_parts(entry.sectors, UINT64_MAX));
        else if (is_write(entry) && on_flash_drive(drives, entry))
            add_cut_program_states(log, walk, instant, states, wide);
        else if (is_write(entry) && wide.on)
            add_torn_states(log, walk, instant, states, tear_parts(entry.sectors, wide.tear_every_sector_up_to));
        walk.step(log, drives, instant);
    }
    // A member of a local is not moved on return by itself; without the move the whole list would
    // be copied.
    return std::move(states.list);
}

std::size_t sampled_instants(const WriteLog& log, std::span<const Drive> drives, const WideBound& wide)
{
    if (!wide.on)
        return 0;
    std::size_t sampled = 0;
    Walk walk;
    // This must visit the same instants as crash_states() and use the same limit as
    // subset_masks(), or the count no longer matches the sampling done. One instant adds two when
    // both lists are over the limit.
    for (std::size_t index = 0; index <= log.entries.size(); ++index) {
        sampled += walk.pending.size() > wide.every_subset_up_to ? 1 : 0;
        sampled += walk.unflushed.size() > wide.every_subset_up_to ? 1 : 0;
        if (index < log.entries.size())
            walk.step(log, drives, index);
    }
    return sampled;
}

std::size_t hidden_flush_risks(const WriteLog& log, std::span<const Drive> drives)
{
    std::size_t risks = 0;
    Walk walk;
    for (std::size_t index = 0; index < log.entries.size(); ++index) {
        // Tested before step(), which clears the flag this depends on.
        if (is_flush(log.entries[index]) && walk.previous_was_write_through && !walk.pending.empty())
            ++risks;
        walk.step(log, drives, index);
    }
    return risks;
}

std::vector<HeldContent> writes_holding(const WriteLog& log, std::span<const std::uint8_t> log_bytes,
                                        std::span<const std::uint8_t> content)
{
    std::vector<HeldContent> found;
    for (std::size_t index = 0; index < log.entries.size(); ++index) {
        const LogEntry& entry = log.entries[index];
        // Empty content would match at the start of every write, so it finds nothing instead.
        if (!is_write(entry) || content.empty())
            continue;
        const std::uint64_t length = entry.sectors * log.sector_size;
        // The bound keeps the comparison within this write's data, and content need not fill its
        // last sector. With 512-byte sectors, a 4-sector write and 1000 bytes of content, offsets
        // 0, 512 and 1024 are tried. Only the first match in a write is reported.
        for (std::uint64_t at = 0; at + content.size() <= length; at += log.sector_size) {
            if (std::memcmp(log_bytes.data() + entry.data + at, content.data(), content.size()) == 0) {
                found.push_back({index, at / log.sector_size});
                break;
            }
        }
    }
    return found;
}

std::uint64_t entry_bytes_hash(const WriteLog& log, std::span<const std::uint8_t> log_bytes, std::size_t entry)
{
    const LogEntry& logged = log.entries[entry];
    if (!is_write(logged))
        return fnv1a(0xcbf29ce484222325u, nullptr, 0);
    return fnv1a(0xcbf29ce484222325u, log_bytes.data() + logged.data, logged.sectors * log.sector_size);
}

void apply_state(const WriteLog& log, std::span<const std::uint8_t> log_bytes, const CrashState& state,
                 std::span<std::uint8_t> image)
{
    for (const auto& [sector, bytes] : sectors_written(log, log_bytes, state)) {
        const std::uint64_t at = sector * log.sector_size;
        // A sector that does not fit wholly inside the image is skipped.
        if (at + log.sector_size <= image.size())
            std::memcpy(image.data() + at, bytes, log.sector_size);
    }
}

std::uint64_t state_fingerprint(const WriteLog& log, std::span<const std::uint8_t> log_bytes,
                                const CrashState& state, std::span<const std::uint8_t> image)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const auto& [sector, bytes] : sectors_written(log, log_bytes, state)) {
        const std::uint64_t at = sector * log.sector_size;
        // A sector rewritten with the bytes it already held adds nothing, so such a state hashes
        // like one without that write. This needs the image from before the run, not one that
        // apply_state() has changed. The size test comes first to keep the comparison inside the
        // image.
        if (at + log.sector_size <= image.size() && std::memcmp(image.data() + at, bytes, log.sector_size) == 0)
            continue;
        // The sector number is hashed along with the bytes, so the same content at two different
        // places gives different input to the hash.
        hash = fnv1a(hash, reinterpret_cast<const std::uint8_t*>(&sector), sizeof sector);
        hash = fnv1a(hash, bytes, log.sector_size);
    }
    return hash;
}
