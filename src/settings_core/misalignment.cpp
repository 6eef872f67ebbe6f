// SPDX-License-Identifier: Apache-2.0
#include "settings_core/misalignment.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "settings_core/entry_reading.h"
#include "settings_core/field_display.h"
#include "settings_core/field_labels.h"

namespace {

// Positions compared ahead, and the largest shift tried: four entries.
constexpr std::size_t look_ahead = 6;
// Counted in tokens, three to an entry, so best_shift tries -12 to 12. Four is also the highest
// number count_word spells out.
constexpr long widest_shift = 12;

// Placeholder entries have no key to look for, so the searches and scores below pass over them. It
// is constexpr because a static_assert further down uses it too.
constexpr bool is_placeholder(std::size_t position)
{
    return import_entries[position].kind == EntryKind::skipped;
}

// "[Mask] (position 4)", or "the placeholder entry at position 55".
void print_entry(std::FILE* out, std::size_t position)
{
    // Positions count from 0 in the code and from 1 in the messages, hence the + 1 in each text.
    if (is_placeholder(position)) {
        std::fprintf(out, "the placeholder entry at position %zu", position + 1);
        return;
    }
    print_key(out, import_entries[position].key);
    std::fprintf(out, " (position %zu)", position + 1);
}

// The 0-based position whose key this token is, or -1.
long position_of_key(const ScannedToken& token)
{
    // An overlong token is stored cut, so its visible part could equal a key by chance; it is
    // never taken for one.
    for (std::size_t i = 0; i < import_entries.size(); ++i)
        if (!is_placeholder(i) && !token.overlong() && token.view() == import_entries[i].key)
            return static_cast<long>(i);
    return -1;
}

void print_token(std::FILE* out, const ScannedToken& token)
{
    // Tested before anything else, so a secret token shows neither its text nor whether it equals
    // a key.
    if (token.secret) {
        std::fputs("a secret value", out);
        return;
    }
    print_quoted(out, token.view());
    if (token.overlong())
        std::fputs(" (cut; the token is longer)", out);
    // Naming the owner shows that a token found in the wrong place is a key of this file, and
    // which one. A result of 0 is a real position, so only -1 means no key.
    const long owner = position_of_key(token);
    if (owner >= 0)
        std::fprintf(out, " (the key of position %ld)", owner + 1);
}

// How many of the next positions find their key when every token is
// `shift` places away from where it belongs.
int alignment_score(const TokenScan& scan, std::size_t position, long shift)
{
    // The key of position r belongs at token 3 * r. With a shift of -1, the key of position 4 is
    // looked for at token 11 instead of 12. The index is signed because it falls below 0 for the
    // first positions. At most 6 keys are compared, fewer near the end or across the placeholders.
    int score = 0;
    for (std::size_t r = position; r < import_entries.size() && r < position + look_ahead; ++r)
        if (!is_placeholder(r) && token_is(scan, static_cast<long>(3 * r) + shift, import_entries[r].key))
            ++score;
    return score;
}

// The shift that lines up most of the next keys, the smallest on a tie; 0
// with a score of 0 when none does.
long best_shift(const TokenScan& scan, std::size_t position, int& best_score)
{
    long best = 0;
    // Shift 0 is scored first and only a strictly better score replaces it, so keys found in place
    // win a tie. At equal distance the negative shift is tried first, so a tie between missing and
    // extra tokens is read as missing.
    best_score = alignment_score(scan, position, 0);
    for (long distance = 1; distance <= widest_shift; ++distance)
        for (const long shift : {-distance, distance}) {
            const int score = alignment_score(scan, position, shift);
            if (score > best_score) {
                best_score = score;
                best = shift;
            }
        }
    return best;
}

const char* count_word(long n)
{
    constexpr std::array<const char*, 5> words = {"no", "one", "two", "three", "four"};
    // Anything above four, or below zero, becomes "several"; callers pass the absolute value of a
    // shift and put the direction into words themselves.
    return n >= 0 && n < static_cast<long>(words.size()) ? words[static_cast<std::size_t>(n)] : "several";
}

// Positions 55 and 56 take any tokens, so only their count can be off.
void describe_placeholders(std::FILE* out, long shift)
{
    const long n = std::labs(shift);
    // A multiple of 3 is worded as whole entries, anything else as tokens: -3 gives "one missing
    // entry", -2 gives "two tokens too few". The shift is not 0 here, since diagnose reports
    // tokens_before only for another value.
    if (n % 3 == 0)
        std::fprintf(out, "%s %s entr%s between [Log_Del] (position 54) and [DeviceName] (position 57): the two "
                          "placeholder entries at positions 55 and 56 must both be there",
                     count_word(n / 3), shift < 0 ? "missing" : "extra", n / 3 == 1 ? "y" : "ies");
    else
        std::fprintf(out, "the placeholder entries at positions 55 and 56 have %s token%s %s", count_word(n),
                     n == 1 ? "" : "s", shift < 0 ? "too few" : "too many");
}

// An extra entry that writes the entry before it again, and whether the
// file tells which of the two values was meant.
void describe_repeat(std::FILE* out, const TokenScan& scan, std::size_t position, long shift)
{
    bool same_value = false;
    // Only a shift of exactly 3, one extra entry, can be a plain repeat. Otherwise nothing is
    // added and the sentence the caller began stands as it is. same_value is filled in by the
    // call, so it may be read only after this test.
    if (shift != 3 || !repeats_entry_before(scan, position, same_value))
        return;
    std::fputs(": it repeats the entry before it", out);
    if (same_value) {
        std::fputs(" with the same value", out);
        return;
    }
    std::fputs(" with another value, and the file does not tell which one was meant: ", out);
    print_repeated_values(out, scan, position);
    std::fputs(" (the player takes the first)", out);
}

// What the entry that lost or gained tokens still carries.
void describe_reading(std::FILE* out, const TokenScan& scan, std::size_t entry, std::size_t tokens)
{
    // Continues the sentence describe_tokens_before started, hence the colon in front. tokens is
    // how many the entry has, its key included, so below 2 there is nothing but the key, and above
    // 3 there are extra ones.
    switch (read_entry_value(scan, entry, tokens)) {
    case EntryReading::value_carried:
        std::fputs(tokens < 3 ? ": its remark is missing"
                              : ": its value is the token after its key, and the extra tokens are no part of it",
                   out);
        break;
    case EntryReading::value_lost:
        std::fputs(tokens < 2   ? ": its value and remark are missing"
                   : tokens < 3 ? ": its value is missing (its second token is its remark)"
                                : ": its value is missing (its second token is its remark), and the tokens after "
                                  "that are extra",
                   out);
        break;
    case EntryReading::left_out:
        std::fputs(": it is an entry export left out, which carries no value", out);
        break;
    case EntryReading::two_readings:
        std::fputs(tokens < 3 ? ": the file does not tell which is missing: "
                              : ": the file does not tell which belong to its value: ",
                   out);
        print_two_readings(out, scan, entry, tokens);
        break;
    }
}

// The key of `position` is found `shift` tokens early (< 0) or late (> 0):
// the tokens before it were lost or gained.
void describe_tokens_before(std::FILE* out, const TokenScan& scan, std::size_t position, long shift)
{
    const long n = std::labs(shift);
    const char* missing_or_extra = shift < 0 ? "missing" : "extra";
    // Position 0 has no entry before it to blame, and position - 1 would wrap around, so this case
    // returns first.
    if (position == 0) {
        std::fprintf(out, "%s %s token%s at the start of the file", count_word(n), missing_or_extra, n == 1 ? "" : "s");
        return;
    }
    const std::size_t before = position - 1;
    // Tokens lost or gained right after a placeholder are counted over both placeholder entries
    // together, because nothing in them tells which of the two is off.
    if (is_placeholder(before)) {
        describe_placeholders(out, shift);
        return;
    }
    // A positive multiple of 3 means whole entries were put in, and the first of them starts where
    // this position's key was expected. A negative multiple goes on to the wording below, which
    // counts what the entry before still has.
    if (shift > 0 && n % 3 == 0) {
        std::fprintf(out, "%s extra entr%s before position %zu, starting with ", count_word(n / 3),
                     n / 3 == 1 ? "y" : "ies", position + 1);
        print_token(out, scan.tokens[3 * position]);
        describe_repeat(out, scan, position, shift);
        return;
    }
    if (shift < 0)
        std::fprintf(out, "%s token%s missing", count_word(n), n == 1 ? "" : "s");
    else
        std::fprintf(out, "%s extra token%s", count_word(n), n == 1 ? "" : "s");
    std::fprintf(out, " before position %zu: entry ", position + 1);
    print_entry(out, before);
    // The entry before should have 3 tokens and the shift is added to that: -1 leaves 2, and 4
    // makes 7. The sum is held at 0 while it is still signed, because a shift below -3 would turn
    // into a huge number in size_t.
    const std::size_t tokens = static_cast<std::size_t>(3 + shift > 0 ? 3 + shift : 0);
    if (shift < 0)
        std::fprintf(out, " has %zu of its 3 tokens", tokens);
    else
        std::fprintf(out, " has %zu tokens instead of 3", tokens);
    describe_reading(out, scan, before, tokens);
}

// Editors on some desktops put a byte-order mark before the first byte, and
// one that adds it to a file that has one already makes two. A token of
// marks alone stands where a key is missing.
constexpr std::string_view byte_order_mark_bytes = "\xEF\xBB\xBF";

bool starts_with_byte_order_mark(const ScannedToken& token)
{
    std::string_view text = token.view();
    // A cut token is not judged, since its end is unknown.
    if (token.overlong() || !text.starts_with(byte_order_mark_bytes))
        return false;
    while (text.starts_with(byte_order_mark_bytes))
        text.remove_prefix(byte_order_mark_bytes.size());
    // Something must remain after the marks, a key with marks stuck to it, for this to be the
    // byte-order mark case.
    return !text.empty();
}

void describe_byte_order_mark(std::FILE* out)
{
    std::fputs("the file starts with an invisible byte-order mark (saved as \"UTF-8 with BOM\"?), which the "
               "player reads as part of the first key; save it without one",
               out);
}

void describe_misspelt_key(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    // Reading this token relies on diagnose, which answers file_ends before any other kind when
    // the position has no tokens.
    print_token(out, scan.tokens[3 * position]);
    std::fputs(" found where ", out);
    print_key(out, import_entries[position].key);
    std::fputs(" was expected; the entries after it are in place (a misspelt key?)", out);
}

void describe_missing_entries(std::FILE* out, std::size_t position, std::size_t lost)
{
    // lost counts entries from position on, so the last one named is position + lost - 1. With
    // position 4 and lost 3, the text names positions 5 to 7.
    std::fputs(lost == 1 ? "entry " : "entries ", out);
    print_entry(out, position);
    if (lost > 1) {
        std::fputs(" to ", out);
        print_entry(out, position + lost - 1);
    }
    std::fputs(lost == 1 ? " seems to be missing" : " seem to be missing", out);
}

void describe_tokens_at(std::FILE* out, const TokenScan& scan, std::size_t position, long shift)
{
    // Worded for a shift that the following keys agree on while the key of this position is not
    // found at that shift, so the text names what stands there instead of blaming the entry
    // before.
    const long n = std::labs(shift);
    std::fprintf(out, "%s token%s %s at position %zu, where ", count_word(n), n == 1 ? "" : "s",
                 shift < 0 ? "missing" : "extra", position + 1);
    print_token(out, scan.tokens[3 * position]);
    std::fputs(" was found instead of ", out);
    print_key(out, import_entries[position].key);
}

// Two neighbouring entries, each holding the other's key where its own is
// expected, with the entries after them in place (a repeated entry before
// its neighbour looks the same for those two positions, but shifts the rest).
bool is_swapped_pair(const TokenScan& scan, std::size_t position)
{
    const std::size_t next = position + 1;
    // A swap needs two real keys, so a placeholder on either side rules it out, as does the last
    // position, which has no neighbour.
    if (next >= import_entry_count || is_placeholder(position) || is_placeholder(next))
        return false;
    // One key in place among those that follow is enough. When the pair ends the list nothing
    // follows to compare, and the two crossed keys decide alone.
    const bool rest_in_place = next + 1 >= import_entry_count || alignment_score(scan, next + 1, 0) > 0;
    return rest_in_place && token_is(scan, static_cast<long>(3 * position), import_entries[next].key) &&
           token_is(scan, static_cast<long>(3 * next), import_entries[position].key);
}

void describe_swap(std::FILE* out, std::size_t position)
{
    // The keys are named in the order they stand in the file, which is the reverse of the expected
    // one.
    print_key(out, import_entries[position + 1].key);
    std::fputs(" and ", out);
    print_key(out, import_entries[position].key);
    std::fprintf(out, " are in each other's place (positions %zu and %zu): the player ignores both; swap them back",
                 position + 1, position + 2);
}

void describe_no_order(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    print_token(out, scan.tokens[3 * position]);
    std::fputs(" found where ", out);
    print_key(out, import_entries[position].key);
    std::fputs(" was expected, and no key of the next entries lines up: from here on the file does not "
               "follow the order of the entries",
               out);
}

void describe_file_end(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    // The number of tokens expected is computed from import_entry_count, but the 59 is part of the
    // text; a change to the list of entries has to change it here and in explain_file_end.
    std::fprintf(out, "the file ends before position %zu: it holds %zu of the %zu tokens of 59 entries, so "
                      "entries from ",
                 position + 1, scan.count, 3 * import_entry_count);
    print_entry(out, position);
    std::fputs(" on are missing", out);
}

// Both describe_misalignment and explain_misalignment have a case for each kind, so a new kind
// needs its words in both. clear_repair answers none for a kind it does not name.
enum class OffKind : std::uint8_t {
    file_ends, swapped_pair, no_order, tokens_before, byte_order_mark, misspelt_key, missing_entries, tokens_at
};

// Kinds returned without further values leave shift and lost at 0.
struct Diagnosis {
    OffKind kind;
    long shift = 0;       // tokens the keys that follow are away from their place
    std::size_t lost = 0; // missing_entries: how many
};

// Decides what is wrong from the tokens alone, testing the kinds in an order where each test
// relies on the earlier ones having failed. Callers pass a position whose key is not in place: for
// one that is, the usual outcome is misspelt_key with shift 0, which placeholders_end counts on.
Diagnosis diagnose(const TokenScan& scan, std::size_t position)
{
    if (tokens_of_position(scan, position) == 0)
        return {OffKind::file_ends};
    // Comes before the shifts are scored, because after a swap the later keys are still in place.
    // Shift 0 would win with up to 4 of the 6 keys compared, and the pair would be reported as a
    // misspelt key.
    if (is_swapped_pair(scan, position))
        return {OffKind::swapped_pair};
    int score = 0;
    const long shift = best_shift(scan, position, score);
    // Not one key compared was found at any shift, so the 0 in shift means nothing here.
    if (score == 0)
        return {OffKind::no_order, shift};
    // The key itself turned up at the winning shift, so this entry is whole and the fault lies in
    // the tokens before it.
    if (shift != 0 && token_is(scan, static_cast<long>(3 * position) + shift, import_entries[position].key))
        return {OffKind::tokens_before, shift};
    // The key of `position` is nowhere near: the entry itself is missing, or
    // its key is misspelt.
    if (shift == 0 && position == 0 && starts_with_byte_order_mark(scan.tokens[0]))
        return {OffKind::byte_order_mark};
    // The later keys are in place and this one is not, so the entry has its three tokens and only
    // its key is wrong.
    if (shift == 0)
        return {OffKind::misspelt_key};
    // The keys that follow come early by whole entries: with a shift of -6, the key of position 6
    // stands at token 12, where that of position 4 belongs, so 2 entries are lost. The number is
    // held to the entries left from this position on, so that position + lost - 1 stays inside the
    // list.
    if (shift < 0 && -shift % 3 == 0)
        return {OffKind::missing_entries, shift,
                std::min(static_cast<std::size_t>(-shift / 3), import_entry_count - position)};
    // What remains is a shift to the right, or one to the left that is no whole number of entries.
    return {OffKind::tokens_at, shift};
}

} // namespace

// Gives the diagnosis in terms of tokens and positions, as a phrase without a capital or a line
// break. explain_misalignment words the same diagnosis by line numbers and labels, and says what
// the player did.
void describe_misalignment(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    const Diagnosis diagnosis = diagnose(scan, position);
    switch (diagnosis.kind) {
    case OffKind::file_ends:
        describe_file_end(out, scan, position);
        break;
    case OffKind::swapped_pair:
        describe_swap(out, position);
        break;
    case OffKind::no_order:
        describe_no_order(out, scan, position);
        break;
    case OffKind::tokens_before:
        describe_tokens_before(out, scan, position, diagnosis.shift);
        break;
    case OffKind::byte_order_mark:
        describe_byte_order_mark(out);
        break;
    case OffKind::misspelt_key:
        describe_misspelt_key(out, scan, position);
        break;
    case OffKind::missing_entries:
        describe_missing_entries(out, position, diagnosis.lost);
        break;
    case OffKind::tokens_at:
        describe_tokens_at(out, scan, position, diagnosis.shift);
        break;
    }
}

namespace {

// "Gateway [Gateway]", or "the placeholder entry at position 55".
void print_label(std::FILE* out, std::size_t position)
{
    if (is_placeholder(position)) {
        std::fprintf(out, "the placeholder entry at position %zu", position + 1);
        return;
    }
    // The label is a string_view, printed by its length, and the key follows so that the entry can
    // be found in the file.
    const std::string_view label = label_of(import_entries[position].field);
    std::fprintf(out, "%.*s ", static_cast<int>(label.size()), label.data());
    print_key(out, import_entries[position].key);
}

unsigned line_of(const TokenScan& scan, std::size_t token)
{
    return token < scan.count ? static_cast<unsigned>(scan.tokens[token].line) : 0u;
}

// "line 5 has "[Dhcp]"": what stands where a key was expected.
void print_found(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    // Ends without a full stop because the callers add their own ending: no_order, misspelt_key
    // and tokens_at each continue this sentence.
    std::fprintf(out, "Line %u has ", line_of(scan, 3 * position));
    print_token(out, scan.tokens[3 * position]);
    std::fputs(" where ", out);
    print_label(out, position);
    std::fputs(" belongs", out);
}

// "has no remark, so the player took the next key as its remark": what the
// entry still carries and where the player's reading went.
void explain_what_is_missing(std::FILE* out, const TokenScan& scan, std::size_t entry, std::size_t tokens)
{
    // The tests run from the plainest case to the least certain. An entry left out by export is
    // handled first, because it has no value that could be missing. With only a key there is
    // nothing to read, and with two tokens the reading decides which one is gone.
    const EntryReading reading = read_entry_value(scan, entry, tokens);
    if (reading == EntryReading::left_out)
        std::fprintf(out, "is an entry export left out, with %zu word%s instead of 3, so the player took the %s",
                     tokens, tokens == 1 ? "" : "s", tokens < 3 ? "next words as its own" : "extra words as the next entry's");
    else if (tokens <= 1)
        std::fputs("has neither a value nor a remark, so the player took the next words as them", out);
    else if (tokens == 2 && reading == EntryReading::value_carried)
        std::fputs("has no remark, so the player took the next key as its remark", out);
    else if (tokens == 2 && reading == EntryReading::value_lost)
        std::fputs("has no value, so the player took the next word as its value", out);
    else if (tokens == 2) {
        std::fputs("has two words where three belong, and the file does not tell which is missing: ", out);
        print_two_readings(out, scan, entry, tokens);
        std::fputs("; the player took the next key as its remark", out);
    } else {
        // Reached with more than two tokens. The caller's limits on the shift make that 4 or 5
        // here.
        std::fprintf(out, "has %zu words instead of 3", tokens);
        if (reading == EntryReading::two_readings) {
            std::fputs(", and the file does not tell which belong to its value: ", out);
            print_two_readings(out, scan, entry, tokens);
        } else if (reading == EntryReading::value_lost) {
            std::fputs(" (its second word is its remark: the value is missing)", out);
        } else {
            std::fputs(" (its value is the word after its key; the extra words are no part of it)", out);
        }
        std::fputs("; the player took the extra words as the next entry's", out);
    }
}

void explain_entry_tokens(std::FILE* out, const TokenScan& scan, std::size_t entry, long tokens)
{
    print_label(out, entry);
    std::fprintf(out, " (line %u) ", line_of(scan, 3 * entry));
    explain_what_is_missing(out, scan, entry, static_cast<std::size_t>(tokens > 0 ? tokens : 0));
    // This ending takes its subject from "the player took ..." in explain_what_is_missing, so each
    // branch there has to finish with what the player took.
    std::fputs(" and ignored the entries after it", out);
}

// The entry before `position` written twice, on these lines.
void explain_repeat(std::FILE* out, const TokenScan& scan, std::size_t position, bool same_value)
{
    print_label(out, position - 1);
    // The first copy is the entry before, three tokens earlier. For position 4 the two keys are
    // tokens 9 and 12.
    std::fprintf(out, " is written twice (lines %u and %u)", line_of(scan, 3 * position - 3),
                 line_of(scan, 3 * position));
    if (same_value) {
        std::fputs(" with the same value, so the player ignored the entries after the second", out);
        return;
    }
    std::fputs(" with different values, ", out);
    print_repeated_values(out, scan, position);
    std::fputs(", and the file does not tell which one was meant; the player took the first and ignored the "
               "entries after the second",
               out);
}

void explain_tokens_before(std::FILE* out, const TokenScan& scan, std::size_t position, long shift)
{
    const long n = std::labs(shift);
    // Returning here keeps position - 1 from wrapping around in the tests that follow.
    if (position == 0) {
        std::fprintf(out, "The file has %s %s word%s before its first key, so the player ignored its entries",
                     count_word(n), shift < 0 ? "missing" : "extra", n == 1 ? "" : "s");
        return;
    }
    if (is_placeholder(position - 1)) {
        std::fprintf(out, "The placeholder entries at positions 55 and 56 have %s word%s too %s, so the player "
                          "ignored the entries after them",
                     count_word(n), n == 1 ? "" : "s", shift < 0 ? "few" : "many");
        return;
    }
    bool same_value = false;
    // The shift is tested first, so the tokens are compared only when one extra entry is possible.
    // same_value is set by that call and passed on.
    if (shift == 3 && repeats_entry_before(scan, position, same_value)) {
        explain_repeat(out, scan, position, same_value);
        return;
    }
    // Extra whole entries that are no repeat. The line named is that of the first extra token,
    // which stands where this position's key belongs.
    if (shift > 0 && n % 3 == 0) {
        std::fprintf(out, "The file has %s extra entr%s before ", count_word(n / 3), n / 3 == 1 ? "y" : "ies");
        print_label(out, position);
        std::fprintf(out, " (line %u), starting with ", line_of(scan, 3 * position));
        print_token(out, scan.tokens[3 * position]);
        std::fprintf(out, ", so the player ignored the entries after %s", n / 3 == 1 ? "it" : "them");
        return;
    }
    // Three or more tokens off cannot be pinned on the entry before, so the text names the entry
    // that follows and the line where its key was found.
    if (n > 2) {
        std::fprintf(out, "The file has %s word%s too %s before ", count_word(n), n == 1 ? "" : "s",
                     shift < 0 ? "few" : "many");
        print_label(out, position);
        // The key of `position` was found `shift` tokens away, on this line.
        const auto found_at = static_cast<std::size_t>(static_cast<long>(3 * position) + shift);
        std::fprintf(out, " (line %u), so the player ignored the entries after it", line_of(scan, found_at));
        return;
    }
    // Only shifts of -2, -1, 1 and 2 get this far, so the entry before has 1, 2, 4 or 5 tokens.
    explain_entry_tokens(out, scan, position - 1, 3 + shift);
}

void explain_missing_entries(std::FILE* out, const TokenScan& scan, std::size_t position, std::size_t lost)
{
    print_label(out, position);
    if (lost > 1) {
        std::fputs(" to ", out);
        print_label(out, position + lost - 1);
    }
    // The token at 3 * position is what the file holds in place of the first missing entry, so its
    // line is the one the missing entries belong before.
    std::fprintf(out, " %s missing (before line %u), so the player ignored the entries after %s",
                 lost == 1 ? "is" : "are", line_of(scan, 3 * position), lost == 1 ? "it" : "them");
}

void explain_swap(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    // Names the entries in the order they should have, while the two lines are given as they
    // follow in the file.
    print_label(out, position);
    std::fputs(" and ", out);
    print_label(out, position + 1);
    std::fprintf(out, " are in each other's place (lines %u and %u), so the player ignored both; swap them back",
                 line_of(scan, 3 * position), line_of(scan, 3 * position + 3));
}

void explain_file_end(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    // No line is given, since the position has no token to take one from.
    std::fputs("The file ends before ", out);
    print_label(out, position);
    std::fprintf(out, " (it has %zu of the %zu words of 59 entries), so every entry from there on is missing",
                 scan.count, 3 * import_entry_count);
}

void explain_tokens_at(std::FILE* out, const TokenScan& scan, std::size_t position, long shift)
{
    // print_found says what stands there, and the rest of the sentence adds how many words the
    // file is off by.
    print_found(out, scan, position);
    const long n = std::labs(shift);
    std::fprintf(out, ": the file has %s word%s too %s there, so the player ignored the entries after it",
                 count_word(n), n == 1 ? "" : "s", shift < 0 ? "few" : "many");
}

} // namespace

// Same diagnosis as describe_misalignment, worded as full sentences without a final stop. Both go
// through diagnose, so the two texts cannot disagree about the kind of fault.
void explain_misalignment(std::FILE* out, const TokenScan& scan, std::size_t position)
{
    const Diagnosis diagnosis = diagnose(scan, position);
    switch (diagnosis.kind) {
    case OffKind::file_ends:
        explain_file_end(out, scan, position);
        break;
    case OffKind::swapped_pair:
        explain_swap(out, scan, position);
        break;
    case OffKind::no_order:
        print_found(out, scan, position);
        std::fputs(", and the entries after it follow no order the player knows, so it ignored them", out);
        break;
    case OffKind::tokens_before:
        explain_tokens_before(out, scan, position, diagnosis.shift);
        break;
    case OffKind::byte_order_mark:
        std::fputs("The file starts with an invisible byte-order mark (saved as \"UTF-8 with BOM\"?), so the player "
                   "did not recognise its first key; save it without one",
                   out);
        break;
    case OffKind::misspelt_key:
        print_found(out, scan, position);
        std::fputs(" (a misspelt key?), so the player ignored that entry; the entries after it are in place", out);
        break;
    case OffKind::missing_entries:
        explain_missing_entries(out, scan, position, diagnosis.lost);
        break;
    case OffKind::tokens_at:
        explain_tokens_at(out, scan, position, diagnosis.shift);
        break;
    }
}

bool entry_before_has_tokens_off(const TokenScan& scan, std::size_t position, std::size_t& tokens)
{
    // Set before any return, so the caller reads the number of a whole entry when the answer is
    // false.
    tokens = 3;
    // The first position has no entry before it, and tokens missing from a placeholder cannot be
    // put down to one of the two.
    if (position == 0 || is_placeholder(position - 1))
        return false;
    const Diagnosis diagnosis = diagnose(scan, position);
    // Two tokens off is still one entry's: a key alone, or a value and a
    // remark with a blank each. Three or more is an entry, not a token.
    if (diagnosis.kind != OffKind::tokens_before || diagnosis.shift < -2 || diagnosis.shift > 2)
        return false;
    // The shift is between -2 and 2 and not 0, so the result is 1, 2, 4 or 5.
    tokens = static_cast<std::size_t>(3 + diagnosis.shift);
    return true;
}

namespace {

// The first position after the two placeholder entries, and [Log_Del]'s
// before them.
constexpr std::size_t after_placeholders = 56;
// Counted from 0, so the messages call these two positions 54 and 57.
constexpr std::size_t log_del_position = 53;
// The positions are written as numbers here and in several messages. Moving an entry stops the
// build at this point instead of letting the repair work on the wrong ones.
static_assert(import_entries[after_placeholders].key == "[DeviceName]" &&
              import_entries[log_del_position].key == "[Log_Del]" && is_placeholder(log_del_position + 1) &&
              is_placeholder(log_del_position + 2) && !is_placeholder(after_placeholders));

// The widest shift the placeholder entries are written again for: both lost,
// or two tokens of each too many.
constexpr long widest_placeholder_shift = 6;

// The tokens between [Log_Del]'s value and [DeviceName]'s key, `shift`
// tokens more or fewer than they should be: the player drops all of them,
// so writing them again is sure, unless one is another entry's key (that
// entry's value may be meant) other than [Log_Del] written again with the
// same value.
bool placeholders_rewritable(const TokenScan& scan, long shift)
{
    // Token 159 is the key of [Log_Del] and 160 its value, while [DeviceName] belongs at token
    // 168. With a shift of -6 its key is at 162.
    const std::size_t log_del = 3 * log_del_position;
    const long device_name = static_cast<long>(3 * after_placeholders) + shift;
    // Once the key is found at device_name, every token before it exists, so the loop below can
    // index them without a further test.
    if (shift == 0 || std::labs(shift) > widest_placeholder_shift || !token_is(scan, device_name, "[DeviceName]"))
        return false;
    // Starts at the remark of [Log_Del], so its key and value are never among the tokens to be
    // dropped. For a shift of -6 only token 161 is looked at, for 6 those from 161 to 173.
    for (std::size_t i = log_del + 2; i < static_cast<std::size_t>(device_name); ++i) {
        if (position_of_key(scan.tokens[i]) < 0)
            continue;
        // A second [Log_Del] may go only if the token after it equals the value already kept, so
        // dropping it loses nothing. The index is checked because a key can be the last token of
        // the file.
        const bool same_log_del = token_is(scan, static_cast<long>(i), import_entries[log_del_position].key) &&
                                  i + 1 < scan.count && same_token(scan.tokens[i + 1], scan.tokens[log_del + 1]);
        if (!same_log_del)
            return false;
    }
    return true;
}

} // namespace

void print_entry_label(std::FILE* out, std::size_t position)
{
    // Lets callers outside the unnamed namespace name an entry exactly as the explanations here
    // do.
    print_label(out, position);
}

// Chooses a repair only where the tokens leave one reading. What count holds depends on the
// answer: for realign_entry the tokens the entry before has, for insert_missing_entries the number
// of entries to put in.
ClearRepair clear_repair(const TokenScan& scan, std::size_t position, std::size_t& count)
{
    // An entry that is one or two tokens off is settled here. If its tokens can be read in two
    // ways no repair is offered, since choosing would mean guessing the value.
    if (entry_before_has_tokens_off(scan, position, count))
        return read_entry_value(scan, position - 1, count) == EntryReading::two_readings ? ClearRepair::none
                                                                                          : ClearRepair::realign_entry;
    const Diagnosis diagnosis = diagnose(scan, position);
    // Replaces the 3 left by the call above; it is 0 for each kind but missing_entries.
    count = diagnosis.lost;
    bool same_value = false;
    switch (diagnosis.kind) {
    case OffKind::byte_order_mark:
        return ClearRepair::drop_byte_order_mark;
    case OffKind::swapped_pair:
        return ClearRepair::swap_pair;
    case OffKind::missing_entries:
        return ClearRepair::insert_missing_entries;
    case OffKind::tokens_before:
        // The entry before this position is a placeholder, which entry_before_has_tokens_off
        // always declines, so a shift of one or two tokens arrives here as well as larger ones.
        if (position == after_placeholders)
            return placeholders_rewritable(scan, diagnosis.shift) ? ClearRepair::rewrite_placeholders
                                                                  : ClearRepair::none;
        // A repeated entry is dropped only when both copies have the same value; with two
        // different values the file does not say which one to keep.
        return diagnosis.shift == 3 && repeats_entry_before(scan, position, same_value) && same_value
                   ? ClearRepair::drop_repeated_entry
                   : ClearRepair::none;
    // A file that ends early, entries in no order, a misspelt key and tokens off at the position
    // itself are left for a person to put right.
    default:
        return ClearRepair::none;
    }
}

// Where [DeviceName]'s key stands, the placeholder entries before it being
// off; -1 when they are not.
long placeholders_end(const TokenScan& scan)
{
    // Diagnoses [DeviceName]'s position directly, whatever else in the file is off. If its key is
    // in place the kind is not tokens_before, and the answer is -1.
    const Diagnosis diagnosis = diagnose(scan, after_placeholders);
    if (diagnosis.kind != OffKind::tokens_before || !placeholders_rewritable(scan, diagnosis.shift))
        return -1;
    // An index into the tokens: a shift of -3, one placeholder entry lost, gives 165.
    return static_cast<long>(3 * after_placeholders) + diagnosis.shift;
}
