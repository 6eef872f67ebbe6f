// SPDX-License-Identifier: Apache-2.0
// Whole start-up runs, from the entry procedure to the exit status, against
// the recording seam: one row per scenario, with the starting files and
// everything the run printed, asked for and left behind.
#include <gtest/gtest.h>

#include <optional>

#include "recording_system.h"
#include "run_state.h"
#include "settings_fixtures.h"
#include "start_up.h"

namespace {

// A row names only what differs from a bare run. An optional left unset means that file is not
// laid out before the run or, for the resolver, that it must not exist afterwards. The strings are
// compared whole, so one command out of order or one missing newline fails the row.
struct Scenario {
    std::string name;
    std::optional<PlayerSettings> record = std::nullopt;
    std::optional<std::string> text_file = std::nullopt;
    std::optional<std::string> status_file = std::nullopt;
    // With -1 no lease turns up, so a DHCP row goes through its full number of attempts: ten on
    // eth0, six on rausb0. A positive number makes the lease appear after that many waits; 3 in
    // the wired row ends the waiting with the third attempt.
    int lease_after_waits = -1; // 0: the lease file is there from the start
    std::string console = {};
    std::string transcript = {};
    // The low byte of the run's result. A record count of 3192 shows up as 120 (3192 - 12 * 256),
    // and a failed save's -1 as 255.
    int exit_status = 0;
    std::optional<std::string> resolver = std::nullopt; // never written
    // Set where the import is expected to change the record; when unset, the run must leave the
    // record as it was stored.
    std::optional<PlayerSettings> record_after = std::nullopt;
    bool text_kept = false; // the settings text file outlives the run
};

// Expected text for attempts that print or wait the same way several times; zero times gives an
// empty string.
std::string repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The whole expected resolver file. Only the first nameserver comes from the record; the two
// fallbacks follow in this order in any case. An empty address still leaves its line, "nameserver
// " with nothing after it, as the rows without a DNS setting expect.
std::string resolver(const std::string& dns)
{
    // The TEST_ names are joined to their neighbours as adjacent string literals, so they have to
    // stay literal macros; a std::string constant would not compile here.
    return "domain " TEST_SEARCH_DOMAIN "\nnameserver " + dns + "\nnameserver " TEST_FALLBACK_DNS_1
           "\nnameserver " TEST_FALLBACK_DNS_2 "\n";
}

// Opens the console of rows that store a record. Rows without one leave it out, since there is
// nothing to read.
const std::string reading = "Reading previous settings, size 3192...\n";
// The first command of a run that is not rebooted. It comes again at the very end unless the
// network is disabled, so a disabled network shows it once.
const std::string report = "sh: ifconfig eth0 >/tmp/eth0.txt\n";
// Comes right after the first report when the network is not disabled, for wireless rows too.
// Static addressing on rausb0 issues it a second time, just before the address is set.
const std::string eth0_down = "sh: ifconfig eth0 down\n";
// Printed once per attempt, so its count in a row is the number of times the lease file was looked
// for, including the attempt that found it.
const std::string wait_line = "Wait DHCP select IP Address\n";
// Expected when the eighth number of the status file is 1. The record's output and TV standard
// then have no say.
const std::string mode_file = "sh: ./play_picture ../boota.jpg -o dvi_24 -vmf test.vmf &\n";
// The HDMI rows come down to two commands, this one and the 50 Hz one, whatever resolution the
// stored code stands for. For output 280 the TV standard picks between them: 133 gives this one,
// 134 the other, and 0 starts nothing.
const std::string hdmi_60 = "sh: ./play_picture ../boota.jpg -o dvi_24 -dvi_hdmi siI9134 -f HDMI_720p59 -hdmi2c 1 -cs rgb_16_235 &\n";
const std::string hdmi_50 = "sh: ./play_picture ../boota.jpg -o dvi_24 -dvi_hdmi siI9134 -f HDMI_720p50 -hdmi2c 1 -cs rgb_16_235 &\n";
const std::string vga = "sh: ./play_picture ../boota.jpg -o vga -f VESA_1024x768x60 -cs rgb_0_255 &\n";
// Also expected for output 288, and only with TV standard 133; with 134 the composite rows expect
// the PAL line.
const std::string composite_ntsc = "sh: ./play_picture ../boota.jpg -o composite -f NTSC_M -cs yuv_601 &\n";
const std::string composite_pal = "sh: ./play_picture ../boota.jpg -o composite -f PAL_BG -cs yuv_601 &\n";
// Sent before the encryption mode is looked at, so a wireless row with an unknown mode still
// expects these four commands and nothing more from the setup.
const std::string wifi_common =
    "sh: ifconfig rausb0 up\nsh: iwpriv rausb0 set CountryRegion=5\nsh: iwpriv rausb0 set WirelessMode=0\n"
    "sh: iwpriv rausb0 set RTSThreshold=1024\n";
// "sh:" entries are whole command lines, while "run:" entries list separate arguments in brackets.
// This name holds a space, a semicolon and $(id), which a shell would split or expand; the row
// passes only if it reaches iwpriv as one argument.
const std::string ssid = "run: iwpriv [rausb0] [set] [SSID=a b;reboot $(id)]\n";
// The quotes and the space have to arrive unchanged inside a single argument, with no escaping
// added.
const std::string wpapsk = "run: iwpriv [rausb0] [set] [WPAPSK=k3y \"quoted\"]\n";
// Follows the address commands in static rows. Only the first fallback is echoed here, although
// the resolver file lists both.
const std::string static_tail =
    "run: route [add] [default] [gw] [198.51.100.1]\nrun: echo [adding] [dns] [198.51.100.53]\n"
    "run: echo [adding] [dns] [" TEST_FALLBACK_DNS_1 "]\n";

// A record for the network rows. In `network`, 170 is wired, 171 wireless, 172 disabled and 0
// unset; in `dhcp`, 164 asks for a lease, 165 uses the stored addresses and 0 does neither. `mode`
// matters to wireless rows.
PlayerSettings network_record(std::int32_t network, std::int32_t dhcp, std::int32_t mode = 0)
{
    return make_record({{Field::RJ45Enable, network}, {Field::DHCP, dhcp}, {Field::Encryption_Mode, mode}},
                       {{Field::IPAddress, "198.51.100.20"}, {Field::Mask, "255.255.255.0"},
                        {Field::Gateway, "198.51.100.1"}, {Field::DNS, "198.51.100.53"},
                        {Field::WiFi_SSID, "a b;reboot $(id)"}, {Field::WiFi_Encryption, "k3y \"quoted\""}});
}

// 172 disables the network, which keeps interface commands out of the transcript and leaves the
// picture command as the only difference between rows. TV standard 133 is NTSC and 134 is PAL.
PlayerSettings picture_record(std::int32_t output, std::int32_t tv_standard)
{
    return make_record({{Field::RJ45Enable, 172}, {Field::activeVideoOutput, output}, {Field::TVStandard, tv_standard}});
}

// A run on a disabled network that only shows the picture.
Scenario picture(std::string name, std::int32_t output, std::int32_t tv, std::string messages, std::string line)
{
    // `messages` is what the picture step prints between its ".." and the network line, and `line`
    // the command it starts; both are empty when no picture is shown. Exit status and resolver
    // keep their defaults, since a disabled network writes no resolver file.
    return {.name = std::move(name),
            .record = picture_record(output, tv),
            .console = reading + "PlayPicture_activeVideoOutput:" + std::to_string(output) + "\n.." + messages +
                       "m_settings.RJ45Enable:172Network Disable\n",
            .transcript = report + line};
}

// A wireless run with no addressing (DHCP unset), for one encryption mode.
Scenario wifi_mode(std::string name, std::int32_t mode, std::string message, std::string commands)
{
    // DHCP is 0, so no lease is asked for and no address set: after the mode's own commands come
    // one wait and the closing report. The mode's message follows its number without a separator,
    // as in "EncryptionMode:174AuthMode=OPEN".
    return {.name = std::move(name),
            .record = network_record(171, 0, mode),
            .console = reading + "PlayPicture_activeVideoOutput:0\n..Check TVStandard...\nm_settings.RJ45Enable:171"
                       "wifi mode:171\nEncryptionMode:" + std::to_string(mode) + message,
            .transcript = report + eth0_down + wifi_common + commands + "wait: 2\n" + report,
            .exit_status = 120,
            .resolver = resolver("198.51.100.53")};
}

// Fits records with no video output and no TV standard, hence the fixed 0 and "Check
// TVStandard...". `rest` joins the number directly: 170 with "RJ45\n" gives
// "m_settings.RJ45Enable:170RJ45".
std::string network_console(std::int32_t network, const std::string& rest)
{
    return reading + "PlayPicture_activeVideoOutput:0\n..Check TVStandard...\nm_settings.RJ45Enable:" +
           std::to_string(network) + rest;
}

std::vector<Scenario> scenarios()
{
    // On eth0 the client is started at once and an attempt is a single "wait: 1"; on rausb0 a
    // "wait: 5" comes before the client.
    const std::string wired_start = report + eth0_down + "sh: udhcpc -i eth0 &\n";
    const std::string wireless_start = "wait: 5\nsh: udhcpc -i rausb0 &\n";
    const std::string wireless_message = "udhcpc -i rausb0 ..............\n\n";
    // One wireless attempt takes two waits but prints one wait line, so six attempts without a
    // lease mean twelve waits and six lines.
    const std::string wireless_attempt = "wait: 4\nwait: 3\n";
    // The WPA2 modes are the ones that set NetworkType first. The SSID is sent twice, before the
    // key and again after it, and both are part of the expected order.
    const std::string wpa2_aes = "sh: iwpriv rausb0 set NetworkType=Infra\nsh: iwpriv rausb0 set AuthMode=WPA2PSK\n"
                                 "sh: iwpriv rausb0 set EncrypType=AES\n" + ssid + wpapsk + ssid;
    const std::string wpa2_console = "wifi mode:171\nEncryptionMode:817AuthMode=WPA2PSK EncrypType=AES\n";
    // What the text file "[NETWORK] WiFi now" must leave of the wired record: the network code
    // goes from 170 to 171 and nothing else changes.
    PlayerSettings switched = network_record(170, 164);
    write_code(switched, Field::RJ45Enable, 171);

    return {
        {.name = "nothing_stored_nothing_to_import",
         .console = "PlayPicture_activeVideoOutput:0\n..Check TVStandard...\nm_settings.RJ45Enable:0",
         .transcript = report + eth0_down + report,
         .resolver = resolver("")},
        {.name = "network_disabled",
         .record = make_record({{Field::RJ45Enable, 172}, {Field::DHCP, 164}}),
         .console = network_console(172, "Network Disable\n"),
         .transcript = report},
        {.name = "wired_static",
         .record = network_record(170, 165),
         .console = network_console(170, "RJ45\n"),
         .transcript = report + eth0_down +
                       "run: ifconfig [eth0] [198.51.100.20] [netmask] [255.255.255.0]\nsh: ifconfig eth0 up\n" +
                       static_tail + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "wired_static_with_empty_addresses",
         .record = make_record({{Field::RJ45Enable, 170}, {Field::DHCP, 165}}),
         .console = network_console(170, "RJ45\n"),
         .transcript = report + eth0_down + "run: ifconfig [eth0] [] [netmask] []\nsh: ifconfig eth0 up\n"
                       "run: route [add] [default] [gw] []\nrun: echo [adding] [dns] []\n"
                       "run: echo [adding] [dns] [" TEST_FALLBACK_DNS_1 "]\n" + report,
         .exit_status = 120,
         .resolver = resolver("")},
        {.name = "wired_dhcp_lease_left_from_an_earlier_run",
         .record = network_record(170, 164),
         .lease_after_waits = 0,
         .console = network_console(170, wait_line),
         .transcript = wired_start + "wait: 1\n" + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "wired_dhcp_lease_after_three_attempts",
         .record = network_record(170, 164),
         .lease_after_waits = 3,
         .console = network_console(170, repeat(wait_line, 3)),
         .transcript = wired_start + repeat("wait: 1\n", 3) + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "wired_dhcp_no_lease",
         .record = network_record(170, 164),
         .console = network_console(170, repeat(wait_line, 10)),
         .transcript = wired_start + repeat("wait: 1\n", 10) + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "wired_dhcp_unset_sets_no_address",
         .record = network_record(170, 0),
         .console = network_console(170, ""),
         .transcript = report + eth0_down + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        wifi_mode("wifi_none", 174, "AuthMode=OPEN  EncrypType=NONE\n",
                  "sh: iwpriv rausb0 set AuthMode=OPEN\nsh: iwpriv rausb0 set EncrypType=NONE\n" + ssid),
        wifi_mode("wifi_wep", 175, "AuthMode=SHARED EncrypType=WEP 64\n",
                  "sh: iwpriv rausb0 set AuthMode=SHARED\nsh: iwpriv rausb0 set EncrypType=WEP\n" + ssid +
                      "sh: iwpriv rausb0 set DefaultKeyID=1\nrun: iwpriv [rausb0] [set] [Key1=k3y \"quoted\"]\n" + ssid),
        wifi_mode("wifi_wpa_tkip", 176, "AuthMode=WPAPSK EncrypType=TKIP\n",
                  "sh: iwpriv rausb0 set AuthMode=WPAPSK\nsh: iwpriv rausb0 set EncrypType=TKIP\n" + ssid + wpapsk + ssid),
        wifi_mode("wifi_wpa_aes", 177, "AuthMode=WPAPSK EncrypType=AES\n",
                  "sh: iwpriv rausb0 set AuthMode=WPAPSK\nsh: iwpriv rausb0 set EncrypType=AES\n" + ssid + wpapsk + ssid),
        wifi_mode("wifi_wpa2_tkip", 816, "AuthMode=WPA2PSK EncrypType=TKIP\n",
                  "sh: iwpriv rausb0 set NetworkType=Infra\nsh: iwpriv rausb0 set AuthMode=WPA2PSK\n"
                  "sh: iwpriv rausb0 set EncrypType=TKIP\n" + ssid + wpapsk + ssid),
        wifi_mode("wifi_wpa2_aes", 817, "AuthMode=WPA2PSK EncrypType=AES\n", wpa2_aes),
        wifi_mode("wifi_unknown_mode", 0, "", ""),
        {.name = "wifi_dhcp_lease_in_the_second_attempt",
         .record = network_record(171, 164, 817),
         .lease_after_waits = 3,
         .console = network_console(171, wpa2_console + wireless_message + repeat(wait_line, 2)),
         .transcript = report + eth0_down + wifi_common + wpa2_aes + "wait: 2\n" + wireless_start +
                       repeat(wireless_attempt, 2) + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "wifi_dhcp_no_lease",
         .record = network_record(171, 164, 817),
         .console = network_console(171, wpa2_console + wireless_message + repeat(wait_line, 6)),
         .transcript = report + eth0_down + wifi_common + wpa2_aes + "wait: 2\n" + wireless_start +
                       repeat(wireless_attempt, 6) + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "wifi_static",
         .record = network_record(171, 165, 817),
         .console = network_console(171, wpa2_console),
         .transcript = report + eth0_down + wifi_common + wpa2_aes + "wait: 2\n" + eth0_down +
                       "run: ifconfig [rausb0] [198.51.100.20] [netmask] [255.255.255.0]\n" + static_tail + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "network_unset_with_dhcp_waits_on_rausb0_without_wireless_setup",
         .record = network_record(0, 164),
         .lease_after_waits = 1,
         .console = network_console(0, wireless_message + wait_line),
         .transcript = report + eth0_down + wireless_start + wireless_attempt + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "network_unset_static_addresses_rausb0",
         .record = network_record(0, 165),
         .console = network_console(0, ""),
         .transcript = report + eth0_down + eth0_down +
                       "run: ifconfig [rausb0] [198.51.100.20] [netmask] [255.255.255.0]\n" + static_tail + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53")},
        {.name = "text_file_switches_wired_to_wireless",
         .record = network_record(170, 164),
         .text_file = "[NETWORK] WiFi now",
         .lease_after_waits = 1,
         .console = reading + repeat("@@@@[NETWORK]:WiFi,now\n", 57) +
                    "PlayPicture_activeVideoOutput:0\n..Check TVStandard...\nm_settings.RJ45Enable:171"
                    "wifi mode:171\nEncryptionMode:0" + wireless_message + wait_line,
         .transcript = "wait: 2\n" + report + eth0_down + wifi_common + "wait: 2\n" + wireless_start +
                       wireless_attempt + report,
         .exit_status = 120,
         .resolver = resolver("198.51.100.53"),
         .record_after = switched},
        {.name = "import_without_a_stored_record_exits_255_and_keeps_the_text_file",
         .text_file = "[NETWORK] RJ45 x",
         .console = repeat("@@@@[NETWORK]:RJ45,x\n", 57) +
                    "PlayPicture_activeVideoOutput:0\n..Check TVStandard...\nm_settings.RJ45Enable:170",
         .transcript = report + eth0_down + report,
         .exit_status = 255,
         .resolver = resolver(""),
         .text_kept = true},
        {.name = "reboot_rule_fires",
         .record = network_record(170, 164),
         .status_file = "1 0 0 0 0 0 5 6 0 0\n",
         .console = reading + "GPIO23:5\nGPIO7:6\n",
         .transcript = "wait: 50\nsh: reboot &\n"},
        {.name = "reboot_rule_holds_when_value_two_is_one",
         .record = picture_record(307, 0),
         .status_file = "7\n1\n0\n0\n0\n0\n0\n0\n0\n0\n",
         .console = reading + "GPIO23:0\nGPIO7:0\nPlayPicture_activeVideoOutput:307\n..VGA......\n\n"
                    "m_settings.RJ45Enable:172Network Disable\n",
         .transcript = report + vga},
        {.name = "reboot_rule_holds_when_value_one_is_zero",
         .record = picture_record(307, 0),
         .status_file = "0 5 0 0 0 0 0 0 0 0",
         .console = reading + "GPIO23:0\nGPIO7:0\nPlayPicture_activeVideoOutput:307\n..VGA......\n\n"
                    "m_settings.RJ45Enable:172Network Disable\n",
         .transcript = report + vga},
        {.name = "gpio7_high_shows_the_mode_file_picture_whatever_the_output",
         .record = picture_record(217, 133),
         .status_file = "0 0 0 0 0 0 -3 1 0 0 trailing words",
         .console = reading + "GPIO23:-3\nGPIO7:1\nPlayPicture_activeVideoOutput:217\n.."
                    "m_settings.RJ45Enable:172Network Disable\n",
         .transcript = report + mode_file},
        {.name = "status_file_of_seven_numbers",
         .record = picture_record(307, 0),
         .status_file = "0 0 0 0 0 0 9",
         .console = reading + "GPIO23:9\nGPIO7:0\nPlayPicture_activeVideoOutput:307\n..VGA......\n\n"
                    "m_settings.RJ45Enable:172Network Disable\n",
         .transcript = report + vga},
        {.name = "status_file_with_garbage_stops_every_later_read",
         .record = picture_record(307, 0),
         .status_file = "1 1 x 0 0 0 4 1 0 0",
         .console = reading + "GPIO23:0\nGPIO7:0\nPlayPicture_activeVideoOutput:307\n..VGA......\n\n"
                    "m_settings.RJ45Enable:172Network Disable\n",
         .transcript = report + vga},
        picture("auto_edid_ntsc", 280, 133, "", hdmi_60),
        picture("auto_edid_pal", 280, 134, "", hdmi_50),
        picture("auto_edid_without_standard_starts_nothing", 280, 0, "", ""),
        picture("hdmi_480i60", 215, 0, "", hdmi_60),
        picture("hdmi_1080p60", 219, 134, "", hdmi_60),
        picture("hdmi_ntsc", 285, 134, "", hdmi_60),
        picture("hdmi_576i50", 210, 133, "", hdmi_50),
        picture("hdmi_1080p50", 214, 0, "", hdmi_50),
        picture("hdmi_pal", 290, 133, "", hdmi_50),
        picture("vga", 307, 134, "VGA......\n\n", vga),
        picture("sd_video_pal", 291, 134, "Check TVStandard...\nVideo PAL......\n\n", composite_pal),
        picture("ypbpr_ntsc_is_composite", 288, 133, "Check TVStandard...\nVideo NTSC......\n\n", composite_ntsc),
        picture("nothing_chosen", 0, 0, "Check TVStandard...\n", ""),
    };
}

// GoogleTest finds this by the argument's type and uses it in failure messages; without it the row
// would be printed as raw bytes.
void PrintTo(const Scenario& row, std::ostream* out)
{
    *out << row.name;
}

// Holds no state; the system and the run state are local to the test body, so rows cannot affect
// one another.
class StartUpTest : public testing::TestWithParam<Scenario> {};

// Lays out the row's files, runs start-up once, then compares both logs, the status and the files
// left on storage.
TEST_P(StartUpTest, runs_the_whole_sequence)
{
    const Scenario& row = GetParam();
    RecordingSystem system;
    if (row.record)
        system.put_file(DevicePath::settings_record, record_file(*row.record));
    if (row.text_file)
        system.put_file(DevicePath::settings_text, *row.text_file);
    if (row.status_file)
        system.put_file(DevicePath::hardware_status, *row.status_file);
    // A lease from an earlier run is an ordinary file that exists before the first wait. Other
    // values are left to the recording system, which has to know them before the run starts.
    if (row.lease_after_waits == 0)
        system.put_file(DevicePath::dhcp_lease, "lease\n");
    system.lease_after_waits = row.lease_after_waits;

    RunState state;
    // A process hands only the low 8 bits of its result to its parent, so the row is compared with
    // what a caller of the program would see.
    const int status = run_start_up(state, system) & 0xFF;

    EXPECT_EQ(system.output(), row.console);
    EXPECT_EQ(system.transcript(), row.transcript);
    EXPECT_EQ(status, row.exit_status);
    // Both sides are optionals: an unset resolver passes only if the file is absent, while an
    // empty file would fail.
    EXPECT_EQ(system.file(DevicePath::resolver_file), row.resolver);
    // A text file that was imported and saved must be gone. Rows that never had one expect the
    // same absence.
    EXPECT_EQ(system.file(DevicePath::settings_text), row.text_kept ? row.text_file : std::nullopt);
    if (row.record) {
        // The comparison covers the whole file, so a row without record_after also shows that the
        // run changed no byte of the record.
        const PlayerSettings& expected = row.record_after ? *row.record_after : *row.record;
        EXPECT_EQ(system.file(DevicePath::settings_record), record_file(expected));
    } else {
        // A run that starts without a record must not create one, even when a text file was
        // imported.
        EXPECT_FALSE(system.file(DevicePath::settings_record).has_value());
    }
    if (row.lease_after_waits == 0) {
        EXPECT_TRUE(system.file(DevicePath::dhcp_lease).has_value()); // never deleted
    }
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, StartUpTest, testing::ValuesIn(scenarios()),
                         [](const auto& test) { return test.param.name; });

} // namespace
