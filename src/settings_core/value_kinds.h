// SPDX-License-Identifier: Apache-2.0
// What each entry's value looks like: a dotted quad, a word of its list, a
// port, a number, a time of day, a URL or any text. The player checks none
// of this; the kinds only tell a value in its own place from one that
// belongs to the entry before or after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/import_entries.h"

enum class ValueKind : std::uint8_t {
    any,         // the placeholder entries: anything
    dotted_quad, // four numbers from 0 to 255 with dots between them
    word,        // a word of the field's list, case and all
    port,        // a number from 1 to 65535
    number,      // digits with an optional sign, at most 5 of them
    clock_time,  // H:MM or HH:MM
    url,         // http://, https:// or ftp:// and more
    free_text,   // any text: it tells nothing
};

struct ValueKindRow {
    Field field;
    ValueKind kind;
};

#define VALUE_KIND(name, kind) ValueKindRow{Field::name, ValueKind::kind}
// One row per position of the settings text file, in file order.
inline constexpr std::array<ValueKindRow, import_entry_count> value_kinds = {
    VALUE_KIND(RJ45Enable, word),
    VALUE_KIND(DHCP, word),
    VALUE_KIND(IPAddress, dotted_quad),
    VALUE_KIND(Mask, dotted_quad),
    VALUE_KIND(Gateway, dotted_quad),
    VALUE_KIND(DNS, dotted_quad),
    VALUE_KIND(WiFi_SSID, free_text),
    VALUE_KIND(Encryption_Mode, word),
    VALUE_KIND(WiFi_Encryption, free_text),
    VALUE_KIND(FTP_Server, word),
    VALUE_KIND(FTP_Server_Port, port),
    VALUE_KIND(FTP_Server_ID, free_text),
    VALUE_KIND(FTP_Server_PW, free_text),
    VALUE_KIND(HTTP_Server, word),
    VALUE_KIND(HTTP_Server_Port, port),
    VALUE_KIND(HTTP_Server_ID, free_text),
    VALUE_KIND(HTTP_Server_PW, free_text),
    VALUE_KIND(NTP, word),
    VALUE_KIND(NTP_Server, free_text),
    VALUE_KIND(TimeZone_Hr, number),
    VALUE_KIND(TimeZone_Min, number),
    VALUE_KIND(AutoDownload, word),
    VALUE_KIND(AutoDownload_Time, clock_time),
    VALUE_KIND(AutoDownload_FTP_IP, dotted_quad),
    VALUE_KIND(AutoDownload_FTP_Port, port),
    VALUE_KIND(AutoDownload_FTP_ID, free_text),
    VALUE_KIND(AutoDownload_FTP_PW, free_text),
    VALUE_KIND(AutoDownload_FTP_Path, free_text),
    VALUE_KIND(LockRemote, word),
    VALUE_KIND(LockPassword, free_text),
    VALUE_KIND(TVStandard, word),
    VALUE_KIND(AspectRatio, word),
    VALUE_KIND(AutoPlay, word),
    VALUE_KIND(PlayButton, word),
    VALUE_KIND(activeVideoOutput, word),
    VALUE_KIND(HDMI, word),
    VALUE_KIND(VGA, word),
    VALUE_KIND(YPbPr, word),
    VALUE_KIND(SlideShow_Time, word),
    VALUE_KIND(MultipleDisplay, word),
    VALUE_KIND(ScrollingTextSpeed, word),
    VALUE_KIND(PictureSlide, word),
    VALUE_KIND(ScrollingTextLanguage, word),
    VALUE_KIND(ScrollingTextColor, word),
    VALUE_KIND(ScrollingTextBackground, word),
    VALUE_KIND(LogCtrl, word),
    VALUE_KIND(AutoPower, word),
    VALUE_KIND(PowerOnTime, clock_time),
    VALUE_KIND(PowerOffTime, clock_time),
    VALUE_KIND(RS232Control, word),
    VALUE_KIND(SYNCControl, word),
    VALUE_KIND(SYNCType, word),
    VALUE_KIND(Group, word),
    VALUE_KIND(Log_Del, number),
    ValueKindRow{skipped_entry.field, ValueKind::any},
    ValueKindRow{skipped_entry.field, ValueKind::any},
    VALUE_KIND(DeviceName, free_text),
    VALUE_KIND(Rss, word),
    VALUE_KIND(RssAddress, url),
};
#undef VALUE_KIND

// Each row names its position's field; a choice, and only a choice, takes
// a word; only the placeholders take anything.
constexpr bool value_kinds_fit_the_entries()
{
    for (std::size_t i = 0; i < import_entry_count; ++i) {
        const EntryRule& rule = import_entries[i];
        const ValueKindRow& row = value_kinds[i];
        if (row.field != rule.field)
            return false;
        if ((rule.kind == EntryKind::choice) != (row.kind == ValueKind::word))
            return false;
        if ((rule.kind == EntryKind::skipped) != (row.kind == ValueKind::any))
            return false;
        if (rule.kind == EntryKind::number && row.kind != ValueKind::number)
            return false;
    }
    return true;
}
static_assert(value_kinds_fit_the_entries());

// Whether the value looks like one of this position's (0-based) kind.
bool fits_value_kind(std::size_t position, std::string_view value);
// Whether a value of this kind tells its position from others: any text
// and the placeholders' anything fit every value.
bool kind_tells(std::size_t position);
