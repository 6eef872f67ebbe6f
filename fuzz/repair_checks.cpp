// SPDX-License-Identifier: Apache-2.0
#include "repair_checks.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "import_model.h"
#include "memory_output.h"
#include "settings_core/entry_reading.h"
#include "settings_core/repair.h"

namespace {

// A file with every one of its tokens, split as the player splits them.
struct SplitText {
    // The view and the offsets in `tokens` belong together: `token(i)` cuts at offsets that only
    // mean something in this text. The bytes are held elsewhere and must stay in place for as long
    // as tokens are read.
    std::string_view text;
    std::vector<TokenRange> tokens;
    std::string_view token(std::size_t i) const
    {
        return text.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
    }
};

// The room of `tokens` is kept from one input to the next.
void split(std::string_view text, SplitText& split_text)
{
    split_text.text = text;
    split_text.tokens.clear();
    // Each search resumes at the end of the last token, and an empty range means no token is left,
    // so a file without tokens leaves the list empty.
    for (TokenRange range = next_token(text, 0); range.begin < range.end; range = next_token(text, range.end))
        split_text.tokens.push_back(range);
}

// The repaired file is the original with its tokens [first, first + removed)
// replaced by `added` others: every other token, and every byte before the
// first replaced token and after the last, is as it was.
void check_splice(const SplitText& original, const SplitText& repaired, std::size_t first, std::size_t removed,
                  std::size_t added)
{
    FUZZ_CHECK(first + removed <= original.tokens.size(), "a repair replaces tokens the file has");
    // The check above keeps this subtraction from going below zero. With one entry put back into a
    // file of 9 tokens, `removed` is 0 and `added` is 3, so 12 tokens are expected.
    FUZZ_CHECK(repaired.tokens.size() == original.tokens.size() - removed + added,
               "a repair adds or removes only the tokens of the entries it repairs");
    for (std::size_t i = 0; i < first; ++i)
        FUZZ_CHECK(repaired.token(i) == original.token(i), "a repair keeps every token before the entries it repairs");
    // Tokens after the splice shift by `added - removed`. With first 3, removed 2 and added 3, the
    // original's token 5 must be the repaired file's token 6. Since i is at least `removed`, the
    // subtraction done first cannot wrap.
    for (std::size_t i = first + removed; i < original.tokens.size(); ++i)
        FUZZ_CHECK(repaired.token(i - removed + added) == original.token(i),
                   "a repair keeps every token after the entries it repairs");
    // `first` equals the token count when entries are added at the very end. No token begins
    // there, so the whole original text is the head that must be kept.
    const std::size_t head = first < original.tokens.size() ? original.tokens[first].begin : original.text.size();
    // When nothing is removed the tail starts where the head stops, so the two together cover
    // every byte of the original. Otherwise the bytes between the first and the last replaced
    // token are left out of the comparison.
    const std::size_t tail = removed > 0 ? original.tokens[first + removed - 1].end : head;
    FUZZ_CHECK(repaired.text.substr(0, head) == original.text.substr(0, head) &&
                   repaired.text.ends_with(original.text.substr(tail)),
               "a repair keeps every byte around the entries it repairs");
}

// True for any verdict but a key mismatch, so it says nothing about whether the entry's value was
// accepted.
bool key_taken(const Replay& replay, std::size_t position)
{
    return replay.positions[position].verdict != Verdict::key_mismatch;
}

bool same_field(const PlayerSettings& a, const PlayerSettings& b, Field field)
{
    // The field's whole room is compared, not just its value: bytes after a text's end count too.
    // Both records therefore have to descend from the same stored record for equal values to
    // compare equal.
    const FieldLayout& field_layout = layout_of(field);
    const auto room = [&](const PlayerSettings& settings) { return settings.bytes.data() + field_layout.offset; };
    return std::memcmp(room(a), room(b), field_layout.room) == 0;
}

// What one repair's check needs, mostly by reference, so it is valid only during the pass of the
// loop in check_repairs() that builds it.
struct RepairCase {
    std::span<const std::uint8_t> text;
    const SplitText& original;
    const SplitText& repaired;
    const Replay& replayed; // the repaired file on the record
    const Replay& damaged;  // the file as it was, on the record
    const PlayerSettings& record;
    // Counted in entries, not tokens: an entry is three tokens, so this one's first token is 3 *
    // position.
    std::size_t position;
    // Set by repair_at(), and its unit depends on the repair: entries to put back for
    // check_inserted(), tokens the damaged entry had for check_realigned().
    std::size_t count;
};

void check_marks_dropped(const RepairCase& c)
{
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    check_splice(c.original, c.repaired, 0, 1, 1);
    std::string_view key = c.original.token(0);
    // Marks can be stacked, so all leading ones are taken off: a key behind two marks loses 6
    // bytes. The check below also requires that there was at least one.
    while (key.starts_with(byte_order_mark))
        key.remove_prefix(byte_order_mark.size());
    FUZZ_CHECK(c.original.token(0).starts_with(byte_order_mark) && c.repaired.token(0) == key,
               "dropping the byte-order marks drops their bytes and nothing else");
    std::size_t count = 0;
    FUZZ_CHECK(repair_at(c.replayed, 0, count) != ClearRepair::drop_byte_order_mark,
               "a file whose byte-order marks were dropped has none left");
}

void check_swapped(const RepairCase& c)
{
    // For position 2 the pair is tokens 6 to 11: the entry at 6 to 8 trades places with the one at
    // 9 to 11, and the token count stays as it was.
    const std::size_t first = 3 * c.position;
    check_splice(c.original, c.repaired, first, 6, 6);
    for (std::size_t i = 0; i < 3; ++i)
        FUZZ_CHECK(c.repaired.token(first + i) == c.original.token(first + 3 + i) &&
                       c.repaired.token(first + 3 + i) == c.original.token(first + i),
                   "a swap exchanges the two entries whole");
    FUZZ_CHECK(key_taken(c.replayed, c.position) && key_taken(c.replayed, c.position + 1),
               "two entries swapped back both find their keys");
}

void check_inserted(const RepairCase& c)
{
    // Entries past the end of the import table have no rule to check against, so the count is cut
    // there: at the last position at most one entry is expected back.
    const std::size_t count = std::min(c.count, import_entry_count - c.position);
    check_splice(c.original, c.repaired, 3 * c.position, 0, 3 * count);
    for (std::size_t position = c.position; position < c.position + count; ++position) {
        FUZZ_CHECK(key_taken(c.replayed, position), "an entry put back finds its key");
        // The key alone would not show that the right value was written, so the field is compared
        // with the record too, except for a skipped entry.
        const EntryRule& rule = import_entries[position];
        FUZZ_CHECK(rule.kind == EntryKind::skipped || same_field(c.replayed.after, c.record, rule.field),
                   "an entry put back gives its field the record's value");
    }
}

// The entry before `position` had `count` tokens and is written again in
// its place, so that the entries after it are back in theirs.
void check_realigned(const RepairCase& c)
{
    // The repair is offered at the entry after the damaged one, so the position must be at least
    // 1. At position 2 with a count of 2, entry 1 is repaired: tokens 3 and 4 give way to three
    // new ones.
    const std::size_t entry = c.position - 1;
    check_splice(c.original, c.repaired, 3 * entry, c.count, 3);
    FUZZ_CHECK(key_taken(c.replayed, entry) && key_taken(c.replayed, c.position),
               "an entry written again, and the one after it, find their keys");
    const EntryRule& rule = import_entries[entry];
    PlayerSettings expected = c.record;
    // The reading comes from the replay of the damaged file, since the repaired one no longer
    // shows what was lost. If the value survived, it is the entry's second token, applied over the
    // record as an import would; if not, the record's own value stays expected.
    if (read_entry_value(c.damaged.scan, entry, c.count) == EntryReading::value_carried)
        apply_value(rule, c.original.token(3 * entry + 1), expected);
    FUZZ_CHECK(same_field(c.replayed.after, expected, rule.field),
               "an entry written again holds the value its repair names: the file's, or else the record's");
}

// The entry that lost its value is written with the record's, or left out
// where no file can carry that value: its field keeps the record's either way.
void check_value_restored(const RepairCase& c)
{
    // No splice is checked here, because the number of tokens written depends on whether the entry
    // is rewritten or left out.
    const EntryRule& rule = import_entries[c.position];
    FUZZ_CHECK(rule.kind == EntryKind::skipped || same_field(c.replayed.after, c.record, rule.field),
               "an entry whose value was lost takes the record's value");
}

std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

void check_repairs(std::span<const std::uint8_t> text, const Replay& replay, const PlayerSettings& record)
{
    static SplitText original;
    static SplitText repaired;
    static MemoryOutput output;
    // The original is split at most once per call, and only when some repair is offered. The flag
    // must start false each time, since the static room still holds the previous input's tokens.
    bool split_done = false;
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        std::size_t count = 0;
        const ClearRepair repair = repair_at(replay, position, count);
        if (repair == ClearRepair::none)
            continue;
        // Each repair is made on the file as it came, never on an earlier repair's result. The
        // output is shared, so the last repaired text must not be used after this restart.
        FUZZ_CHECK(write_repaired_text(restart_output(output), text, replay, position, record),
                   "a repair that is offered can be made");
        const std::string_view repaired_text = output_text(output);
        if (!split_done) {
            split(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), original);
            split_done = true;
        }
        split(repaired_text, repaired);
        Replay replayed;
        // The repaired file has to be replayed on the same record as the damaged one, or the field
        // comparisons would measure the difference between records.
        replayed.before = record;
        replay_in_memory(bytes_of(repaired_text), replayed);
        const RepairCase c{text, original, repaired, replayed, replay, record, position, count};
        switch (repair) {
        case ClearRepair::none:
            break;
        case ClearRepair::drop_byte_order_mark:
            check_marks_dropped(c);
            break;
        case ClearRepair::swap_pair:
            check_swapped(c);
            break;
        case ClearRepair::insert_missing_entries:
            check_inserted(c);
            break;
        case ClearRepair::realign_entry:
            check_realigned(c);
            break;
        case ClearRepair::restore_value:
            check_value_restored(c);
            break;
        // Held to the rules every repair keeps (made, and the result read).
        case ClearRepair::drop_repeated_entry:
        // These get no check of their own here: that the repair could be written and its result
        // replayed is all that is asked.
        case ClearRepair::rewrite_placeholders:
        case ClearRepair::shift_values_back:
            break;
        }
    }
}
