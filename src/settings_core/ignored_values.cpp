// SPDX-License-Identifier: Apache-2.0
#include "settings_core/ignored_values.h"

#include "settings/record_fields.h"

namespace {

// Each mode row's code is a word of its mode field's list, and no field is
// left out by a mode it sets itself.
constexpr bool rows_name_words()
{
    // Evaluated while compiling, so a row with a mistyped code or a field that is its own mode
    // stops the build at the assertion below.
    for (const IgnoringMode& row : ignoring_modes) {
        if (row.field == row.mode)
            return false;
        bool found = false;
        for (const CodeWord& entry : layout_of(row.mode).codes)
            found = found || entry.code == row.code;
        if (!found)
            return false;
    }
    return true;
}
static_assert(rows_name_words());

void print_key_word(std::FILE* out, Field field)
{
    const std::string_view key = layout_of(field).key;
    // Skips the first and last character, the brackets: for "[DHCP]" the size is 6, so 4
    // characters are printed from the second on. The key needs at least those two characters.
    std::fprintf(out, "%.*s", static_cast<int>(key.size() - 2), key.data() + 1);
}

std::string_view word_of(const IgnoringMode& ignoring)
{
    for (const CodeWord& entry : layout_of(ignoring.mode).codes)
        if (entry.code == ignoring.code)
            return entry.word;
    // Not reached for a row of ignoring_modes, since rows_name_words has proved that each code has
    // a word.
    return {};
}

const char* what_the_player_does(const IgnoringMode& ignoring)
{
    if (ignoring.code == network_disabled)
        return "the player sets up no network at all";
    if (ignoring.code == network_wired)
        return "the player uses the wired network and never sets up its wireless link";
    return "the player takes its address, mask and gateway from the DHCP lease";
}

} // namespace

bool holds_value(const PlayerSettings& settings, Field field)
{
    // The field's type decides which reader may be used: text fields go through read_text, the
    // others through read_code.
    if (layout_of(field).type == FieldType::text)
        return !read_text(settings, field).empty();
    return read_code(settings, field) != 0;
}

const IgnoringMode* mode_ignoring(const PlayerSettings& settings, Field field,
                                  const std::array<bool, field_count>& known)
{
    // known is indexed by the numeric value of Field, so it must be filled in that order.
    const auto is_known = [&](Field each) { return known[static_cast<std::size_t>(each)]; };
    if (!is_known(field) || !holds_value(settings, field))
        return nullptr;
    // The search stops at the first match. With the network disabled and DHCP On, IPAddress gets
    // the row for RJ45Enable, which stands before the one for DHCP. The pointer returned is into a
    // constant table and stays valid.
    for (const IgnoringMode& row : ignoring_modes)
        if (row.field == field && is_known(row.mode) && read_code(settings, row.mode) == row.code)
            return &row;
    return nullptr;
}

void print_ignored_by_mode(std::FILE* out, const IgnoringMode& ignoring)
{
    print_key_word(out, ignoring.field);
    std::fputs(" is ignored while ", out);
    print_key_word(out, ignoring.mode);
    // A string_view need not end in a zero byte, so it is printed with its length as the
    // precision.
    const std::string_view word = word_of(ignoring);
    std::fprintf(out, " is %.*s (%s)", static_cast<int>(word.size()), word.data(), what_the_player_does(ignoring));
}
