// SPDX-License-Identifier: Apache-2.0
#include "settings_core/check_report.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/misalignment.h"
#include "settings_core/write_back.h"
#include "settings/record_fields.h"

namespace {

// The name tells every verdict apart, while the label is the word for the report's column and may
// be shared: key_mismatch and unknown_word both read "ignored". Labels have at most 9 characters,
// the width print_position gives them.
struct VerdictWords {
    Verdict verdict;
    const char* name;
    const char* label;
};

// Both words of each verdict, in the order of Verdict.
constexpr VerdictWords verdict_words[] = {
    {Verdict::dropped, "dropped", "dropped"},
    {Verdict::applied, "applied", "applied"},
    {Verdict::unchanged, "unchanged", "unchanged"},
    {Verdict::left_out, "left_out", "left-out"},
    {Verdict::key_mismatch, "key_mismatch", "ignored"},
    {Verdict::unknown_word, "unknown_word", "ignored"},
    {Verdict::too_long, "too_long", "refused"},
    {Verdict::leftover, "leftover", "leftover"},
    {Verdict::misread, "misread", "misread"},
    {Verdict::value_lost, "value_lost", "lost"},
    {Verdict::misplaced, "misplaced", "misplaced"},
};

// verdict_label and verdict_name index the table by the verdict's number, so a row out of place
// would give the wrong word. The size is tied to misplaced as the last verdict; one added after it
// needs this bound moved along with its row.
constexpr bool verdict_words_in_order()
{
    for (std::size_t i = 0; i < std::size(verdict_words); ++i)
        if (static_cast<std::size_t>(verdict_words[i].verdict) != i)
            return false;
    return std::size(verdict_words) == static_cast<std::size_t>(Verdict::misplaced) + 1;
}
static_assert(verdict_words_in_order());

template <std::size_t Capacity>
void print_slot(std::FILE* out, const TokenSlot<Capacity>& slot)
{
    // The secret mark is tested first, so neither the text nor the note on its length is printed
    // for such a token.
    if (slot.secret) {
        std::fputs("a secret value", out);
        return;
    }
    // An overlong token is shown by the start the slot kept. The 32-byte key slot, for example,
    // keeps 31 characters and its terminator, so the note says 31.
    print_quoted(out, slot.view());
    if (slot.overlong)
        std::fprintf(out, " (cut: the token is longer than %zu characters)", Capacity - 1);
}

// A cut value is compared with no word: its end is unknown.
void print_unknown_word(std::FILE* out, Field field, const EntrySlots& slots)
{
    print_slot(out, slots.value);
    print_no_word_of_field(out, field, slots.value.overlong ? std::string_view() : slots.value.view());
}

// A wireless key given as 64 hex digits, the other form of a WPA key, is
// one character too long for its field; the passphrase is what fits.
bool looks_like_hex_key(Field field, const EntrySlots& slots)
{
    // The value slot keeps 63 characters, so a key of 64 digits arrives as 63 digits with overlong
    // set; the last digit cannot be tested here.
    const std::string_view kept = slots.value.view();
    return field == Field::WiFi_Encryption && slots.value.overlong &&
           std::all_of(kept.begin(), kept.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Two limits can refuse a value: the 64-byte slot, which carries 63 characters, and the field's
// own room. Past the slot's limit the true length is lost, so the message gives the limits and no
// count; otherwise the slot holds the whole value and its length is exact.
void print_too_long(std::FILE* out, Field field, const EntrySlots& slots)
{
    // The room includes the terminator, so a field with room 33 takes 32 characters.
    const std::size_t most = layout_of(field).room - 1u;
    if (slots.value.overlong) {
        std::fprintf(out, "the value is longer than %zu characters, the most one value can carry; this field "
                          "takes at most %zu",
                     sizeof slots.value.text - 1, most);
        if (looks_like_hex_key(field, slots))
            std::fputs("; a key written as 64 hex digits does not fit: enter the passphrase instead", out);
        return;
    }
    // A secret is named instead of quoted, but its length is still given, as that is what has to
    // be shortened.
    if (slots.value.secret)
        std::fputs("the secret value", out);
    else
        print_slot(out, slots.value);
    std::fprintf(out, " has %zu characters; this field takes at most %zu", slots.value.view().size(), most);
}

void print_key_mismatch(std::FILE* out, const EntrySlots& slots, std::size_t tokens_read)
{
    // With no token read here, the key slot still holds a key from an earlier entry, and quoting
    // it would report something this position never had.
    if (tokens_read == 0) {
        std::fputs("nothing left to read: the file has ended", out);
        return;
    }
    std::fputs("found ", out);
    // In a shifted file a password can land in the key slot, so it goes through print_slot, which
    // hides a marked token.
    print_slot(out, slots.key);
    std::fputs(" instead of this key", out);
}

// The value a field took. A secret token can reach a field that is not
// secret itself (a file that ends right after the key that follows a
// password), so the slot's mark is heeded as well as the field's.
void print_taken(std::FILE* out, const Replay& replay, std::size_t position)
{
    const Field field = import_entries[position].field;
    if (replay.positions[position].slots.value.secret && !is_secret_field(field))
        std::fputs("a secret value", out);
    else
        print_field_content(out, replay.after, field, Secrets::masked, false);
}

// The old value is printed only when with_record is set; without it the line gives the new value
// alone.
void print_change(std::FILE* out, const Replay& replay, std::size_t position, bool with_record)
{
    if (with_record) {
        print_field_content(out, replay.before, import_entries[position].field, Secrets::masked, false);
        std::fputs(" -> ", out);
    }
    print_taken(out, replay, position);
}

void print_misread(std::FILE* out, const Replay& replay, std::size_t position, bool with_record)
{
    const Field field = import_entries[position].field;
    print_slot(out, replay.positions[position].slots.value);
    // The number is read back from the settings after the replay and not worked out from the
    // token, so the line shows what was really stored.
    std::fprintf(out, " is no number from 0 to 255; the player stores %d instead",
                 static_cast<int>(read_code(replay.after, field)));
    if (with_record)
        std::fprintf(out, " (was %d)", static_cast<int>(read_code(replay.before, field)));
}

// Text fields and coded fields are read by different functions, so the layout's type decides which
// pair of values is compared.
bool field_changed(const Replay& replay, Field field)
{
    const FieldLayout& field_layout = layout_of(field);
    if (field_layout.type == FieldType::text)
        return read_text(replay.before, field) != read_text(replay.after, field);
    return read_code(replay.before, field) != read_code(replay.after, field);
}

// The remark export writes stands where the value belongs: what the player
// does with it. Export's remark is shown, never a secret token.
void print_lost_value(std::FILE* out, const Replay& replay, std::size_t position, bool with_record)
{
    const EntryRule& rule = import_entries[position];
    std::fputs("no value: the word after the key is ", out);
    // The token after a password key carries the secret mark even when it is just a remark, so
    // here the remark is mentioned without its text.
    if (replay.positions[position].slots.value.secret)
        std::fputs("the remark export writes for this entry", out);
    else
        std::fprintf(out, "this entry's remark \"%s\"", export_remark(rule).text);
    // Whether the field differs after the replay decides the wording: a remark that was stored
    // shows as a change, one that was not leaves the old content to be printed.
    if (field_changed(replay, rule.field)) {
        std::fputs(", which the player takes as the value: ", out);
        print_change(out, replay, position, with_record);
    } else {
        std::fputs(", so the field keeps ", out);
        print_taken(out, replay, position);
    }
}

// The player takes the value, but it is another entry's: which one, when
// the shift is sure. A password that moved here stays hidden.
void print_misplaced(std::FILE* out, const Replay& replay, std::size_t position)
{
    const ValueShift& shift = replay.shift;
    std::fputs("the player takes ", out);
    print_slot(out, replay.positions[position].slots.value);
    // import_entry_count serves as "no entry" here. It must be ruled out before print_entry_label,
    // which needs a real position.
    const std::size_t owner = owner_of_value(shift, position);
    // An owner is named only for a sure shift and from its first position on. Outside that the
    // line says no more than that values may have moved.
    if (!shift.sure || position < shift.first)
        std::fputs(", but the values below may have moved by a line", out);
    else if (owner == import_entry_count)
        std::fputs(", but it looks like a value inserted above the values that moved down", out);
    else {
        std::fputs(", but it looks like the value of ", out);
        print_entry_label(out, owner);
    }
}

void print_position(std::FILE* out, const Replay& replay, std::size_t position, bool with_record)
{
    // The key is a view, so it is printed with an explicit length and not as a terminated string.
    // Positions count from 0 in the code and from 1 in the report.
    const std::string_view key = import_entries[position].key.empty() ? "(any key)" : import_entries[position].key;
    std::fprintf(out, "%2zu %-26.*s %-9s ", position + 1, static_cast<int>(key.size()), key.data(),
                 verdict_label(replay.positions[position].verdict));
    print_position_detail(out, replay, position, with_record);
    std::fputc('\n', out);
}

// The lead lets both reports share the text: an arrow below the position's line, or nothing where
// the summary has already written "off at position".
void print_explanation(std::FILE* out, const Replay& replay, std::size_t position, const char* lead)
{
    std::fputs(lead, out);
    describe_misalignment(out, replay.scan, position);
    std::fputc('\n', out);
}

// A password with blanks, when its key was read into this position's key
// slot.
void print_password_note(std::FILE* out, const Replay& replay, std::size_t position)
{
    const std::size_t words = password_words_at(replay, position);
    if (words < 2)
        return;
    std::fputs("   -> ", out);
    // print_password_words ends the line itself, so no newline is added here.
    print_password_words(out, words);
}

// The verdicts under which the field's content after the replay comes from this entry's value.
// value_lost is absent because it depends on whether the field changed, which value_source_at
// tests; misplaced is absent because that value belongs elsewhere.
bool sets_its_field(Verdict verdict)
{
    return verdict == Verdict::applied || verdict == Verdict::unchanged || verdict == Verdict::leftover ||
           verdict == Verdict::misread;
}

void print_position_warnings(std::FILE* out, const Replay& replay, const NetworkWarnings& warnings,
                             std::size_t position)
{
    // Notes are printed here along with warnings, while print_warning_summary passes over them.
    for (std::size_t i = 0; i < warnings.count; ++i)
        if (position_of_field(warnings.items[i].field) == position) {
            std::fputs("   -> ", out);
            print_labelled_network_warning(out, replay.after, warnings.items[i], value_source_at(replay, position));
            std::fputc('\n', out);
        }
}

// The entries with a network warning, in one line before the verdict.
void print_warning_summary(std::FILE* out, const NetworkWarnings& warnings)
{
    const std::size_t count = warnings.warnings();
    if (count == 0)
        return;
    std::fprintf(out, "warnings: %zu value%s the player takes but its network cannot work with:", count,
                 count == 1 ? "" : "s");
    // The separator turns into a comma only after an item has been printed, so a skipped note
    // leaves no stray comma. Two warnings read "A (position 3), B (position 7)".
    const char* before = " ";
    for (std::size_t i = 0; i < warnings.count; ++i) {
        const NetworkWarning& warning = warnings.items[i];
        if (is_note(warning.finding))
            continue;
        const std::string_view key = layout_of(warning.field).key;
        std::fprintf(out, "%s%.*s (position %zu)", before, static_cast<int>(key.size()), key.data(),
                     position_of_field(warning.field) + 1);
        before = ", ";
    }
    std::fputc('\n', out);
}

// The explanations again, where a long report ends and is read first.
void print_where_it_went_off(std::FILE* out, const Replay& replay)
{
    // The test is the one print_check_report uses, so the summary repeats the same positions that
    // were explained above.
    for (std::size_t position = 0; position < import_entry_count; ++position)
        if (starts_misalignment(replay, position)) {
            std::fprintf(out, "off at position %zu: ", position + 1);
            print_explanation(out, replay, position, "");
        }
}

// Every password with blanks in the part of the file the player reads, by
// its line, wherever its key landed.
void print_passwords_with_blanks(std::FILE* out, const TokenScan& scan)
{
    // The player reads three tokens for each of 59 entries, so tokens from the 178th on are
    // ignored. The smaller count keeps the loop inside a shorter file.
    const std::size_t read = std::min(scan.count, 3 * import_entry_count);
    for (std::size_t i = 0; i < read; ++i) {
        const ScannedToken& token = scan.tokens[i];
        // password_words is given the key's token, as in password_words_at, and so the text
        // printed below is the key and not the password.
        const std::size_t words = password_words(token);
        if (words < 2)
            continue;
        std::fprintf(out, "note: line %u, %s: ", static_cast<unsigned>(token.line), token.text);
        print_password_words(out, words);
    }
}

} // namespace
const char* verdict_label(Verdict verdict)
{
    // The verdict is used as the index without a search, which holds because
    // verdict_words_in_order is checked at compile time.
    return verdict_words[static_cast<std::size_t>(verdict)].label;
}

const char* verdict_name(Verdict verdict)
{
    return verdict_words[static_cast<std::size_t>(verdict)].name;
}

// Prints the detail without a newline, which print_position adds. The switch has no default, so a
// compiler that warns about unhandled enumerators can point to a new verdict that has no case.
void print_position_detail(std::FILE* out, const Replay& replay, std::size_t position, bool with_record)
{
    const EntryRule& rule = import_entries[position];
    const ReplayedPosition& replayed = replay.positions[position];
    switch (replayed.verdict) {
    case Verdict::dropped:
        std::fputs("read and not used", out);
        break;
    case Verdict::applied:
        print_change(out, replay, position, with_record);
        break;
    case Verdict::unchanged:
        print_taken(out, replay, position);
        break;
    case Verdict::left_out:
        std::fputs("left out on export: this file does not set the field", out);
        break;
    case Verdict::key_mismatch:
        // The slots alone cannot tell a wrong key from the end of the file, since they keep old
        // content; the token count from the scan settles it.
        print_key_mismatch(out, replayed.slots, tokens_of_position(replay.scan, position));
        break;
    case Verdict::unknown_word:
        print_unknown_word(out, rule.field, replayed.slots);
        break;
    case Verdict::too_long:
        print_too_long(out, rule.field, replayed.slots);
        break;
    // A read at the end of the file leaves its slot untouched. In a file of four tokens, the
    // fourth is the second entry's key, and the value slot still holds the first entry's value,
    // which the second entry then takes.
    case Verdict::leftover:
        std::fputs("the file ends after this key, so the value is the one left over from the entry before: ", out);
        print_change(out, replay, position, with_record);
        break;
    case Verdict::misread:
        print_misread(out, replay, position, with_record);
        break;
    case Verdict::value_lost:
        print_lost_value(out, replay, position, with_record);
        break;
    case Verdict::misplaced:
        print_misplaced(out, replay, position);
        break;
    }
}

// The first position of each run of positions whose key is off; the
// placeholders at 55 and 56 neither start nor end a run.
bool starts_misalignment(const Replay& replay, std::size_t position)
{
    if (replay.positions[position].verdict != Verdict::key_mismatch)
        return false;
    // Walks back over dropped positions to the nearest one with a real verdict. If 54 and 57 both
    // mismatch, 57 looks past 56 and 55, finds 54 and starts no new run. The decrement comes after
    // the test, so the body sees the position before, and position 0 ends the loop.
    while (position-- > 0)
        if (replay.positions[position].verdict != Verdict::dropped)
            return replay.positions[position].verdict != Verdict::key_mismatch;
    // Reached when nothing but dropped positions, or none at all, comes before: a mismatch here is
    // the first.
    return true;
}

std::size_t password_words_at(const Replay& replay, std::size_t position)
{
    // The check comes before the index: a position past the end of the file has no token at 3 *
    // position. Where it has one, that token is its key, for example token 6 for position 2
    // counted from 0.
    if (tokens_of_position(replay.scan, position) == 0)
        return 0;
    return password_words(replay.scan.tokens[3 * position]);
}

void print_password_words(std::FILE* out, std::size_t words)
{
    std::fprintf(out, "this password has %zu words; the player takes only the first, since a value in this file "
                      "cannot hold a blank\n",
                 words);
}

NetworkWarnings check_network_warnings(const Replay& replay, bool with_record)
{
    // With a record, replay.after is complete and every field can be judged. Without one, only the
    // fields this file set count, as the others would be judged on content that nobody gave. The
    // last loop matters when a record is present, since misplaced is not among the verdicts of
    // sets_its_field.
    KnownFields known = all_fields_known();
    if (!with_record) {
        known.fill(false);
        for (std::size_t position = 0; position < import_entry_count; ++position)
            if (sets_its_field(replay.positions[position].verdict))
                known[static_cast<std::size_t>(import_entries[position].field)] = true;
    }
    // A value on another entry's line says nothing of this field's network,
    // and may be a password: the shift is reported instead.
    for (std::size_t position = 0; position < import_entry_count; ++position)
        if (replay.positions[position].verdict == Verdict::misplaced)
            known[static_cast<std::size_t>(import_entries[position].field)] = false;
    return find_network_warnings(replay.after, known);
}

// A lost value's remark reaches a text field: the player takes it.
ValueSource value_source_at(const Replay& replay, std::size_t position)
{
    // An unchanged value counts as taken, because the file did state it even though the field
    // stayed the same.
    const Verdict verdict = replay.positions[position].verdict;
    const bool taken = sets_its_field(verdict) ||
                       (verdict == Verdict::value_lost && field_changed(replay, import_entries[position].field));
    return taken ? ValueSource::taken : ValueSource::kept;
}

// Each run of positions whose key is off gets one explanation, at its start.
void print_check_report(std::FILE* out, const Replay& replay, bool with_record)
{
    // Found once for the whole file, as a warning can depend on several fields;
    // print_position_warnings then picks out those of each position.
    const NetworkWarnings warnings = check_network_warnings(replay, with_record);
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        print_position(out, replay, position, with_record);
        print_password_note(out, replay, position);
        if (starts_misalignment(replay, position))
            print_explanation(out, replay, position, "   -> ");
        // The shift is described a single time, at its earliest position, however many values it
        // moved.
        if (replay.shift.direction != ShiftDirection::none && position == replay.shift.earliest) {
            std::fputs("   -> ", out);
            describe_value_shift(out, replay.scan, replay.shift, with_record);
            std::fputc('\n', out);
        }
        print_lines_to_write_back(out, replay, position, with_record);
        print_position_warnings(out, replay, warnings, position);
    }
}

bool check_is_clean(const Replay& replay, bool with_record)
{
    // These are the two counts that choose the verdict line in print_check_summary. For the same
    // with_record, true goes with "the player would take every entry of this file".
    return count_verdicts(replay).problems() == 0 && check_network_warnings(replay, with_record).warnings() == 0;
}

void print_check_summary(std::FILE* out, const Replay& replay, bool with_record)
{
    const VerdictCounts counts = count_verdicts(replay);
    std::fprintf(out, "summary: %d applied, %d unchanged, %d ignored, %d refused", counts.applied, counts.unchanged,
                 counts.ignored, counts.refused);
    // The four rarer counts appear only when they are not zero, which keeps the usual summary to
    // its first four.
    if (counts.leftover > 0)
        std::fprintf(out, ", %d with a left-over value", counts.leftover);
    if (counts.misread > 0)
        std::fprintf(out, ", %d misread", counts.misread);
    if (counts.lost > 0)
        std::fprintf(out, ", %d with a lost value", counts.lost);
    if (counts.misplaced > 0)
        std::fprintf(out, ", %d misplaced", counts.misplaced);
    std::fputs("; positions 55 and 56 read and dropped\n", out);
    print_where_it_went_off(out, replay);
    if (replay.shift.direction != ShiftDirection::none) {
        std::fputs("values shifted: ", out);
        describe_value_shift(out, replay.scan, replay.shift, with_record);
        std::fputc('\n', out);
    }
    print_passwords_with_blanks(out, replay.scan);
    const std::size_t read = 3 * import_entry_count;
    // A file of exactly 177 tokens, 3 times 59, gets no note unless the scan reports more.
    if (replay.scan.more || replay.scan.count > read)
        std::fprintf(out, "note: the file goes on after position 59; the player never reads the rest\n");
    const NetworkWarnings warnings = check_network_warnings(replay, with_record);
    print_warning_summary(out, warnings);
    // The order of the branches matters: network warnings decide the wording only when no entry
    // has a problem. The entries number 57 because 55 and 56 of the 59 are dropped. Misplaced
    // values are part of problems(), so the last branch takes them off: 5 problems with 2
    // misplaced read as 3 not taken and 2 taken from another entry's line.
    if (counts.problems() == 0 && warnings.warnings() > 0)
        std::fputs("verdict: the player would take every entry of this file, but its network cannot work as set\n",
                   out);
    else if (counts.problems() == 0)
        std::fputs("verdict: the player would take every entry of this file\n", out);
    else if (counts.misplaced == 0)
        std::fprintf(out, "verdict: the player would not take %d of the 57 entries of this file, and deletes it "
                          "all the same\n",
                     counts.problems());
    else if (counts.problems() == counts.misplaced)
        std::fprintf(out, "verdict: the player would take %d of the 57 entries of this file from another entry's "
                          "line, the values being shifted by a line, and deletes it all the same\n",
                     counts.misplaced);
    else
        std::fprintf(out, "verdict: the player would not take %d of the 57 entries of this file and would take %d "
                          "from another entry's line, and deletes it all the same\n",
                     counts.problems() - counts.misplaced, counts.misplaced);
}
