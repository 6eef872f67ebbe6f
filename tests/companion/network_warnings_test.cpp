// SPDX-License-Identifier: Apache-2.0
// The network settings the player takes but cannot bring up with: each rule
// with a value that must warn and one just inside that must not, on the full
// record (wired, static addresses, every server on) changed row by row.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "companion_fixtures.h"
#include "settings_core/network_warnings.h"
#include "settings/record_fields.h"

namespace {

// Checks which network settings find_network_warnings objects to, and in what words, by taking the
// full record, overwriting a few fields and reading the findings back. A table row holds a few
// Changes; apply_change writes them into the settings, and the first one names the field whose
// finding is compared. One parameterised test compares the kind of finding, a second prints the
// finding and compares the whole line, and a last plain test marks fields as unknown and expects
// no warning.
struct Change {
    Field field;
    // A borrowed pointer, so what it points to must outlive the table: string literals do, and so
    // do the file-level strings below whose c_str() is used in rows.
    const char* value; // a text, or a choice's word
};

// One rule at one value. The first slot of changes must be filled, because the test reads its
// field without checking; empty slots after it are skipped. Only the first field's finding is
// judged, so in mask_of_32 nothing but the finding on [Mask] counts, whatever that mask does to
// the gateway.
struct WarningCase {
    const char* name;
    std::array<std::optional<Change>, 3> changes; // the first names the field looked at
    // Covers notes as well as warnings: network_address is expected here though it is printed as a
    // note, and an empty value demands that not even a note is found.
    std::optional<Finding> expected;              // on that field; none: no finding there
};

// GoogleTest finds this overload through the namespace of the row type and names the row by it in
// a failure message; without it the struct would be shown as raw bytes.
void PrintTo(const WarningCase& row, std::ostream* out)
{
    *out << row.name;
}

// Needed by the wireless rows because the full record is wired: without it the SSID and the key
// would get ignored_by_mode, as ssid_on_the_wired_network shows, and not the finding of their own
// rule.
constexpr Change wifi{Field::RJ45Enable, "WiFi"};
// The mode decides which rule the key meets: the six characters abcdef give wpa_key_length under
// this one and wep_key_length under WEP.
constexpr Change wpa2{Field::Encryption_Mode, "WPA2_AES"};
constexpr Change wep{Field::Encryption_Mode, "WEP"};
constexpr Change no_encryption{Field::Encryption_Mode, "None"};

// Puts the expected finding right after the change it belongs to, with the supporting changes
// behind it. Those default to empty optionals, while the first change is a plain parameter, which
// guarantees that the slot the test reads unchecked is filled.
WarningCase row(const char* name, Change change, std::optional<Finding> expected, std::optional<Change> second = {},
                std::optional<Change> third = {})
{
    return {name, {change, second, third}, expected};
}

// Rows keep only the c_str() pointer, so these strings must be built before warning_cases, which
// their place above it ensures, and must live as long as the tests run. 33 bytes is one more than
// the longest SSID accepted.
const std::string ssid_33(33, 's');
const std::string ssid_32(32, 's');
const std::string key_63(63, 'k');
// The letter a is itself a hex digit, so this string and the next differ in length alone: 26
// digits make a WEP key, and 27 get wep_key_length for their number, not for a character.
const std::string hex_26(26, 'a');
const std::string hex_27(27, 'a');

const std::array warning_cases = {
    // Addresses: four numbers from 0 to 255.
    row("address_part_above_255", {Field::IPAddress, "198.51.100.300"}, Finding::above_255),
    row("address_part_of_255_in_a_wider_subnet", {Field::IPAddress, "198.51.100.255"}, std::nullopt,
        Change{Field::Mask, "255.255.0.0"}),
    row("address_of_three_parts", {Field::IPAddress, "198.51.100"}, Finding::not_dotted_quad),
    row("address_of_five_parts", {Field::IPAddress, "198.51.100.20.1"}, Finding::not_dotted_quad),
    row("address_as_a_name", {Field::IPAddress, "player.example"}, Finding::not_dotted_quad),
    row("address_empty", {Field::IPAddress, ""}, Finding::not_dotted_quad),
    row("address_with_an_empty_part", {Field::IPAddress, "198.51..20"}, Finding::not_dotted_quad),
    row("address_with_octal_010", {Field::IPAddress, "198.51.100.010"}, Finding::leading_zero),
    row("address_with_leading_zero_read_the_same", {Field::IPAddress, "198.51.100.07"}, std::nullopt),
    row("address_with_08_no_octal_number", {Field::IPAddress, "198.51.100.08"}, Finding::leading_zero),
    // Addresses the kernel refuses or routes nowhere, whatever the mask.
    row("address_zero", {Field::IPAddress, "0.0.0.0"}, Finding::address_zero),
    row("address_first_multicast", {Field::IPAddress, "224.0.0.0"}, Finding::multicast_address),
    row("address_multicast", {Field::IPAddress, "224.1.2.20"}, Finding::multicast_address),
    row("address_last_multicast", {Field::IPAddress, "239.255.255.255"}, Finding::multicast_address),
    row("address_just_below_multicast", {Field::IPAddress, "223.255.255.254"}, std::nullopt),
    row("address_reserved_above_multicast", {Field::IPAddress, "240.0.0.20"}, std::nullopt,
        Change{Field::Gateway, "240.0.0.1"}),
    row("address_loopback", {Field::IPAddress, "127.0.0.1"}, Finding::loopback_address),
    row("address_just_below_loopback", {Field::IPAddress, "126.255.255.254"}, std::nullopt),
    row("address_all_ones", {Field::IPAddress, "255.255.255.255"}, Finding::broadcast_address),
    // A subnet whose network address is 0.0.0.0 has no route.
    row("address_in_the_zero_subnet", {Field::IPAddress, "0.0.0.20"}, Finding::subnet_at_zero,
        Change{Field::Gateway, "0.0.0.1"}),
    row("address_starting_with_0_in_a_routed_subnet", {Field::IPAddress, "0.1.2.20"}, std::nullopt,
        Change{Field::Mask, "255.255.0.0"}, Change{Field::Gateway, "0.1.2.1"}),
    row("mask_cutting_the_address_to_the_zero_subnet", {Field::Mask, "192.0.0.0"}, Finding::subnet_at_zero,
        Change{Field::IPAddress, "10.1.2.20"}, Change{Field::Gateway, "10.1.2.1"}),
    row("mask_not_judged_beside_a_loopback_address", {Field::Mask, "128.0.0.0"}, std::nullopt,
        Change{Field::IPAddress, "127.0.0.20"}),
    row("mask_keeping_the_address_out_of_the_zero_subnet", {Field::Mask, "248.0.0.0"}, std::nullopt,
        Change{Field::IPAddress, "10.1.2.20"}, Change{Field::Gateway, "10.1.2.1"}),
    // The subnet's broadcast address, up to /30; its network address only
    // gets a note, since the kernel takes it.
    row("address_is_the_network_address", {Field::IPAddress, "198.51.100.0"}, Finding::network_address),
    row("address_just_above_the_network_address", {Field::IPAddress, "198.51.100.1"}, std::nullopt,
        Change{Field::Gateway, "198.51.100.254"}),
    row("address_is_the_broadcast_address", {Field::IPAddress, "198.51.100.255"}, Finding::broadcast_address),
    row("address_just_below_the_broadcast_address", {Field::IPAddress, "198.51.100.254"}, std::nullopt),
    row("broadcast_address_of_a_30", {Field::IPAddress, "198.51.100.3"}, Finding::broadcast_address,
        Change{Field::Mask, "255.255.255.252"}),
    row("first_address_of_a_31", {Field::IPAddress, "198.51.100.0"}, std::nullopt,
        Change{Field::Mask, "255.255.255.254"}),
    // The mask: contiguous and not 0.0.0.0.
    row("mask_with_a_gap", {Field::Mask, "255.255.0.255"}, Finding::mask_with_hole),
    row("mask_of_30", {Field::Mask, "255.255.255.252"}, std::nullopt, Change{Field::IPAddress, "198.51.100.2"}),
    row("mask_of_32", {Field::Mask, "255.255.255.255"}, std::nullopt),
    row("mask_zero", {Field::Mask, "0.0.0.0"}, Finding::mask_zero),
    row("mask_of_1", {Field::Mask, "128.0.0.0"}, std::nullopt),
    row("mask_part_above_255", {Field::Mask, "255.255.255.256"}, Finding::above_255),
    row("mask_with_leading_zeros_read_the_same", {Field::Mask, "255.255.255.000"}, std::nullopt),
    row("mask_with_a_leading_zero_read_as_another_mask", {Field::Mask, "255.255.255.0200"}, Finding::leading_zero),
    row("mask_refused_and_the_class_mask_kept_is_the_one_written", {Field::Mask, "0255.255.255.0"},
        Finding::mask_kept_by_class),
    row("mask_refused_and_the_class_mask_kept_is_another", {Field::Mask, "0255.255.255.0"}, Finding::leading_zero,
        Change{Field::IPAddress, "172.16.0.20"}, Change{Field::Gateway, "172.16.0.1"}),
    row("mask_with_08_no_octal_number", {Field::Mask, "255.255.255.08"}, Finding::leading_zero),
    // The gateway: inside the subnet and not the address itself.
    row("gateway_outside_the_subnet", {Field::Gateway, "198.51.101.1"}, Finding::gateway_outside),
    row("gateway_at_the_subnet_s_last_address", {Field::Gateway, "198.51.100.254"}, std::nullopt),
    row("gateway_inside_a_wider_subnet", {Field::Gateway, "198.51.101.1"}, std::nullopt,
        Change{Field::Mask, "255.255.254.0"}),
    row("gateway_is_the_address", {Field::Gateway, "198.51.100.20"}, Finding::gateway_is_address),
    row("gateway_is_the_broadcast_address", {Field::Gateway, "198.51.100.255"}, Finding::gateway_broadcast),
    row("gateway_is_the_broadcast_address_of_a_30", {Field::Gateway, "198.51.100.23"}, Finding::gateway_broadcast,
        Change{Field::Mask, "255.255.255.252"}),
    row("gateway_is_the_network_address", {Field::Gateway, "198.51.100.0"}, std::nullopt),
    row("gateway_is_the_other_address_of_a_31", {Field::Gateway, "198.51.100.21"}, std::nullopt,
        Change{Field::Mask, "255.255.255.254"}),
    row("gateway_all_ones_inside_a_1", {Field::Gateway, "255.255.255.255"}, Finding::gateway_broadcast,
        Change{Field::Mask, "128.0.0.0"}),
    row("gateway_multicast_inside_a_1", {Field::Gateway, "239.1.2.3"}, Finding::gateway_multicast,
        Change{Field::Mask, "128.0.0.0"}),
    row("gateway_reserved_inside_a_1", {Field::Gateway, "240.1.2.3"}, std::nullopt, Change{Field::Mask, "128.0.0.0"}),
    row("gateway_loopback", {Field::Gateway, "127.0.0.1"}, Finding::gateway_outside),
    row("gateway_not_judged_beside_a_multicast_address", {Field::Gateway, "198.51.100.255"}, std::nullopt,
        Change{Field::IPAddress, "224.1.2.20"}),
    row("gateway_not_judged_in_the_zero_subnet", {Field::Gateway, "198.51.100.1"}, std::nullopt,
        Change{Field::Mask, "128.0.0.0"}, Change{Field::IPAddress, "64.1.2.20"}),
    row("gateway_outside_the_subnet_of_a_mask_kept_by_class", {Field::Gateway, "198.51.101.1"},
        Finding::gateway_outside, Change{Field::Mask, "0255.255.255.0"}),
    row("gateway_empty", {Field::Gateway, ""}, Finding::not_dotted_quad),
    row("gateway_part_above_255", {Field::Gateway, "198.51.100.256"}, Finding::above_255),
    row("gateway_not_compared_with_a_broken_mask", {Field::Gateway, "203.0.113.1"}, std::nullopt,
        Change{Field::Mask, "255.0.255.0"}),
    // The name server: an address, or empty with a note.
    row("name_server_of_three_parts", {Field::DNS, "198.51.100"}, Finding::not_dotted_quad),
    row("name_server_as_a_name", {Field::DNS, "dns.example"}, Finding::not_dotted_quad),
    row("name_server_address", {Field::DNS, "203.0.113.53"}, std::nullopt),
    row("name_server_empty", {Field::DNS, ""}, Finding::name_server_empty),
    // Wireless: the SSID and the key of each mode.
    row("ssid_of_33_bytes", {Field::WiFi_SSID, ssid_33.c_str()}, Finding::ssid_length, wifi),
    row("ssid_of_32_bytes", {Field::WiFi_SSID, ssid_32.c_str()}, std::nullopt, wifi),
    row("ssid_empty", {Field::WiFi_SSID, ""}, Finding::ssid_length, wifi),
    row("ssid_of_1_byte", {Field::WiFi_SSID, "s"}, std::nullopt, wifi),
    row("wpa_key_of_7", {Field::WiFi_Encryption, "1234567"}, Finding::wpa_key_length, wifi, wpa2),
    row("wpa_key_of_8", {Field::WiFi_Encryption, "12345678"}, std::nullopt, wifi, wpa2),
    row("wpa_key_of_63", {Field::WiFi_Encryption, key_63.c_str()}, std::nullopt, wifi,
        Change{Field::Encryption_Mode, "WPA_TKIP"}),
    row("wpa_key_with_a_control_character", {Field::WiFi_Encryption, "pass\x7Fword"}, Finding::wpa_key_unprintable,
        wifi, wpa2),
    row("wep_key_of_6", {Field::WiFi_Encryption, "abcdef"}, Finding::wep_key_length, wifi, wep),
    row("wep_key_of_5", {Field::WiFi_Encryption, "abcde"}, std::nullopt, wifi, wep),
    row("wep_key_of_13", {Field::WiFi_Encryption, "abcdefghijklm"}, std::nullopt, wifi, wep),
    row("wep_key_of_10_not_hex", {Field::WiFi_Encryption, "abcdefghij"}, Finding::wep_key_length, wifi, wep),
    row("wep_key_of_10_hex_digits", {Field::WiFi_Encryption, "0123456789"}, std::nullopt, wifi, wep),
    row("wep_key_of_26_hex_digits", {Field::WiFi_Encryption, hex_26.c_str()}, std::nullopt, wifi, wep),
    row("wep_key_of_27_hex_digits", {Field::WiFi_Encryption, hex_27.c_str()}, Finding::wep_key_length, wifi, wep),
    row("key_with_encryption_none", {Field::WiFi_Encryption, "abc"}, Finding::key_unused, wifi, no_encryption),
    row("no_key_with_encryption_none", {Field::WiFi_Encryption, ""}, std::nullopt, wifi, no_encryption),
    // Ports of the servers that are on.
    row("ftp_port_0", {Field::FTP_Server_Port, "0"}, Finding::port_range),
    row("ftp_port_1", {Field::FTP_Server_Port, "1"}, std::nullopt),
    row("ftp_port_65536", {Field::FTP_Server_Port, "65536"}, Finding::port_range),
    row("ftp_port_65535", {Field::FTP_Server_Port, "65535"}, std::nullopt),
    row("ftp_port_with_a_sign", {Field::FTP_Server_Port, "+21"}, Finding::port_range),
    row("http_port_as_a_word", {Field::HTTP_Server_Port, "http"}, Finding::port_range),
    row("download_port_empty", {Field::AutoDownload_FTP_Port, ""}, Finding::port_range),
    // Only the fields the chosen network uses; one it leaves out gets a note
    // that it is ignored instead.
    row("address_with_dhcp", {Field::IPAddress, "198.51.100.300"}, Finding::ignored_by_mode, Change{Field::DHCP, "On"}),
    row("address_with_the_network_disabled", {Field::IPAddress, "198.51.100.300"}, Finding::ignored_by_mode,
        Change{Field::RJ45Enable, "Disable"}),
    row("port_with_the_network_disabled", {Field::FTP_Server_Port, "0"}, std::nullopt,
        Change{Field::RJ45Enable, "Disable"}),
    row("ssid_on_the_wired_network", {Field::WiFi_SSID, ssid_33.c_str()}, Finding::ignored_by_mode),
    row("wpa_key_on_the_wired_network", {Field::WiFi_Encryption, "short"}, Finding::ignored_by_mode),
    row("wep_rule_not_applied_to_wpa", {Field::WiFi_Encryption, "abcdef"}, Finding::wpa_key_length, wifi, wpa2),
    row("ftp_port_with_the_server_off", {Field::FTP_Server_Port, "0"}, std::nullopt, Change{Field::FTP_Server, "Off"}),
    row("http_port_with_the_server_off", {Field::HTTP_Server_Port, "0"}, std::nullopt,
        Change{Field::HTTP_Server, "Off"}),
    row("download_port_with_downloads_off", {Field::AutoDownload_FTP_Port, "0"}, std::nullopt,
        Change{Field::AutoDownload, "Off"}),
};

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this function and not the
// calling test, which goes on but is still marked as failed.
void apply_change(PlayerSettings& settings, const Change& change)
{
    // Text is stored as given, and the write must succeed, or the row would test another value
    // than the one it shows. A choice is stored as a number that code_for_word finds from the
    // word, so WiFi or WPA2_AES must be spelt as the field's choices are.
    if (layout_of(change.field).type == FieldType::text)
        ASSERT_TRUE(write_text(settings, change.field, change.value));
    else
        write_code(settings, change.field, code_for_word(change.field, change.value));
}

class NetworkWarningRule : public testing::TestWithParam<WarningCase> {};

TEST_P(NetworkWarningRule, warns_only_where_the_network_cannot_come_up_as_set)
{
    PlayerSettings settings = full_record();
    // The unchanged record must be free of warnings, or a finding below could not be put down to
    // the row's changes. It counts warnings rather than all findings, because the wired record
    // also holds wireless values, and those bring notes.
    ASSERT_EQ(find_network_warnings(settings, all_fields_known()).warnings(), 0u) << "the full record is right";
    for (const std::optional<Change>& change : GetParam().changes)
        if (change)
            apply_change(settings, *change);
    const Field field = GetParam().changes[0]->field;

    const NetworkWarnings found = find_network_warnings(settings, all_fields_known());
    std::optional<Finding> finding;
    // The search goes on after a match, so that a second finding on the same field is noticed and
    // not hidden by the first.
    for (std::size_t i = 0; i < found.count; ++i)
        if (found.items[i].field == field) {
            EXPECT_FALSE(finding) << "one finding per field";
            finding = found.items[i].finding;
        }
    // Two empty optionals are equal, and an empty one never equals a finding, so a row that
    // expects none also catches a rule that fires one value too early.
    EXPECT_EQ(finding, GetParam().expected);
}

// The lambda makes the row's name the last part of the test's name. GoogleTest takes only letters,
// digits and underscores there and refuses duplicates, so each new row needs a name of its own in
// that form.
INSTANTIATE_TEST_SUITE_P(Values, NetworkWarningRule, testing::ValuesIn(warning_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// What the player's kernel does, said as the technician reads it: the
// labelled line of the field's finding.
struct SentenceCase {
    const char* name;
    std::array<std::optional<Change>, 2> changes; // the first names the field
    // The complete output, compared character by character: the printer must add no newline, and
    // the subnet, host range and class mask in the sentence must come out exactly as written here.
    const char* expected;
};

void PrintTo(const SentenceCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::array sentence_cases = {
    SentenceCase{"gateway_is_the_address",
                 {Change{Field::Gateway, "198.51.100.20"}},
                 "warning: [Gateway] (position 5) = \"198.51.100.20\": this is the player's own address ([IPAddress]): "
                 "the default route is added, but it leads to the player itself, so the player reaches nothing beyond "
                 "its subnet; enter the address of the subnet's router, one from 198.51.100.1 to 198.51.100.254 (the "
                 "entry is still applied: the player checks none of this)"},
    SentenceCase{"gateway_is_the_broadcast_address",
                 {Change{Field::Gateway, "198.51.100.255"}},
                 "warning: [Gateway] (position 5) = \"198.51.100.255\": this is the broadcast address of the player's "
                 "subnet 198.51.100.0/24 ([IPAddress] with [Mask]), so the default route cannot be added and the player "
                 "reaches nothing beyond its subnet; enter the address of the subnet's router, one from 198.51.100.1 to "
                 "198.51.100.254 (the entry is still applied: the player checks none of this)"},
    SentenceCase{"address_multicast",
                 {Change{Field::IPAddress, "224.1.2.20"}},
                 "warning: [IPAddress] (position 3) = \"224.1.2.20\": this is a multicast address (224.0.0.0 to "
                 "239.255.255.255), which no interface can have: the kernel refuses it, so the player has no address and "
                 "nothing reaches it; enter the player's own address, such as 198.51.100.20 (the entry is still applied: "
                 "the player checks none of this)"},
    SentenceCase{"address_is_the_network_address",
                 {Change{Field::IPAddress, "198.51.100.0"}},
                 "note: [IPAddress] (position 3) = \"198.51.100.0\": this is the network address of the subnet "
                 "198.51.100.0/24 (with [Mask]): the player takes it, but devices with an older network stack take it "
                 "for a broadcast address and do not reach the player; to be safe, choose one from 198.51.100.1 to "
                 "198.51.100.254"},
    SentenceCase{"mask_with_a_gap",
                 {Change{Field::Mask, "255.255.0.255"}},
                 "warning: [Mask] (position 4) = \"255.255.0.255\": the ones of a mask come first without a gap, and "
                 "this one has a gap: the kernel refuses it, and the address keeps the mask of its class, 255.255.255.0 "
                 "instead; use the subnet's mask, such as 255.255.255.0 (the entry is still applied: the player checks "
                 "none of this)"},
    SentenceCase{"mask_refused_and_the_class_mask_kept_is_the_one_written",
                 {Change{Field::Mask, "0255.255.255.0"}},
                 "note: [Mask] (position 4) = \"0255.255.255.0\": 0255 starts with 0, and the C library reads a number "
                 "with a leading 0 as octal: 0255 is 173, so the player gives the mask 173.255.255.0, which the kernel "
                 "refuses: the address keeps the mask of its class, 255.255.255.0, which is the one written; write each "
                 "number without a leading 0"},
    SentenceCase{"mask_cutting_the_address_to_the_zero_subnet",
                 {Change{Field::Mask, "192.0.0.0"}, Change{Field::IPAddress, "10.1.2.20"}},
                 "warning: [Mask] (position 4) = \"192.0.0.0\": with [IPAddress] this mask makes the subnet 0.0.0.0/2, "
                 "and the kernel adds no route to a subnet whose network address is 0.0.0.0: the default route cannot "
                 "be added and the player reaches no other device; use the subnet's mask, such as 255.255.255.0 (the "
                 "entry is still applied: the player checks none of this)"},
};

class NetworkWarningSentence : public testing::TestWithParam<SentenceCase> {};

TEST_P(NetworkWarningSentence, says_what_the_player_s_kernel_does)
{
    PlayerSettings settings = full_record();
    for (const std::optional<Change>& change : GetParam().changes)
        if (change)
            apply_change(settings, *change);
    const Field field = GetParam().changes[0]->field;
    const NetworkWarnings found = find_network_warnings(settings, all_fields_known());
    // Stays empty if the field has no finding, and the comparison at the end then fails, so a
    // missing finding needs no check of its own.
    std::string line;
    for (std::size_t i = 0; i < found.count; ++i) {
        if (found.items[i].field != field)
            continue;
        char* text = nullptr;
        std::size_t size = 0;
        // The printer writes to a FILE, so its text is caught in memory: open_memstream allocates
        // a buffer that grows with the output and reports it through text and size.
        std::FILE* out = open_memstream(&text, &size);
        print_labelled_network_warning(out, settings, found.items[i], ValueSource::taken);
        // Must come before text is read, because the stream brings text and size up to date only
        // when it is flushed or closed.
        std::fclose(out);
        // Takes a copy first: the buffer outlives the stream and belongs to the caller, who has to
        // free it, and text may not be read after that.
        line = text;
        std::free(text);
    }
    EXPECT_EQ(line, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Findings, NetworkWarningSentence, testing::ValuesIn(sentence_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// Not tied to the fixture of the same name: TEST uses the name as a label, while the parameterised
// rows run under Values/NetworkWarningRule. The settings hold the bad address throughout, and only
// the known flags change between the three searches.
TEST(NetworkWarningRule, reads_no_field_whose_value_is_unknown)
{
    PlayerSettings settings = full_record();
    write_text(settings, Field::IPAddress, "198.51.100.300");
    KnownFields known = all_fields_known();
    // Shows first that the address does warn when everything is known; without this the two zeros
    // below would prove nothing.
    EXPECT_EQ(find_network_warnings(settings, known).warnings(), 1u);
    // With DHCP on, the address would not be used at all, so its fourth number of 300 must not be
    // reported while that choice is open.
    known[static_cast<std::size_t>(Field::DHCP)] = false;
    EXPECT_EQ(find_network_warnings(settings, known).warnings(), 0u) << "static or DHCP is not known";
    // Reset so that the last search withholds the address alone and is not quiet on account of
    // [DHCP].
    known = all_fields_known();
    known[static_cast<std::size_t>(Field::IPAddress)] = false;
    EXPECT_EQ(find_network_warnings(settings, known).warnings(), 0u) << "the address is not known";
}

} // namespace
