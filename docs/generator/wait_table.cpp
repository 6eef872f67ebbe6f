// SPDX-License-Identifier: Apache-2.0
// wait_table: prints, as a Markdown table, the longest time the start-up
// waits on each of its paths, without and with a settings text file on the
// stick. It runs the start-up itself on the recording stand-in of the seam
// and adds up the waits it asks for, so the table in docs/integrating.md
// follows every wait the code has (the wait_table_doc target writes it
// there, the docs tests compare). No lease ever appears, which is the
// longest case of a DHCP path. A build tool only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "recording_system.h"
#include "run_state.h"
#include "settings_fixtures.h"
#include "start_up.h"

namespace {

struct Path {
    const char* name;
    const char* network;  // [NETWORK] word, and the code in the record
    std::int32_t network_code;
    const char* dhcp;     // [DHCP] word, and the code
    std::int32_t dhcp_code;
    bool reboot;          // the driver's status asks for a restart
};

constexpr Path paths[] = {
    {"wired, DHCP, no lease", "RJ45", 170, "On", 164, false},
    {"wired, static address", "RJ45", 170, "Off", 165, false},
    {"wireless, DHCP, no lease", "WiFi", 171, "On", 164, false},
    {"wireless, static address", "WiFi", 171, "Off", 165, false},
    {"network disabled", "Disable", 172, "On", 164, false},
    {"restart asked by the driver", "RJ45", 170, "On", 164, true},
};

// Every encryption mode is tried; a path's figure is its longest.
struct Mode {
    const char* word;
    std::int32_t code;
};
constexpr Mode encryption_modes[] = {{"None", 174},     {"WEP", 175},       {"WPA_TKIP", 176},
                                     {"WPA_AES", 177},  {"WPA2_TKIP", 816}, {"WPA2_AES", 817}};

std::vector<unsigned> waits_of_one_start(const Path& path, const Mode& mode, bool with_text)
{
    RecordingSystem system;
    system.put_file(DevicePath::settings_record,
                    record_file(make_record({{Field::RJ45Enable, path.network_code},
                                             {Field::DHCP, path.dhcp_code},
                                             {Field::Encryption_Mode, mode.code}})));
    if (with_text)
        system.put_file(DevicePath::settings_text,
                        settings_text(full_entries_with(
                            {{"[NETWORK]", path.network}, {"[DHCP]", path.dhcp}, {"[Encryption_Mode]", mode.word}})));
    system.put_file(DevicePath::hardware_status, path.reboot ? "1 0 0 0 0 0 0 0 0 0\n" : "0 0 0 0 0 0 0 0 0 0\n");
    RunState state;
    run_start_up(state, system);
    std::vector<unsigned> waits;
    for (const std::string& event : system.events())
        if (event.rfind("wait: ", 0) == 0)
            waits.push_back(static_cast<unsigned>(std::stoul(event.substr(6))));
    return waits;
}

unsigned total(const std::vector<unsigned>& waits)
{
    unsigned sum = 0;
    for (const unsigned wait : waits)
        sum += wait;
    return sum;
}

std::vector<unsigned> longest_waits(const Path& path, bool with_text)
{
    std::vector<unsigned> longest;
    for (const Mode& mode : encryption_modes) {
        std::vector<unsigned> waits = waits_of_one_start(path, mode, with_text);
        if (longest.empty() || total(waits) > total(longest))
            longest = std::move(waits);
    }
    return longest;
}

// The waits in order, a run of one or two repeating values written once
// with its count: "2, 5, (4 + 3) × 6".
std::string waits_in_order(const std::vector<unsigned>& waits)
{
    std::string text;
    for (std::size_t at = 0; at < waits.size();) {
        std::size_t best_unit = 1, best_count = 1;
        for (std::size_t unit = 1; unit <= 2; ++unit) {
            std::size_t count = 1;
            while (at + (count + 1) * unit <= waits.size() &&
                   std::equal(waits.begin() + static_cast<std::ptrdiff_t>(at),
                              waits.begin() + static_cast<std::ptrdiff_t>(at + unit),
                              waits.begin() + static_cast<std::ptrdiff_t>(at + count * unit)))
                ++count;
            if (count > 1 && count * unit > best_count * best_unit) {
                best_unit = unit;
                best_count = count;
            }
        }
        if (!text.empty())
            text += ", ";
        if (best_unit == 2)
            text += "(" + std::to_string(waits[at]) + " + " + std::to_string(waits[at + 1]) + ")";
        else
            text += std::to_string(waits[at]);
        if (best_count > 1)
            text += " × " + std::to_string(best_count);
        at += best_unit * best_count;
    }
    return text.empty() ? "none" : text;
}

} // namespace

int main()
{
    std::printf("| start-up path | longest wait, no settings file | with a settings file | its waits in order (s) |\n");
    std::printf("|---|---|---|---|\n");
    for (const Path& path : paths) {
        const std::vector<unsigned> without_text = longest_waits(path, false);
        const std::vector<unsigned> with_text = longest_waits(path, true);
        std::printf("| %s | %u s | %u s | %s |\n", path.name, total(without_text), total(with_text),
                    waits_in_order(with_text).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
