// SPDX-License-Identifier: Apache-2.0
#include "settings_fixtures.h"

// Builds test input in two forms: a binary record, set field by field and then turned into file
// bytes, and a settings text file, kept as a list of entries until it is joined into text. One
// complete list serves as the baseline, and a copy of it with chosen values replaced lets a test
// name only what it changes.
PlayerSettings make_record(std::initializer_list<CodeSetting> codes, std::initializer_list<TextSetting> texts)
{
    PlayerSettings settings;
    for (const CodeSetting& setting : codes)
        write_code(settings, setting.field, setting.code);
    // The result of write_text is dropped here, so a text too long for its field leaves the field
    // as it was without a sign. FTP_Server_Port, for instance, takes five characters and a
    // terminator.
    for (const TextSetting& setting : texts)
        write_text(settings, setting.field, setting.text);
    return settings;
}

std::string record_file(const PlayerSettings& settings)
{
    // The iterator pair copies the whole record; zero bytes do not end the string.
    return std::string(settings.bytes.begin(), settings.bytes.end());
}

std::vector<TextEntry> full_entries()
{
    // Position counts as well as the key: import_entries has [Output] at 34, [Log_Del] at 53 and
    // [DeviceName] at 56, so the two reserved entries must keep their places. The five secrets
    // differ from each other, which shows up a value stored in the wrong field.
    return {
        {"[NETWORK]", "RJ45", "Disable/RJ45/WiFi"},
        {"[DHCP]", "Off", "On/Off"},
        {"[IPAddress]", "198.51.100.20", "ip"},
        {"[Mask]", "255.255.255.0", "mask"},
        {"[Gateway]", "198.51.100.1", "gateway"},
        {"[DNS]", "198.51.100.53", "dns"},
        {"[WiFi_SSID]", "PlayerNet", "ssid"},
        {"[Encryption_Mode]", "WPA2_AES", "mode"},
        {"[WiFi_Encryption]", "wifi-secret-1", "key"},
        {"[FTP_Server]", "On", "On/Off"},
        {"[FTP_Server_Port]", "21", "port"},
        {"[FTP_Server_ID]", "ftpuser", "id"},
        {"[FTP_Server_PW]", "ftp-secret-2", "pw"},
        {"[HTTP_Server]", "On", "On/Off"},
        {"[HTTP_Server_Port]", "80", "port"},
        {"[HTTP_Server_ID]", "webuser", "id"},
        {"[HTTP_Server_PW]", "http-secret-3", "pw"},
        {"[NTP]", "On", "On/Off"},
        {"[NTP_Server]", "ntp.example.org", "server"},
        {"[TimeZone_Hr]", "+8", "hours"},
        {"[TimeZone_Min]", "30", "minutes"},
        {"[AutoDownload]", "On", "On/Off"},
        {"[AutoDownload_Time]", "03:00", "time"},
        {"[AutoDownload_FTP_IP]", "203.0.113.7", "ip"},
        {"[AutoDownload_FTP_Port]", "2121", "port"},
        {"[AutoDownload_FTP_ID]", "fetcher", "id"},
        {"[AutoDownload_FTP_PW]", "download-secret-4", "pw"},
        {"[AutoDownload_FTP_Path]", "/content/today", "path"},
        {"[LockRemote]", "On", "On/Off"},
        {"[LockPassword]", "lock-secret-5", "pw"},
        {"[TVStandard]", "PAL", "NTSC/PAL"},
        {"[AspectRatio]", "TV_16_9", "ratio"},
        {"[AutoPlay]", "Movies", "what"},
        {"[PlayButton]", "AttractLoop", "button"},
        {"[Output]", "HDMIPAL", "output"},
        {"[HDMI]", "720P50", "hdmi"},
        {"[VGA]", "1366x768", "vga"},
        {"[YPbPr]", "1080I50", "ypbpr"},
        {"[SlideShow_Time]", "1/min", "time"},
        {"[MultipleDisplay]", "LayoutXML", "layout"},
        {"[ScrollingTextSpeed]", "x2", "speed"},
        {"[PictureSlide]", "MatchVideo", "slide"},
        {"[ScrollingTextLanguage]", "Greek", "language"},
        {"[ScrollingTextColor]", "Rotation", "color"},
        {"[ScrollingTextBackground]", "Off", "On/Off"},
        {"[LogCtrl]", "On", "On/Off"},
        {"[AutoPower]", "On", "On/Off"},
        {"[PowerOnTime]", "07:30", "on"},
        {"[PowerOffTime]", "22:15", "off"},
        {"[RS232Control]", "LedBox", "rs232"},
        {"[SYNCControl]", "On", "On/Off"},
        {"[SYNCType]", "Slave", "type"},
        {"[Group]", "Group07", "group"},
        {"[Log_Del]", "30", "days"},
        {"[Reserved1]", "x", "unused"},
        {"[Reserved2]", "y", "unused"},
        {"[DeviceName]", "Lobby-West", "name"},
        {"[Rss]", "On", "On/Off"},
        {"[RssAddress]", "http://203.0.113.9/feed.xml", "rss"},
    };
}

std::vector<TextEntry> full_entries_with(std::initializer_list<std::pair<std::string, std::string>> values)
{
    std::vector<TextEntry> entries = full_entries();
    // Keys match exactly, brackets included, and a key that is not in the list changes nothing.
    // When a key is given twice, the later value wins; the remark stays.
    for (const auto& [key, value] : values)
        for (TextEntry& entry : entries)
            if (entry.key == key)
                entry.value = value;
    return entries;
}

std::string settings_text(const std::vector<TextEntry>& entries, const char* line_end)
{
    std::string text;
    // The entry [DHCP] becomes the key, a space, Off, a tab, On/Off and the line end. The last
    // entry gets a line end too.
    for (const TextEntry& entry : entries)
        text += entry.key + " " + entry.value + "\t" + entry.remark + line_end;
    return text;
}
