// SPDX-License-Identifier: Apache-2.0
// The player's stored settings record: 3192 bytes owned by the player
// application, of which boot_setup knows the 57 fields below. Every other
// byte passes through unchanged from load to save.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Maps each known field to its place in the stored record, so that the other settings code can
// address raw bytes by a `Field` value. An enumerator is the index of its row in `record_fields`,
// and `layout_of` turns one into the other; the row gives the offset, room, storage type and, for
// a choice, the word list. record_fields.cpp reads and writes through these rows, and
// import_entries.h takes its keys from them. The enum, the table and the word lists must change
// together, and the static_asserts at the end stop the build on overlaps, codes too wide for their
// field or duplicate codes.
inline constexpr std::size_t SETTINGS_RECORD_SIZE = 3192;

// A raw image of the file and not a struct of members, so bytes that no field covers are saved
// just as they were loaded. It starts as all zeros, which is also what remains of any part that a
// short or missing file does not fill.
struct PlayerSettings {
    std::array<std::uint8_t, SETTINGS_RECORD_SIZE> bytes{};
};

// How a field is stored, which decides the branch that `read_code` and `write_code` take. A type
// added here needs a case in both, a `sizeof_` constant for CHOICE and a limit in
// `codes_fit_their_width`.
enum class FieldType : std::uint8_t { u8, u16, i32, text };

// One word of a choice field's list and the code stored for it. All choice
// fields share one numbering, so a code names its field as well as its word.
struct CodeWord {
    // Compared exactly and with case, so "on" does not match "On".
    std::string_view word;
    std::int32_t code;
};

// One row of the table. The views and the span refer to string literals and to the arrays in
// `codes`, which live as long as the program, so a row can be copied freely.
struct FieldLayout {
    std::string_view name;
    // Includes the square brackets and may differ from the name: activeVideoOutput is "[Output]"
    // in the file.
    std::string_view key; // the settings text file's key
    std::uint16_t offset;
    // A text's room includes its terminating zero.
    std::uint16_t room; // bytes of an integer; for text the room to the next field
    FieldType type;
    // An empty list also marks Log_Del as a plain number, which the import checks rely on to tell
    // numbers from choices.
    std::span<const CodeWord> codes; // empty for text and plain numbers
};

// The values are row indexes into `record_fields`, so a new field goes at the same place in both
// lists, the place its offset gives it. The numbers themselves are not stored in the record and
// may shift.
enum class Field : std::uint8_t {
    VGA, YPbPr, AspectRatio, HDMI, TVStandard, activeVideoOutput, PlayButton,
    AutoDownload, Encryption_Mode, WiFi_SSID, WiFi_Encryption, IPAddress, Mask,
    Gateway, DNS, DHCP, FTP_Server, FTP_Server_Port, HTTP_Server_Port,
    FTP_Server_ID, FTP_Server_PW, HTTP_Server_ID, HTTP_Server_PW, NTP_Server,
    AutoDownload_Time, TimeZone_Hr, TimeZone_Min, AutoDownload_FTP_IP,
    AutoDownload_FTP_Port, AutoDownload_FTP_ID, AutoDownload_FTP_PW,
    AutoDownload_FTP_Path, LockPassword, AutoPlay, SlideShow_Time, HTTP_Server,
    LockRemote, RJ45Enable, NTP, AutoPower, MultipleDisplay, ScrollingTextSpeed,
    PictureSlide, PowerOnTime, PowerOffTime, RssAddress, ScrollingTextBackground,
    ScrollingTextColor, ScrollingTextLanguage, Log_Del, Rss, Group, SYNCControl,
    SYNCType, LogCtrl, RS232Control, DeviceName,
};

// Must equal the number of enumerators in `Field`; it sizes the table and the use counts in
// import_entries.h.
inline constexpr std::size_t field_count = 57;

namespace codes {
// Each array is named exactly like its field, because CHOICE finds it as `codes::name`. The order
// within a list matters only where two words share a code.
inline constexpr CodeWord VGA[] = {{"1024x768", 303}, {"640x480", 304}, {"800x600", 305},
                                   {"1280x1024", 306}, {"1360x768", 308}, {"1366x768", 309}};
// Shares words with HDMI but not codes: "720P60" is 231 here and 217 there, so a code must be
// looked up with its own field.
inline constexpr CodeWord YPbPr[] = {{"480P60", 230}, {"720P60", 231}, {"1080I60", 232},
                                     {"576P50", 234}, {"720P50", 235}, {"1080I50", 236}};
inline constexpr CodeWord AspectRatio[] = {
    {"TV_4_3LETTERBOX", 130}, {"TV_4_3PANSCAN", 131}, {"TV_16_9", 132}};
inline constexpr CodeWord HDMI[] = {{"Auto_EDID", 280}, {"480I60", 215}, {"480P60", 216},
                                    {"720P60", 217},    {"1080I60", 218}, {"1080P60", 219},
                                    {"576I50", 210},    {"576P50", 211},  {"720P50", 212},
                                    {"1080I50", 213},   {"1080P50", 214}};
inline constexpr CodeWord TVStandard[] = {{"NTSC", 133}, {"PAL", 134}};
inline constexpr CodeWord activeVideoOutput[] = {
    {"SDVideoNTSC", 286}, {"SDVideoPAL", 291}, {"HDMINTSC", 285}, {"HDMIPAL", 290},
    {"VGA", 307},         {"YPbPrNTSC", 288},  {"YPbPrPAL", 293}};
inline constexpr CodeWord PlayButton[] = {
    {"All", 159}, {"Default", 160}, {"AttractLoop", 158}, {"RepeatSelect", 157}};
inline constexpr CodeWord AutoDownload[] = {{"On", 168}, {"Off", 169}};
inline constexpr CodeWord Encryption_Mode[] = {{"None", 174},     {"WEP", 175},
                                               {"WPA_TKIP", 176}, {"WPA_AES", 177},
                                               {"WPA2_TKIP", 816}, {"WPA2_AES", 817}};
inline constexpr CodeWord DHCP[] = {{"On", 164}, {"Off", 165}};
inline constexpr CodeWord FTP_Server[] = {{"On", 166}, {"Off", 167}};
// These codes exceed 255, so the field is stored as u16.
inline constexpr CodeWord AutoPlay[] = {{"Movies", 831},     {"Pictures", 832}, {"AllFiles", 833},
                                        {"MultiLayer", 834}, {"HDMI-In", 835},  {"VIDEO-In", 836},
                                        {"Off", 830}};
inline constexpr CodeWord SlideShow_Time[] = {
    {"10/sec", 820}, {"15/sec", 821}, {"30/sec", 822}, {"1/min", 823},  {"10/min", 824},
    {"15/min", 825}, {"30/min", 826}, {"1/hour", 827}, {"NoSlide", 828}};
inline constexpr CodeWord HTTP_Server[] = {{"On", 111}, {"Off", 112}};
// Codes are not booleans, and their order says nothing: On is the higher one here and the lower
// one in most other On/Off lists.
inline constexpr CodeWord LockRemote[] = {{"On", 72}, {"Off", 71}};
// A three-way choice in spite of the field's name.
inline constexpr CodeWord RJ45Enable[] = {{"Disable", 172}, {"RJ45", 170}, {"WiFi", 171}};
inline constexpr CodeWord NTP[] = {{"On", 115}, {"Off", 116}};
inline constexpr CodeWord AutoPower[] = {{"On", 30}, {"Off", 31}};
// "XML" stands before "LayoutXML" so that code 186 reads back as "XML". Either word is accepted on
// import, and swapping one for the other counts as no change.
inline constexpr CodeWord MultipleDisplay[] = {{"Movie(Full)", 182}, {"Movie(Small)", 183},
                                               {"Movie+Pic(L)", 184}, {"Movie+Pic(R)", 185},
                                               {"XML", 186},          {"LayoutXML", 186}};
inline constexpr CodeWord ScrollingTextSpeed[] = {{"x1", 187}, {"x2", 188}, {"x3", 189}};
inline constexpr CodeWord PictureSlide[] = {{"BySlideTime", 190}, {"MatchVideo", 191}};
inline constexpr CodeWord ScrollingTextBackground[] = {{"On", 198}, {"Off", 199}};
inline constexpr CodeWord ScrollingTextColor[] = {
    {"White", 194}, {"Yellow", 195}, {"Green", 196}, {"Rotation", 197}};
inline constexpr CodeWord ScrollingTextLanguage[] = {
    {"Latin1", 310}, {"Japanese", 311}, {"Latin2", 312},    {"Greek", 313},
    {"Hebrew", 314}, {"Thai", 319},     {"T.Chinese", 327}, {"Korean", 328}};
inline constexpr CodeWord Rss[] = {{"On", 335}, {"Off", 336}};
inline constexpr CodeWord Group[] = {{"Group01", 841}, {"Group02", 842}, {"Group03", 843},
                                     {"Group04", 844}, {"Group05", 845}, {"Group06", 846},
                                     {"Group07", 847}, {"Group08", 848}, {"Group09", 849},
                                     {"Group10", 850}};
inline constexpr CodeWord SYNCControl[] = {{"On", 43}, {"Off", 44}};
inline constexpr CodeWord SYNCType[] = {{"Master", 45}, {"Slave", 46}};
inline constexpr CodeWord LogCtrl[] = {{"On", 145}, {"Off", 146}};
inline constexpr CodeWord RS232Control[] = {
    {"Command", 315}, {"Barcode", 316}, {"LedBox", 317}, {"Off", 318}};
} // namespace codes

// Builds a choice's row from one name and one type: CHOICE(VGA, "[VGA]", 80, i32) gets the name
// "VGA", room 4 through `sizeof_i32`, type i32 and the list `codes::VGA`.
#define CHOICE(name, key, offset, type) FieldLayout{#name, key, offset, sizeof_##type, FieldType::type, codes::name}
// The room is given by hand and must reach the next row's offset: WiFi_SSID at 1172 with 320 bytes
// ends at 1492, where WiFi_Encryption starts.
#define TEXT(name, key, offset, room) FieldLayout{#name, key, offset, room, FieldType::text, {}}
// Named so that CHOICE can paste `sizeof_` and the type together.
inline constexpr std::uint16_t sizeof_u8 = 1, sizeof_u16 = 2, sizeof_i32 = 4;

// Sorted by offset, in the order of `Field`.
inline constexpr std::array<FieldLayout, field_count> record_fields = {
    CHOICE(VGA, "[VGA]", 80, i32),
    CHOICE(YPbPr, "[YPbPr]", 88, i32),
    CHOICE(AspectRatio, "[AspectRatio]", 96, i32),
    CHOICE(HDMI, "[HDMI]", 100, i32),
    CHOICE(TVStandard, "[TVStandard]", 1140, i32),
    CHOICE(activeVideoOutput, "[Output]", 1144, i32),
    CHOICE(PlayButton, "[PlayButton]", 1162, u8),
    CHOICE(AutoDownload, "[AutoDownload]", 1163, u8),
    CHOICE(Encryption_Mode, "[Encryption_Mode]", 1168, i32),
    TEXT(WiFi_SSID, "[WiFi_SSID]", 1172, 320),
    TEXT(WiFi_Encryption, "[WiFi_Encryption]", 1492, 64),
    TEXT(IPAddress, "[IPAddress]", 1556, 64),
    TEXT(Mask, "[Mask]", 1620, 64),
    TEXT(Gateway, "[Gateway]", 1684, 64),
    TEXT(DNS, "[DNS]", 1748, 64),
    CHOICE(DHCP, "[DHCP]", 1812, u8),
    CHOICE(FTP_Server, "[FTP_Server]", 1813, u8),
    TEXT(FTP_Server_Port, "[FTP_Server_Port]", 1814, 6),
    TEXT(HTTP_Server_Port, "[HTTP_Server_Port]", 1820, 6),
    TEXT(FTP_Server_ID, "[FTP_Server_ID]", 1826, 32),
    TEXT(FTP_Server_PW, "[FTP_Server_PW]", 1858, 32),
    TEXT(HTTP_Server_ID, "[HTTP_Server_ID]", 1890, 32),
    TEXT(HTTP_Server_PW, "[HTTP_Server_PW]", 1922, 32),
    TEXT(NTP_Server, "[NTP_Server]", 1954, 64),
    TEXT(AutoDownload_Time, "[AutoDownload_Time]", 2018, 128),
    TEXT(TimeZone_Hr, "[TimeZone_Hr]", 2146, 6),
    TEXT(TimeZone_Min, "[TimeZone_Min]", 2152, 80),
    TEXT(AutoDownload_FTP_IP, "[AutoDownload_FTP_IP]", 2232, 64),
    TEXT(AutoDownload_FTP_Port, "[AutoDownload_FTP_Port]", 2296, 6),
    TEXT(AutoDownload_FTP_ID, "[AutoDownload_FTP_ID]", 2302, 64),
    TEXT(AutoDownload_FTP_PW, "[AutoDownload_FTP_PW]", 2366, 64),
    TEXT(AutoDownload_FTP_Path, "[AutoDownload_FTP_Path]", 2430, 331),
    TEXT(LockPassword, "[LockPassword]", 2761, 147),
    CHOICE(AutoPlay, "[AutoPlay]", 2908, u16),
    CHOICE(SlideShow_Time, "[SlideShow_Time]", 2912, i32),
    CHOICE(HTTP_Server, "[HTTP_Server]", 2923, u8),
    CHOICE(LockRemote, "[LockRemote]", 2924, u8),
    CHOICE(RJ45Enable, "[NETWORK]", 2928, i32),
    CHOICE(NTP, "[NTP]", 2932, u8),
    CHOICE(AutoPower, "[AutoPower]", 2933, u8),
    CHOICE(MultipleDisplay, "[MultipleDisplay]", 2934, u8),
    CHOICE(ScrollingTextSpeed, "[ScrollingTextSpeed]", 2935, u8),
    CHOICE(PictureSlide, "[PictureSlide]", 2936, u8),
    TEXT(PowerOnTime, "[PowerOnTime]", 2937, 32),
    TEXT(PowerOffTime, "[PowerOffTime]", 2969, 41),
    TEXT(RssAddress, "[RssAddress]", 3010, 128),
    CHOICE(ScrollingTextBackground, "[ScrollingTextBackground]", 3138, u8),
    CHOICE(ScrollingTextColor, "[ScrollingTextColor]", 3139, u8),
    CHOICE(ScrollingTextLanguage, "[ScrollingTextLanguage]", 3140, u16),
    FieldLayout{"Log_Del", "[Log_Del]", 3144, 1, FieldType::u8, {}},
    CHOICE(Rss, "[Rss]", 3146, u16),
    CHOICE(Group, "[Group]", 3156, i32),
    CHOICE(SYNCControl, "[SYNCControl]", 3162, u8),
    CHOICE(SYNCType, "[SYNCType]", 3163, u8),
    CHOICE(LogCtrl, "[LogCtrl]", 3164, u8),
    CHOICE(RS232Control, "[RS232Control]", 3168, i32),
    TEXT(DeviceName, "[DeviceName]", 3174, 18),
};

#undef CHOICE
#undef TEXT

// Does no range check at run time, so `field` must be a real enumerator. The reference is to the
// static table and stays valid.
constexpr const FieldLayout& layout_of(Field field)
{
    return record_fields[static_cast<std::size_t>(field)];
}

namespace layout_checks {

// Together with the end check below, this proves that every field lies inside the record, which
// `field_bytes` relies on when it cuts its spans unchecked.
constexpr bool fields_sorted_and_apart()
{
    for (std::size_t i = 0; i + 1 < record_fields.size(); ++i) {
        const FieldLayout& here = record_fields[i];
        const FieldLayout& next = record_fields[i + 1];
        // Gaps are allowed after an integer: VGA ends at 84 and YPbPr starts at 88. The bytes
        // between belong to no known field.
        if (here.offset + here.room > next.offset)
            return false;
        // A text room reaches exactly to the next known field.
        if (here.type == FieldType::text && here.offset + here.room != next.offset)
            return false;
    }
    const FieldLayout& last = record_fields.back();
    // The last field has no next row to be compared with, so its end is checked against the
    // record: 3174 + 18 = 3192.
    return last.offset + last.room == SETTINGS_RECORD_SIZE;
}

// Compares four names spread over the table, at indexes 4, 37, 49 and 56. The others are not
// compared, so their order has to be kept by hand.
constexpr bool names_follow_field_order()
{
    // `Field` indexes the table, so the names must line up with it.
    return layout_of(Field::TVStandard).name == "TVStandard" &&
           layout_of(Field::RJ45Enable).name == "RJ45Enable" &&
           layout_of(Field::Log_Del).name == "Log_Del" &&
           layout_of(Field::DeviceName).name == "DeviceName";
}

// Codes must be positive as well as fit: `code_for_word` returns -1 for an unknown word, and a
// zeroed field must not look like a chosen word.
constexpr bool codes_fit_their_width()
{
    for (const FieldLayout& field : record_fields) {
        // AutoPlay's highest code, 836, passes as u16 but would fail as u8, where `write_code`
        // would cut it to 68.
        const std::int32_t limit = field.type == FieldType::u8 ? 0xFF : field.type == FieldType::u16 ? 0xFFFF : 0x7FFFFFFF;
        for (const CodeWord& code : field.codes)
            if (code.code <= 0 || code.code > limit)
                return false;
    }
    return true;
}

// Every code names one field and one word, "XML" and "LayoutXML" of
// MultipleDisplay being the one synonym.
constexpr bool codes_unique()
{
    // Starting `g` at `f`, and `j` after `i` within one field, visits each pair of words once and
    // never compares a word with itself.
    for (std::size_t f = 0; f < record_fields.size(); ++f)
        for (std::size_t g = f; g < record_fields.size(); ++g)
            for (std::size_t i = 0; i < record_fields[f].codes.size(); ++i)
                for (std::size_t j = f == g ? i + 1 : 0; j < record_fields[g].codes.size(); ++j) {
                    const CodeWord& a = record_fields[f].codes[i];
                    const CodeWord& b = record_fields[g].codes[j];
                    // Excuses only a shared 186 inside MultipleDisplay; the same code in another
                    // field still fails.
                    const bool synonym = f == g && record_fields[f].name == "MultipleDisplay" && a.code == 186;
                    if (a.code == b.code && !synonym)
                        return false;
                    // A word repeated in one list could never yield its second code, since
                    // `code_for_word` stops at the first. The same word in different fields, such
                    // as "On", is fine.
                    if (f == g && a.word == b.word)
                        return false;
                }
    return true;
}

} // namespace layout_checks

static_assert(layout_checks::fields_sorted_and_apart());
static_assert(layout_checks::names_follow_field_order());
static_assert(layout_checks::codes_fit_their_width());
static_assert(layout_checks::codes_unique());
