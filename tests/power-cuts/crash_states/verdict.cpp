// SPDX-License-Identifier: Apache-2.0
#include "verdict.h"

#include <algorithm>

namespace {

// Judges crash states in three steps: record bytes become a letter map, the map becomes a record
// class, and the class with the disks' findings becomes a verdict. judge_states finds each state's
// findings by fingerprint and hands them to judge_state, which classifies the record, checks for
// losses and unexplained bytes, and looks at the next boot last. Problems gather in one
// StateVerdict, whose verdict word is set by the first of them, so the order of the checks is
// their order of precedence.
std::span<const std::uint8_t> sector_of(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t sector_size)
{
    if (at >= bytes.size())
        return {};
    return bytes.subspan(at, std::min(sector_size, bytes.size() - at));
}

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // The four-iterator form compares lengths too: a 2-byte tail never equals a 4-byte sector,
    // while two empty spans are equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool all_of_letters(std::string_view map, std::string_view letters)
{
    // True for an empty map, so classify_record has to turn that away first.
    return std::all_of(map.begin(), map.end(), [&](char c) { return letters.find(c) != std::string_view::npos; });
}

void add_problem(StateVerdict& result, const char* verdict, const std::string& problem)
{
    // Later problems only lengthen the text: a state already "lost" stays so when a torn record is
    // added.
    if (result.verdict == "ok")
        result.verdict = verdict;
    result.problems += problem + "; ";
}

std::string record_words(const StateVerdict& result, std::string_view map)
{
    if (map == no_record_file)
        return "there is no record file";
    return std::string("the record is ") + record_class_name(result.record) + " (sectors " + std::string(map) + ")";
}

void judge_next_boot(const DiskFindings& findings, StateVerdict& result)
{
    // A boot that did not close is judged by its end alone; the findings about its record and
    // stick are not consulted.
    if (findings.next_end != "closed") {
        add_problem(result, "next-boot-failed", "the next boot ended by " + findings.next_end);
        return;
    }
    if (findings.next_record_new && findings.next_stick_as_allowed)
        return;
    // The record as the crash left it and the text file still there to
    // apply: a new record counts, beside a text file the next start could
    // not read (a stick whose directory kept it while its FAT freed it).
    const bool kept =
        findings.next_record_kept || (findings.next_record_new && result.record == RecordClass::new_record);
    // The text file must be there both before and after the boot; one that only appears afterwards
    // is not accepted.
    if (findings.text_left && kept && findings.next_text_left)
        return;
    const std::string record = findings.next_record_new    ? "new"
                               : findings.next_record_kept ? "as the crash left it"
                                                           : "neither new nor as the crash left it";
    // With the text file gone, the last branch is reached only with a new record, so what failed
    // there is next_stick_as_allowed.
    if (!findings.next_record_new && !findings.next_text_left)
        add_problem(result, "lost", "after the next boot the record is " + record + " and the text file is gone");
    else
        add_problem(result, "next-boot-wrong",
                    "after the next boot the record is " + record +
                        (findings.next_text_left ? " and the text file is still there"
                                                 : " and the stick holds more than may stay"));
}

} // namespace

std::string record_sector_map(std::span<const std::uint8_t> found, std::span<const std::uint8_t> old_record,
                              std::span<const std::uint8_t> new_record, std::size_t sector_size)
{
    // Going to the longest of the three lets a file's missing or extra tail show in the map.
    const std::size_t longest = std::max({found.size(), old_record.size(), new_record.size()});
    std::string map;
    // sector_size must not be 0, or the loop would not advance.
    for (std::size_t at = 0; at < longest; at += sector_size) {
        const auto here = sector_of(found, at, sector_size);
        const bool old_bytes = same(here, sector_of(old_record, at, sector_size));
        const bool new_bytes = same(here, sector_of(new_record, at, sector_size));
        map += old_bytes && new_bytes ? '=' : old_bytes ? 'o' : new_bytes ? 'n' : 'x';
    }
    return map;
}

SectorRange torn_record_sectors(const AppliedWrite& torn_part, std::uint64_t offset)
{
    const std::uint64_t end = torn_part.from + torn_part.count;
    // A part that ends before the record starts touches none of it; returning here also keeps the
    // unsigned subtraction below from wrapping.
    if (end <= offset)
        return {};
    const std::uint64_t from = std::max(torn_part.from, offset);
    return {from - offset, end - from};
}

const char* record_class_name(RecordClass record)
{
    switch (record) {
    case RecordClass::old_record: return "old";
    case RecordClass::new_record: return "new";
    case RecordClass::torn_by_request: return "torn";
    case RecordClass::mixed: return "mixed";
    }
    return "?";
}

RecordClass classify_record(std::string_view map, const SectorRange* tear)
{
    if (map == no_record_file || map.empty() || !all_of_letters(map, "on="))
        return RecordClass::mixed;
    // A map of '=' alone passes this test first, so it counts as old, not new.
    if (all_of_letters(map, "o="))
        return RecordClass::old_record;
    if (all_of_letters(map, "n="))
        return RecordClass::new_record;
    if (tear == nullptr)
        return RecordClass::mixed;
    for (std::size_t sector = 0; sector < map.size(); ++sector) {
        // The first comparison keeps the subtraction from wrapping. With a tear of {3, 2}, sector
        // 4 gives 1 < 2 and counts as written; sector 2 does not.
        const bool written = sector >= tear->from && sector - tear->from < tear->count;
        if (map[sector] != '=' && map[sector] != (written ? 'n' : 'o'))
            return RecordClass::mixed;
    }
    return RecordClass::torn_by_request;
}

StateVerdict judge_state(StateKind kind, const SectorRange* tear, const DiskFindings& findings)
{
    StateVerdict result{classify_record(findings.record_map, kind == StateKind::torn ? tear : nullptr), "ok", ""};
    // Returns with no problem text, unlike every other verdict but "ok".
    if (findings.status == DiskFindings::Status::unread) {
        result.verdict = "unread";
        return result;
    }
    if (findings.status == DiskFindings::Status::harness_failed) {
        add_problem(result, "harness-failed", "the disks could not be made or checked");
        return result;
    }
    // A record that is not new is acceptable only while the text file remains to be applied again.
    if (result.record != RecordClass::new_record && !findings.text_left)
        add_problem(result, "lost", record_words(result, findings.record_map) + " and the text file is gone");
    if (result.record == RecordClass::mixed)
        add_problem(result, "torn-record",
                    record_words(result, findings.record_map) + ", which no torn request of it explains");
    if (findings.booted)
        judge_next_boot(findings, result);
    return result;
}

// The results point into both spans, so the arrays behind them must outlive the returned vector.
std::vector<JudgedState> judge_states(std::span<const ListedState> states, std::span<const FindingsOf> findings)
{
    std::vector<JudgedState> judged;
    for (const ListedState& state : states) {
        const auto found = std::find_if(findings.begin(), findings.end(),
                                        [&](const FindingsOf& f) { return f.fingerprint == state.fingerprint; });
        if (found == findings.end()) {
            DiskFindings missing;
            missing.status = DiskFindings::Status::harness_failed;
            judged.push_back({&state, nullptr, judge_state(state.kind, nullptr, missing)});
            continue;
        }
        judged.push_back({&state, &found->findings,
                          judge_state(state.kind, state.tears_record ? &state.tear : nullptr, found->findings)});
    }
    return judged;
}
