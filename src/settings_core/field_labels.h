// SPDX-License-Identifier: Apache-2.0
// How a technician names the settings: each field's label and the group
// the settings editor page shows it in. The page's form, its error messages
// and its report speak of a field by this label, with the file's key in
// brackets after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/record_layout.h"

inline constexpr std::array<std::string_view, 11> label_groups = {
    "Network", "Wireless", "Servers", "Downloads", "Display and output", "Playback", "Scrolling text",
    "Power and schedule", "Synchronisation and group", "Feeds", "Other",
};

struct FieldLabel {
    std::uint8_t group; // index into label_groups
    Field field;
    std::string_view label;
    // The keyboard a phone shows for the field (HTML's inputmode).
    std::string_view input_mode = "text";
};

// In the order the page shows them: by group, and within a group as a
// technician goes through it.
inline constexpr std::array<FieldLabel, field_count> field_labels = {{
    {0, Field::RJ45Enable, "Network connection"},
    {0, Field::DHCP, "Address from DHCP"},
    {0, Field::IPAddress, "IP address", "decimal"},
    {0, Field::Mask, "Network mask", "decimal"},
    {0, Field::Gateway, "Gateway", "decimal"},
    {0, Field::DNS, "Name server", "decimal"},
    {1, Field::WiFi_SSID, "Network name (SSID)"},
    {1, Field::Encryption_Mode, "Encryption"},
    {1, Field::WiFi_Encryption, "WiFi key"},
    {2, Field::FTP_Server, "FTP server"},
    {2, Field::FTP_Server_Port, "FTP port", "numeric"},
    {2, Field::FTP_Server_ID, "FTP user"},
    {2, Field::FTP_Server_PW, "FTP password"},
    {2, Field::HTTP_Server, "HTTP server"},
    {2, Field::HTTP_Server_Port, "HTTP port", "numeric"},
    {2, Field::HTTP_Server_ID, "HTTP user"},
    {2, Field::HTTP_Server_PW, "HTTP password"},
    {2, Field::NTP, "Time from NTP"},
    {2, Field::NTP_Server, "NTP server"},
    {2, Field::TimeZone_Hr, "Time zone, hours"},
    {2, Field::TimeZone_Min, "Time zone, minutes"},
    {3, Field::AutoDownload, "Scheduled download"},
    {3, Field::AutoDownload_Time, "Download time"},
    {3, Field::AutoDownload_FTP_IP, "Download server"},
    {3, Field::AutoDownload_FTP_Port, "Download server port", "numeric"},
    {3, Field::AutoDownload_FTP_ID, "Download user"},
    {3, Field::AutoDownload_FTP_PW, "Download password"},
    {3, Field::AutoDownload_FTP_Path, "Download folder"},
    {4, Field::TVStandard, "TV standard"},
    {4, Field::AspectRatio, "Aspect ratio"},
    {4, Field::activeVideoOutput, "Video output"},
    {4, Field::HDMI, "HDMI mode"},
    {4, Field::VGA, "VGA resolution"},
    {4, Field::YPbPr, "Component (YPbPr) mode"},
    {5, Field::AutoPlay, "Play at start"},
    {5, Field::PlayButton, "Play button"},
    {5, Field::SlideShow_Time, "Slide show time"},
    {5, Field::MultipleDisplay, "Screen layout"},
    {5, Field::PictureSlide, "Picture changes"},
    {6, Field::ScrollingTextSpeed, "Scrolling text speed"},
    {6, Field::ScrollingTextLanguage, "Scrolling text language"},
    {6, Field::ScrollingTextColor, "Scrolling text colour"},
    {6, Field::ScrollingTextBackground, "Scrolling text background"},
    {7, Field::AutoPower, "Scheduled power"},
    {7, Field::PowerOnTime, "Power on at"},
    {7, Field::PowerOffTime, "Power off at"},
    {8, Field::SYNCControl, "Synchronised play"},
    {8, Field::SYNCType, "Synchronisation role"},
    {8, Field::Group, "Group"},
    {9, Field::Rss, "RSS feed"},
    {9, Field::RssAddress, "Feed address", "url"},
    {10, Field::DeviceName, "Device name"},
    {10, Field::LockRemote, "Lock the remote control"},
    {10, Field::LockPassword, "Remote control password"},
    {10, Field::LogCtrl, "Logging"},
    {10, Field::Log_Del, "Keep logs for (days)"},
    {10, Field::RS232Control, "RS-232 port"},
}};

namespace label_checks {

// Every field of the record once, every label given, the groups in order.
constexpr bool every_field_labelled_once()
{
    std::array<bool, field_count> seen{};
    std::size_t group = 0;
    for (const FieldLabel& entry : field_labels) {
        const auto index = static_cast<std::size_t>(entry.field);
        if (index >= field_count || seen[index] || entry.label.empty())
            return false;
        if (entry.group < group || entry.group > group + 1 || entry.group >= label_groups.size())
            return false;
        seen[index] = true;
        group = entry.group;
    }
    return group + 1 == label_groups.size();
}
static_assert(every_field_labelled_once());

} // namespace label_checks

constexpr std::string_view label_of(Field field)
{
    for (const FieldLabel& entry : field_labels)
        if (entry.field == field)
            return entry.label;
    return {};
}

constexpr std::string_view input_mode_of(Field field)
{
    for (const FieldLabel& entry : field_labels)
        if (entry.field == field)
            return entry.input_mode;
    return "text";
}
