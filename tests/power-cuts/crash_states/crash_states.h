// SPDX-License-Identifier: Apache-2.0
// The crash states of a write log: what the disks could hold had the power
// gone at some instant of the logged run. Both drives sit behind one log, so
// the log's order is the order the guest's requests reached them (one IDE
// channel: one request at a time).
//
// A drive with a write cache makes a write durable only at the next flush;
// a write-through drive makes it durable when it is done (QEMU then follows
// each write with a flush of its own, which flushes nothing else). At an
// instant, the writes since the last flush of a cached drive are pending:
// the cache may have written any of them back. The bound: for each instant,
// the state with every pending write, each state with one pending write
// lost, and each with only one pending write kept (2k + 1 states for k
// pending writes); and for each torn request (the record's), the instant it
// was in flight with its first k or last k 512-byte sectors written, k from
// 1 to its length less one. Equal states (the same writes) count once.
//
// A flash drive is write-through, and every write to it is a program or an
// erase of the chip, which a cut can leave half done. The chip programs in
// address order, so each write is also cut after its first k sectors: k
// from 1 to its length less one for a program of up to 16 sectors (8 KiB),
// half its length for a longer one (an erase of a 64-KiB block).
//
// A USB stick mounted without `sync` is write-through to the emulator (the
// guest sees no write cache, so it sends the stick no flush: every flush in
// the log is /home's or the emulator's own after a stick write), but a
// cheap stick may acknowledge writes it has not stored yet. Such a drive
// (`unflushed`) is never flushed in the log, so its writes are pending
// until the run's end. Only the wide bound takes its states: at each
// instant, every subset of its writes so far (sampled beyond the limit, as
// the cached drive's pending writes are) with the other drives' writes so
// far all kept; the states of the cached drive keep all of its writes, and
// a multi-sector write of it is torn as any other request.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "write_log.h"

struct Drive {
    std::string name;
    std::uint64_t first;   // first sector of the drive in the log's numbering
    std::uint64_t sectors;
    bool cached;           // has a write cache that only a flush empties
    bool flash = false;    // a chip's cells: each write may be cut part done
    // Acknowledges writes it may not have stored, and is never flushed.
    bool unflushed = false;
};

// Writes of a flash drive up to this many sectors are cut after each sector.
inline constexpr std::uint64_t flash_cut_every_sector_up_to = 16;
// The largest sector an unreadable flash sector is made for.
inline constexpr std::size_t unreadable_sector_bytes = 4096;

enum class StateKind {
    prefix, // every pending write kept
    drop,   // one pending write lost
    alone,  // one pending write kept alone
    subset, // any other subset of the pending writes (the wide bound)
    unflushed, // a subset of an unflushed drive's writes, the others' all kept (the wide bound)
    torn,   // a request in flight with its first or last k sectors written
    cut,    // a flash program or erase cut after its first k sectors
    unreadable, // the same, and the sector it was programming unreadable
};

// How far the search goes beyond the narrow bound of the comment above.
struct WideBound {
    bool on = false;
    // Every subset of the pending writes (of the cached drive, and of an
    // unflushed one) while they are at most this many; beyond,
    // `sampled_subsets` of them drawn with `seed`.
    std::size_t every_subset_up_to = 12;
    std::size_t sampled_subsets = 4096;
    std::uint64_t seed = 1;
    // Every multi-sector request of any drive torn, not only the record's:
    // every k up to this many sectors, and k = 1, half and length less one
    // of a longer one.
    std::uint64_t tear_every_sector_up_to = 16;
};

// A part of a logged write that reaches the disk: sectors [from, from + count)
// of the request.
struct AppliedWrite {
    std::size_t entry;
    std::uint64_t from;
    std::uint64_t count;
    // The sectors hold not the request's bytes but what a program cut in
    // its midst leaves: all ones (an erase) or bits of neither.
    enum class Unreadable : std::uint8_t { no, ones, garbage };
    Unreadable unreadable = Unreadable::no;
    bool operator==(const AppliedWrite&) const = default;
    auto operator<=>(const AppliedWrite&) const = default;
};

struct CrashState {
    StateKind kind;
    std::size_t instant;  // entries before it had completed
    std::size_t subject;  // the write dropped, kept alone or torn (kind != prefix)
    std::string detail;   // "first 3" or "last 2" for a torn write
    std::vector<AppliedWrite> writes; // in log order
};

const char* state_kind_name(StateKind kind);

// The drive a sector belongs to, or -1.
int drive_of(std::span<const Drive> drives, std::uint64_t sector);

// Every crash state within the bound, in a fixed order: by instant, then
// prefix, drops, lone writes, other subsets, an unflushed drive's subsets,
// torn writes. TORN lists the writes to tear.
std::vector<CrashState> crash_states(const WriteLog& log, std::span<const Drive> drives,
                                     std::span<const std::size_t> torn, const WideBound& wide = {});

// Instants whose pending writes were too many for every subset: sampled
// (a cached drive's and an unflushed one's each count).
std::size_t sampled_instants(const WriteLog& log, std::span<const Drive> drives, const WideBound& wide);

// Flushes the log attributes to a write-through drive's write while a
// cached drive had pending writes: a flush of the cached drive right after
// it would not be logged (QEMU skips a flush with nothing new to flush), so
// its writes stay pending longer here than they were.
std::size_t hidden_flush_risks(const WriteLog& log, std::span<const Drive> drives);

// A write whose data holds a content whole, from its sector SECTOR on.
struct HeldContent {
    std::size_t entry;
    std::uint64_t sector;
    bool operator==(const HeldContent&) const = default;
};

// The writes whose data holds CONTENT whole, starting at a sector boundary.
std::vector<HeldContent> writes_holding(const WriteLog& log, std::span<const std::uint8_t> log_bytes,
                                        std::span<const std::uint8_t> content);

// A hash of the bytes write ENTRY carries (of nothing for any other entry):
// two logs of one run agree when their entries, sectors and these agree.
std::uint64_t entry_bytes_hash(const WriteLog& log, std::span<const std::uint8_t> log_bytes, std::size_t entry);

// Lays STATE's writes over IMAGE (the disks before the run, in the log's
// numbering).
void apply_state(const WriteLog& log, std::span<const std::uint8_t> log_bytes, const CrashState& state,
                 std::span<std::uint8_t> image);

// A fingerprint of the disks STATE leaves: equal for states whose disks
// are byte for byte equal (the sectors that differ from IMAGE, hashed).
std::uint64_t state_fingerprint(const WriteLog& log, std::span<const std::uint8_t> log_bytes,
                                const CrashState& state, std::span<const std::uint8_t> image);
