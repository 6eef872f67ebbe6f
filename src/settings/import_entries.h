// SPDX-License-Identifier: Apache-2.0
// The 59 positions of the settings text file, in file order. The import is
// positional: the key read at a position is only compared with the key
// expected there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/record_layout.h"

// Pairs each position of the settings text file with the key expected there, the way its value is
// parsed and the record field it sets. `apply_settings_text` walks the table once, reads one key,
// value and remark for each row, and lets the row's kind choose how the value is applied. Keys
// come from record_layout.h through `layout_of`. The checks at the end run at compile time, so a
// table that disagrees with the record's layout does not build.
enum class EntryKind : std::uint8_t { choice, text, number, skipped };

// The kind's name as the technicians' documents and the settings page show it.
constexpr const char* entry_kind_name(EntryKind kind)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added.
    switch (kind) {
    case EntryKind::choice:
        return "choice";
    case EntryKind::text:
        return "text";
    case EntryKind::number:
        return "number";
    case EntryKind::skipped:
        break;
    }
    return "skipped";
}

struct EntryRule {
    std::string_view key; // empty for the two skipped positions
    EntryKind kind;
    // A placeholder in a skipped entry: test `kind` before using it, as `apply_entry` does.
    Field field;
};

// The 57 known fields plus two skipped positions. A row too many does not compile; a row too few
// leaves a zeroed entry that reads as a second choice for VGA, which `entries_match_fields`
// rejects.
inline constexpr std::size_t import_entry_count = 59;

// Takes the key from the layout table, so it is spelled in one place: ENTRY(choice, RJ45Enable)
// expects "[NETWORK]", not the field's name.
#define ENTRY(kind, name) EntryRule{layout_of(Field::name).key, EntryKind::kind, Field::name}
// VGA only fills the member; the entry that really sets VGA is position 37.
inline constexpr EntryRule skipped_entry{{}, EntryKind::skipped, Field::VGA};

// Row order is the file format: moving a row makes the keys at the shifted positions mismatch, and
// their values are then not applied. Apart from the skipped pair, the checks below do not test the
// order.
inline constexpr std::array<EntryRule, import_entry_count> import_entries = {
    ENTRY(choice, RJ45Enable),
    ENTRY(choice, DHCP),
    ENTRY(text, IPAddress),
    ENTRY(text, Mask),
    ENTRY(text, Gateway),
    ENTRY(text, DNS),
    ENTRY(text, WiFi_SSID),
    ENTRY(choice, Encryption_Mode),
    ENTRY(text, WiFi_Encryption),
    ENTRY(choice, FTP_Server),
    ENTRY(text, FTP_Server_Port),
    ENTRY(text, FTP_Server_ID),
    ENTRY(text, FTP_Server_PW),
    ENTRY(choice, HTTP_Server),
    ENTRY(text, HTTP_Server_Port),
    ENTRY(text, HTTP_Server_ID),
    ENTRY(text, HTTP_Server_PW),
    ENTRY(choice, NTP),
    ENTRY(text, NTP_Server),
    ENTRY(text, TimeZone_Hr),
    ENTRY(text, TimeZone_Min),
    ENTRY(choice, AutoDownload),
    ENTRY(text, AutoDownload_Time),
    ENTRY(text, AutoDownload_FTP_IP),
    ENTRY(text, AutoDownload_FTP_Port),
    ENTRY(text, AutoDownload_FTP_ID),
    ENTRY(text, AutoDownload_FTP_PW),
    ENTRY(text, AutoDownload_FTP_Path),
    ENTRY(choice, LockRemote),
    ENTRY(text, LockPassword),
    ENTRY(choice, TVStandard),
    ENTRY(choice, AspectRatio),
    ENTRY(choice, AutoPlay),
    ENTRY(choice, PlayButton),
    ENTRY(choice, activeVideoOutput),
    ENTRY(choice, HDMI),
    ENTRY(choice, VGA),
    ENTRY(choice, YPbPr),
    ENTRY(choice, SlideShow_Time),
    ENTRY(choice, MultipleDisplay),
    ENTRY(choice, ScrollingTextSpeed),
    ENTRY(choice, PictureSlide),
    ENTRY(choice, ScrollingTextLanguage),
    ENTRY(choice, ScrollingTextColor),
    ENTRY(choice, ScrollingTextBackground),
    ENTRY(choice, LogCtrl),
    ENTRY(choice, AutoPower),
    ENTRY(text, PowerOnTime),
    ENTRY(text, PowerOffTime),
    ENTRY(choice, RS232Control),
    ENTRY(choice, SYNCControl),
    ENTRY(choice, SYNCType),
    ENTRY(choice, Group),
    ENTRY(number, Log_Del),
    skipped_entry,
    skipped_entry,
    ENTRY(text, DeviceName),
    ENTRY(choice, Rss),
    ENTRY(text, RssAddress),
};
#undef ENTRY

// The tokens that follow these keys are never shown on the console.
inline constexpr std::array<std::string_view, 5> secret_keys = {
    "[WiFi_Encryption]", "[FTP_Server_PW]", "[HTTP_Server_PW]", "[AutoDownload_FTP_PW]", "[LockPassword]"};

namespace import_checks {

// Each entry's kind suits its field's type, every known field is set by
// exactly one position, and positions 55 and 56 are the skipped ones.
constexpr bool entries_match_fields()
{
    std::array<int, field_count> uses{};
    for (std::size_t i = 0; i < import_entries.size(); ++i) {
        const EntryRule& rule = import_entries[i];
        // Zero-based indexes of positions 55 and 56.
        const bool skipped = i == 54 || i == 55;
        if ((rule.kind == EntryKind::skipped) != skipped)
            return false;
        if (skipped)
            continue;
        const FieldLayout& field_layout = layout_of(rule.field);
        // A choice needs a word list to look its value up in. A number needs a plain u8, because
        // `apply_number` produces a single byte.
        const bool suits = rule.kind == EntryKind::text ? field_layout.type == FieldType::text
                           : rule.kind == EntryKind::choice ? !field_layout.codes.empty()
                                                            : field_layout.type == FieldType::u8 && field_layout.codes.empty();
        // The longest key now, "[ScrollingTextBackground]", has 25 characters.
        if (!suits || rule.key.size() > 31)
            return false;
        ++uses[static_cast<std::size_t>(rule.field)];
    }
    // A count of 0 is a field that no position sets, 2 a field set twice.
    for (int count : uses)
        if (count != 1)
            return false;
    return true;
}

// Stops a misspelt secret key from building: it would match no token, and the password after it
// would appear in the console trace. A new password field still has to be added to `secret_keys`
// by hand.
constexpr bool secret_keys_are_text_entries()
{
    for (std::string_view key : secret_keys) {
        bool found = false;
        for (const EntryRule& rule : import_entries)
            found = found || (rule.key == key && rule.kind == EntryKind::text);
        if (!found)
            return false;
    }
    return true;
}

} // namespace import_checks

static_assert(import_checks::entries_match_fields());
static_assert(import_checks::secret_keys_are_text_entries());
