// SPDX-License-Identifier: Apache-2.0
// A value the player takes and never uses, because another setting chose a
// mode that leaves it out, gets a note under its entry in check; a note
// leaves the verdict and the exit status as they were, and a value the file
// does not set is never noted.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "companion_fixtures.h"
#include "tool_run.h"

namespace {

struct IgnoredCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> values; // over the full file (wired, static, WPA2)
    std::vector<const char*> noted;                          // the keys noted, in file order
    const char* reason;                                      // the first note's words, after the key
    const char* misspelt = nullptr; // a key the file misspells, so that its value is not set
    bool with_record = false;       // check on the full record, whose values are all known
};

void PrintTo(const IgnoredCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::array ignored_cases = {
    IgnoredCase{"addresses_while_dhcp_is_on", {{"[DHCP]", "On"}}, {"[IPAddress]", "[Mask]", "[Gateway]", "[WiFi_SSID]",
                "[Encryption_Mode]", "[WiFi_Encryption]"}, "is ignored while DHCP is On (the player takes its address"},
    IgnoredCase{"wireless_link_on_the_wired_network", {}, {"[WiFi_SSID]", "[Encryption_Mode]", "[WiFi_Encryption]"},
                "is ignored while NETWORK is RJ45 (the player uses the wired network and never sets up its wireless "
                "link)"},
    IgnoredCase{"everything_of_a_disabled_network", {{"[NETWORK]", "Disable"}},
                {"[DHCP]", "[IPAddress]", "[Mask]", "[Gateway]", "[DNS]", "[WiFi_SSID]", "[Encryption_Mode]",
                 "[WiFi_Encryption]"},
                "is ignored while NETWORK is Disable (the player sets up no network at all)"},
    IgnoredCase{"nothing_on_the_wireless_network_with_static_addresses", {{"[NETWORK]", "WiFi"}}, {}, ""},
    // A value the file does not set is noted only where the record is known.
    IgnoredCase{"address_the_file_does_not_set", {{"[DHCP]", "On"}}, {"[Mask]", "[Gateway]", "[WiFi_SSID]",
                "[Encryption_Mode]", "[WiFi_Encryption]"}, "is ignored while", "[IPAddress]"},
    IgnoredCase{"address_the_record_holds", {{"[DHCP]", "On"}}, {"[IPAddress]", "[Mask]", "[Gateway]", "[WiFi_SSID]",
                "[Encryption_Mode]", "[WiFi_Encryption]"}, "is ignored while", "[IPAddress]", true},
};

class IgnoredValues : public testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredValues, get_a_note_under_their_entry_and_change_no_verdict)
{
    ScratchFolder folder;
    std::vector<TextEntry> entries = full_entries();
    for (TextEntry& entry : entries) {
        for (const auto& [key, value] : GetParam().values)
            if (entry.key == key)
                entry.value = value;
        if (GetParam().misspelt != nullptr && entry.key == GetParam().misspelt)
            entry.key = "[Misspelt]";
    }
    write_whole_file(folder.path("settings.txt"), settings_text(entries));
    write_whole_file(folder.path("player.settings"), record_file(full_record()));
    std::vector<std::string> arguments = {"check", folder.path("settings.txt")};
    if (GetParam().with_record)
        arguments.insert(arguments.end(), {"--record", folder.path("player.settings")});

    const ToolRun run = run_tool(folder, arguments);
    std::vector<std::string> noted;
    for (std::size_t at = 0; (at = run.out.find("   -> note: [", at)) != std::string::npos; ++at) {
        const std::size_t key = at + 12;
        const std::string line = run.out.substr(key, run.out.find('\n', key) - key);
        if (line.find(" is ignored while ") == std::string::npos)
            continue;
        if (noted.empty()) {
            EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
        }
        noted.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(noted, std::vector<std::string>(GetParam().noted.begin(), GetParam().noted.end())) << run.out;
    // Notes alone change no verdict; a misspelt key is a problem of its own.
    EXPECT_EQ(run.status, GetParam().misspelt == nullptr ? 0 : 1) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Modes, IgnoredValues, testing::ValuesIn(ignored_cases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
