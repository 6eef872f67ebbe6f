// SPDX-License-Identifier: Apache-2.0
// The verdict of each crash state. The checks of a pair of disks (the
// record, the stick's files, the checkers, a boot) run once for every
// distinct pair; the verdict is then judged state by state, because it
// depends on the state too: a record torn sector by sector is what a torn
// request leaves, and nothing else may leave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crash_states.h"

// A record file against the old and the new one, sector by sector: 'o'
// where it holds the old bytes only, 'n' the new bytes only, '=' where the
// old and the new agree and it holds them, 'x' where it holds neither (or
// ends early, or goes on past both). One letter a sector of the longest of
// the three; a 0-byte file is all 'x'.
std::string record_sector_map(std::span<const std::uint8_t> found, std::span<const std::uint8_t> old_record,
                              std::span<const std::uint8_t> new_record, std::size_t sector_size = 512);

// The map of a state with no record file at all.
inline constexpr std::string_view no_record_file = "-";

// Sectors [from, from + count) of the record file.
struct SectorRange {
    std::uint64_t from = 0;
    std::uint64_t count = 0;
    bool operator==(const SectorRange&) const = default;
};

// The sectors of the record file a torn state's part of the record's
// request wrote: the request held the record from its sector OFFSET on.
SectorRange torn_record_sectors(const AppliedWrite& torn_part, std::uint64_t offset);

enum class RecordClass {
    old_record,
    new_record,
    torn_by_request, // new where the torn request wrote, old elsewhere
    mixed,           // anything else: no file, a short one, bytes of neither
};

const char* record_class_name(RecordClass record);

// TEAR is the record's sectors the state's torn request wrote, or nullptr
// when the state tore no request of the record (a flash program cut part
// done tears no file: its file system's checksums keep the old node).
RecordClass classify_record(std::string_view map, const SectorRange* tear);

// What the checks found on one distinct pair of disks.
struct DiskFindings {
    enum class Status { checked, unread, harness_failed };
    Status status = Status::checked;
    std::string record_map{no_record_file}; // as the next mount finds it
    bool text_left = false;                 // QuillonSetting.txt still on the stick
    bool message_left = false;
    std::string home_check = "-";           // clean or repair
    std::string stick_check = "-";          // clean, dirty or repair
    bool booted = false;
    // After the boot that follows the crash (when booted):
    std::string next_end = "-";             // closed, or how else it ended
    bool next_record_new = false;
    bool next_record_kept = false;          // byte for byte as the crash left it
    bool next_text_left = false;
    bool next_stick_as_allowed = false;     // nothing left but what may stay
};

struct StateVerdict {
    RecordClass record;
    std::string verdict; // ok, lost, torn-record, next-boot-failed, next-boot-wrong, harness-failed, unread
    std::string problems;
};

// The state's verdict from its kind, its tear and its disks' findings.
// Losses come first: the record not new and the text file gone, after the
// crash or after the next boot. Then a record neither old nor new that the
// state's tear does not explain. Then a next boot that failed or ended
// otherwise than with the new record, or with the record as the crash left
// it (new or not) and the text file still there to apply.
StateVerdict judge_state(StateKind kind, const SectorRange* tear, const DiskFindings& findings);

// A state as the "states" listing names it.
struct ListedState {
    std::size_t id = 0;
    StateKind kind = StateKind::prefix;
    std::size_t instant = 0;
    std::string fingerprint;
    bool tears_record = false; // a part of the record's request, TEAR, is written
    SectorRange tear;
};

struct FindingsOf {
    std::string fingerprint;
    DiskFindings findings;
};

struct JudgedState {
    const ListedState* state;
    const DiskFindings* findings; // nullptr when its disks were not checked
    StateVerdict verdict;
};

// Every state judged with the findings of its disks: states with equal
// disks share the findings, never the verdict.
std::vector<JudgedState> judge_states(std::span<const ListedState> states, std::span<const FindingsOf> findings);
