// SPDX-License-Identifier: Apache-2.0
#include "settings_core/network_warnings.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <span>
#include <string_view>

#include "network/name_servers.h"
#include "settings_core/field_display.h"
#include "settings/digits.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"

namespace {

// The settings a rule depends on, beyond the network being wired or
// wireless (never disabled).
enum class Uses : std::uint8_t {
    static_addresses, // DHCP Off
    wireless,         // WiFi, any encryption
    wpa_key,          // WiFi with WPA or WPA2
    wep_key,          // WiFi with WEP
    no_key,           // WiFi with encryption None
    ftp_server,       // FTP server On
    http_server,      // HTTP server On
    download,         // scheduled download On
};

// What the library makes of a dotted quad, part by part.
struct Quad {
    std::array<std::string_view, 4> parts{};
    std::uint32_t value = 0;
    bool well_formed = false; // four runs of digits with dots between them
};

bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// The number in decimal, held at 256 once above 255.
unsigned decimal_part(std::string_view part)
{
    unsigned number = 0;
    for (const char c : part)
        number = std::min(number * 10 + static_cast<unsigned>(c - '0'), 256u);
    return number;
}

Quad read_quad(std::string_view text)
{
    Quad quad;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos || !all_digits(text.substr(0, dot)))
            return quad;
        quad.parts[i] = text.substr(0, dot);
        text.remove_prefix(std::min(dot + 1, text.size()));
    }
    quad.well_formed = true;
    for (const std::string_view part : quad.parts)
        quad.value = quad.value << 8 | std::min(decimal_part(part), 255u);
    return quad;
}

bool has_leading_zero(std::string_view part)
{
    return part.size() > 1 && part[0] == '0';
}

// The part as inet_aton reads it: octal after a leading zero; -1 when that
// is no octal number or the number is above 255.
long library_part(std::string_view part)
{
    if (!has_leading_zero(part))
        return decimal_part(part) > 255 ? -1 : static_cast<long>(decimal_part(part));
    long number = 0;
    for (const char c : part) {
        if (c > '7')
            return -1;
        number = std::min(number * 8 + (c - '0'), 256L);
    }
    return number > 255 ? -1 : number;
}

// Whether a leading zero makes the library read another number than the
// one written (01 to 07 and 00 read the same either way).
bool reads_otherwise(std::string_view part)
{
    return has_leading_zero(part) && library_part(part) != static_cast<long>(decimal_part(part));
}

// The first part that is not read as written: a leading zero read as octal
// or a number above 255.
bool find_quad_problem(std::string_view text, NetworkWarning& warning)
{
    const Quad quad = read_quad(text);
    if (!quad.well_formed) {
        warning.finding = Finding::not_dotted_quad;
        return true;
    }
    for (std::uint8_t i = 0; i < 4; ++i) {
        const bool octal = reads_otherwise(quad.parts[i]);
        if (octal || decimal_part(quad.parts[i]) > 255) {
            warning.finding = octal ? Finding::leading_zero : Finding::above_255;
            warning.part = i;
            return true;
        }
    }
    return false;
}

// An address or mask read as written, or nothing.
bool read_address(const PlayerSettings& settings, Field field, std::uint32_t& address)
{
    NetworkWarning unused{field, Finding::not_dotted_quad};
    if (find_quad_problem(read_text(settings, field), unused))
        return false;
    address = read_quad(read_text(settings, field)).value;
    return true;
}

bool is_contiguous(std::uint32_t mask)
{
    const std::uint32_t hosts = ~mask;
    return (hosts & (hosts + 1)) == 0;
}

// The player's own address and mask, when both are known and right.
bool read_subnet(const PlayerSettings& settings, const KnownFields& known, std::uint32_t& address, std::uint32_t& mask)
{
    return known[static_cast<std::size_t>(Field::IPAddress)] && known[static_cast<std::size_t>(Field::Mask)] &&
           read_address(settings, Field::IPAddress, address) && read_address(settings, Field::Mask, mask) &&
           mask != 0 && is_contiguous(mask);
}

bool find_address_problem(const PlayerSettings& settings, const KnownFields& known, NetworkWarning& warning)
{
    if (find_quad_problem(read_text(settings, Field::IPAddress), warning))
        return true;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    // A /31 or /32 has no network and broadcast address to avoid.
    if (!read_subnet(settings, known, address, mask) || std::popcount(mask) > 30)
        return false;
    if ((address & ~mask) == 0)
        warning.finding = Finding::network_address;
    else if ((address & ~mask) == ~mask)
        warning.finding = Finding::broadcast_address;
    else
        return false;
    return true;
}

bool find_mask_problem(const PlayerSettings& settings, const KnownFields&, NetworkWarning& warning)
{
    if (find_quad_problem(read_text(settings, Field::Mask), warning))
        return true;
    const std::uint32_t mask = read_quad(read_text(settings, Field::Mask)).value;
    if (mask == 0)
        warning.finding = Finding::mask_zero;
    else if (!is_contiguous(mask))
        warning.finding = Finding::mask_with_hole;
    else
        return false;
    return true;
}

bool find_gateway_problem(const PlayerSettings& settings, const KnownFields& known, NetworkWarning& warning)
{
    if (find_quad_problem(read_text(settings, Field::Gateway), warning))
        return true;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    if (!read_subnet(settings, known, address, mask))
        return false;
    const std::uint32_t gateway = read_quad(read_text(settings, Field::Gateway)).value;
    if (gateway == address)
        warning.finding = Finding::gateway_is_address;
    else if ((gateway & mask) != (address & mask))
        warning.finding = Finding::gateway_outside;
    else
        return false;
    return true;
}

bool find_name_server_problem(const PlayerSettings& settings, const KnownFields&, NetworkWarning& warning)
{
    if (read_text(settings, Field::DNS).empty()) {
        warning.finding = Finding::name_server_empty;
        return true;
    }
    return find_quad_problem(read_text(settings, Field::DNS), warning);
}

bool find_ssid_problem(const PlayerSettings& settings, const KnownFields&, NetworkWarning& warning)
{
    const std::size_t length = read_text(settings, Field::WiFi_SSID).size();
    warning.finding = Finding::ssid_length;
    return length < 1 || length > 32;
}

bool is_printable(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

bool is_hex_digit(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool find_wpa_key_problem(const PlayerSettings& settings, const KnownFields&, NetworkWarning& warning)
{
    const std::string_view key = read_text(settings, Field::WiFi_Encryption);
    if (key.size() < 8 || key.size() > 63)
        warning.finding = Finding::wpa_key_length;
    else if (!std::all_of(key.begin(), key.end(), is_printable))
        warning.finding = Finding::wpa_key_unprintable;
    else
        return false;
    return true;
}

bool find_wep_key_problem(const PlayerSettings& settings, const KnownFields&, NetworkWarning& warning)
{
    const std::string_view key = read_text(settings, Field::WiFi_Encryption);
    const bool hex = std::all_of(key.begin(), key.end(), is_hex_digit);
    warning.finding = Finding::wep_key_length;
    return !(key.size() == 5 || key.size() == 13 || (hex && (key.size() == 10 || key.size() == 26)));
}

bool find_unused_key(const PlayerSettings& settings, const KnownFields&, NetworkWarning& warning)
{
    warning.finding = Finding::key_unused;
    return !read_text(settings, Field::WiFi_Encryption).empty();
}

bool is_port(std::string_view text)
{
    if (!all_digits(text) || text.size() > 5)
        return false;
    unsigned number = 0;
    for (const char c : text)
        number = number * 10 + static_cast<unsigned>(c - '0');
    return number >= 1 && number <= 65535;
}

template <Field field>
bool find_port_problem(const PlayerSettings& settings, const KnownFields&, NetworkWarning& warning)
{
    warning.finding = Finding::port_range;
    return !is_port(read_text(settings, field));
}

struct NetworkRule {
    Field field;
    Uses uses;
    std::string_view example; // a right value, named in the sentence
    bool (*find)(const PlayerSettings& settings, const KnownFields& known, NetworkWarning& warning);
};

// In file order, so that the warnings come in the order of the entries.
constexpr NetworkRule network_rules[] = {
    {Field::IPAddress, Uses::static_addresses, "198.51.100.20", find_address_problem},
    {Field::Mask, Uses::static_addresses, "255.255.255.0", find_mask_problem},
    {Field::Gateway, Uses::static_addresses, "198.51.100.1", find_gateway_problem},
    {Field::DNS, Uses::static_addresses, "198.51.100.53", find_name_server_problem},
    {Field::WiFi_SSID, Uses::wireless, "PlayerNet", find_ssid_problem},
    {Field::WiFi_Encryption, Uses::wpa_key, "", find_wpa_key_problem},
    {Field::WiFi_Encryption, Uses::wep_key, "", find_wep_key_problem},
    {Field::WiFi_Encryption, Uses::no_key, "", find_unused_key},
    {Field::FTP_Server_Port, Uses::ftp_server, "21", find_port_problem<Field::FTP_Server_Port>},
    {Field::HTTP_Server_Port, Uses::http_server, "80", find_port_problem<Field::HTTP_Server_Port>},
    {Field::AutoDownload_FTP_Port, Uses::download, "21", find_port_problem<Field::AutoDownload_FTP_Port>},
};

constexpr bool rules_fit()
{
    std::size_t text_rules = 0;
    for (const NetworkRule& rule : network_rules)
        text_rules += layout_of(rule.field).type == FieldType::text ? 1 : 0;
    return text_rules == std::size(network_rules) && std::size(network_rules) <= most_network_warnings;
}
static_assert(rules_fit(), "every rule reads a text field, and every warning has room");

constexpr const NetworkRule& rule_of(Field field, Finding finding)
{
    for (const NetworkRule& rule : network_rules)
        if (rule.field == field && (rule.field != Field::WiFi_Encryption ||
                                    (finding == Finding::wep_key_length) == (rule.uses == Uses::wep_key)))
            return rule;
    return network_rules[0];
}

bool is_known(const KnownFields& known, Field field)
{
    return known[static_cast<std::size_t>(field)];
}

// The code of a choice field, or 0 when its value is not known.
std::int32_t known_code(const PlayerSettings& settings, const KnownFields& known, Field field)
{
    return is_known(known, field) ? read_code(settings, field) : 0;
}

constexpr std::int32_t code_of(std::span<const CodeWord> words, std::string_view word)
{
    for (const CodeWord& entry : words)
        if (entry.word == word)
            return entry.code;
    return -1;
}

// The codes the rules depend on, by their words in the record's lists.
constexpr std::int32_t network_wired = code_of(codes::RJ45Enable, "RJ45");
constexpr std::int32_t network_wireless = code_of(codes::RJ45Enable, "WiFi");
constexpr std::int32_t dhcp_off = code_of(codes::DHCP, "Off");
constexpr std::int32_t encryption_none = code_of(codes::Encryption_Mode, "None");
constexpr std::int32_t encryption_wep = code_of(codes::Encryption_Mode, "WEP");
constexpr std::int32_t ftp_server_on = code_of(codes::FTP_Server, "On");
constexpr std::int32_t http_server_on = code_of(codes::HTTP_Server, "On");
constexpr std::int32_t download_on = code_of(codes::AutoDownload, "On");
static_assert(network_wired == 170 && network_wireless == 171 && dhcp_off == 165 && encryption_wep == 175);

// WPA_TKIP, WPA_AES, WPA2_TKIP and WPA2_AES: a passphrase.
bool is_wpa(std::int32_t mode)
{
    return mode > 0 && mode != encryption_none && mode != encryption_wep &&
           std::any_of(std::begin(codes::Encryption_Mode), std::end(codes::Encryption_Mode),
                       [&](const CodeWord& entry) { return entry.code == mode; });
}

bool is_in_use(Uses uses, const PlayerSettings& settings, const KnownFields& known)
{
    const std::int32_t network = known_code(settings, known, Field::RJ45Enable);
    if (network != network_wired && network != network_wireless)
        return false;
    const std::int32_t mode = network == network_wireless ? known_code(settings, known, Field::Encryption_Mode) : 0;
    switch (uses) {
    case Uses::static_addresses:
        return known_code(settings, known, Field::DHCP) == dhcp_off;
    case Uses::wireless:
        return network == network_wireless;
    case Uses::wpa_key:
        return is_wpa(mode);
    case Uses::wep_key:
        return mode == encryption_wep;
    case Uses::no_key:
        return mode == encryption_none;
    case Uses::ftp_server:
        return known_code(settings, known, Field::FTP_Server) == ftp_server_on;
    case Uses::http_server:
        return known_code(settings, known, Field::HTTP_Server) == http_server_on;
    case Uses::download:
        return known_code(settings, known, Field::AutoDownload) == download_on;
    }
    return false;
}

// ---- The sentences.

void print_address(std::FILE* out, std::uint32_t address)
{
    std::fprintf(out, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

void print_subnet(std::FILE* out, std::uint32_t address, std::uint32_t mask)
{
    print_address(out, address & mask);
    std::fprintf(out, "/%d", std::popcount(mask));
}

// The addresses a device of the subnet may have; only for masks up to /30.
void print_host_range(std::FILE* out, std::uint32_t address, std::uint32_t mask)
{
    std::fputs("one from ", out);
    print_address(out, (address & mask) + 1);
    std::fputs(" to ", out);
    print_address(out, (address | ~mask) - 1);
}

// What the part of a dotted quad turns out as, and the whole address as the
// library reads it when it reads one at all.
void print_leading_zero(std::FILE* out, const PlayerSettings& settings, Field field, std::uint8_t part)
{
    const Quad quad = read_quad(read_text(settings, field));
    const std::string_view written = quad.parts[part];
    std::fprintf(out, "%.*s starts with 0, and the C library reads a number with a leading 0 as octal",
                 static_cast<int>(written.size()), written.data());
    const long read = library_part(written);
    if (read < 0) {
        std::fputs(" (where it is no number from 0 to 255), so the player cannot use this address", out);
        return;
    }
    std::fprintf(out, ": %.*s is %ld", static_cast<int>(written.size()), written.data(), read);
    std::uint32_t address = 0;
    for (const std::string_view each : quad.parts) {
        const long value = library_part(each);
        if (value < 0) {
            std::fputs(", so the player cannot use this address", out);
            return;
        }
        address = address << 8 | static_cast<std::uint32_t>(value);
    }
    std::fputs(", so the player uses ", out);
    print_address(out, address);
    std::fputs(" instead", out);
}

void print_quad_problem(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning)
{
    if (warning.finding == Finding::leading_zero) {
        print_leading_zero(out, settings, warning.field, warning.part);
        std::fputs("; write each number without a leading 0", out);
        return;
    }
    if (warning.finding == Finding::above_255) {
        const std::string_view part = read_quad(read_text(settings, warning.field)).parts[warning.part];
        std::fprintf(out, "%.*s is above 255", static_cast<int>(part.size()), part.data());
    } else {
        std::fputs("this is no IPv4 address", out);
    }
    std::fputs(", so the player cannot use it", out);
    if (warning.field == Field::DNS)
        std::fprintf(out, ": names are looked up only at the fallback servers %s and %s", fallback_name_server_1,
                     fallback_name_server_2);
    const std::string_view example = rule_of(warning.field, warning.finding).example;
    std::fprintf(out, "; write four numbers from 0 to 255 with dots between them, such as %.*s",
                 static_cast<int>(example.size()), example.data());
}

void print_subnet_problem(std::FILE* out, const PlayerSettings& settings, Finding finding)
{
    const std::uint32_t address = read_quad(read_text(settings, Field::IPAddress)).value;
    const std::uint32_t mask = read_quad(read_text(settings, Field::Mask)).value;
    std::fputs(finding == Finding::network_address ? "this is the network address" : "this is the broadcast address",
               out);
    std::fputs(" of the subnet ", out);
    print_subnet(out, address, mask);
    std::fputs(" (with [Mask]), which no device can have, so the player cannot bring up its network; choose ", out);
    print_host_range(out, address, mask);
}

void print_gateway_problem(std::FILE* out, const PlayerSettings& settings, Finding finding)
{
    const std::uint32_t address = read_quad(read_text(settings, Field::IPAddress)).value;
    const std::uint32_t mask = read_quad(read_text(settings, Field::Mask)).value;
    if (finding == Finding::gateway_is_address)
        std::fputs("this is the player's own address ([IPAddress])", out);
    else {
        std::fputs("this is outside the player's subnet ", out);
        print_subnet(out, address, mask);
        std::fputs(" ([IPAddress] with [Mask])", out);
    }
    std::fputs(", so the default route cannot be added and the player reaches nothing beyond its subnet; enter the "
               "address of the subnet's router",
               out);
    if (std::popcount(mask) <= 30) {
        std::fputs(", ", out);
        print_host_range(out, address, mask);
    }
}

void print_key_problem(std::FILE* out, const PlayerSettings& settings, Finding finding)
{
    const std::size_t length = read_text(settings, Field::WiFi_Encryption).size();
    if (finding == Finding::wpa_key_unprintable) {
        std::fputs("the key holds a character other than printable ASCII, and a WPA or WPA2 key is a passphrase of "
                   "printable characters, so the player cannot join the network; enter the passphrase",
                   out);
        return;
    }
    std::fprintf(out, "the key has %zu character%s; ", length, length == 1 ? "" : "s");
    if (finding == Finding::wep_key_length)
        std::fputs("a WEP key has 5 or 13 characters, or 10 or 26 hex digits, so the player cannot join the network; "
                   "enter the key in one of these forms",
                   out);
    else
        std::fputs("a WPA or WPA2 key is a passphrase of 8 to 63 characters, so the player cannot join the network; "
                   "enter the passphrase: a key written as 64 hex digits does not fit this field, which takes 63 "
                   "characters",
                   out);
}

void print_finding(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning)
{
    switch (warning.finding) {
    case Finding::not_dotted_quad:
    case Finding::leading_zero:
    case Finding::above_255:
        print_quad_problem(out, settings, warning);
        break;
    case Finding::mask_zero:
        std::fputs("this mask puts every address in the player's own subnet, so it reaches no router; use the "
                   "subnet's mask, such as 255.255.255.0",
                   out);
        break;
    case Finding::mask_with_hole:
        std::fputs("the ones of a mask come first without a gap, and this one has a gap, so the player cannot bring "
                   "up its network; use the subnet's mask, such as 255.255.255.0",
                   out);
        break;
    case Finding::network_address:
    case Finding::broadcast_address:
        print_subnet_problem(out, settings, warning.finding);
        break;
    case Finding::gateway_outside:
    case Finding::gateway_is_address:
        print_gateway_problem(out, settings, warning.finding);
        break;
    case Finding::name_server_empty:
        std::fprintf(out, "the player writes an empty name-server line, so names are looked up only at the "
                          "fallback servers %s and %s",
                     fallback_name_server_1, fallback_name_server_2);
        break;
    case Finding::ssid_length:
        std::fprintf(out, "the name has %zu bytes, and a wireless network's name (SSID) has 1 to 32, so the player "
                          "cannot join it; enter the name the access point shows",
                     read_text(settings, Field::WiFi_SSID).size());
        break;
    case Finding::wpa_key_length:
    case Finding::wpa_key_unprintable:
    case Finding::wep_key_length:
        print_key_problem(out, settings, warning.finding);
        break;
    case Finding::key_unused:
        std::fputs("[Encryption_Mode] is None, so the player joins the network without encryption and never uses "
                   "this key",
                   out);
        break;
    case Finding::port_range: {
        const std::string_view example = rule_of(warning.field, warning.finding).example;
        std::fprintf(out, "a port is a number from 1 to 65535, in digits, so the player cannot use this one; enter "
                          "one such as %.*s",
                     static_cast<int>(example.size()), example.data());
        break;
    }
    }
}

} // namespace

bool is_note(Finding finding)
{
    return finding == Finding::name_server_empty || finding == Finding::key_unused;
}

std::size_t NetworkWarnings::warnings() const
{
    return static_cast<std::size_t>(std::count_if(items.begin(), items.begin() + static_cast<long>(count),
                                                  [](const NetworkWarning& item) { return !is_note(item.finding); }));
}

KnownFields all_fields_known()
{
    KnownFields known;
    known.fill(true);
    return known;
}

NetworkWarnings find_network_warnings(const PlayerSettings& settings, const KnownFields& known)
{
    NetworkWarnings found;
    for (const NetworkRule& rule : network_rules) {
        NetworkWarning warning{rule.field, Finding::not_dotted_quad};
        if (is_known(known, rule.field) && is_in_use(rule.uses, settings, known) &&
            rule.find(settings, known, warning))
            found.items[found.count++] = warning;
    }
    return found;
}

std::size_t position_of_field(Field field)
{
    for (std::size_t position = 0; position < import_entries.size(); ++position)
        if (import_entries[position].kind != EntryKind::skipped && import_entries[position].field == field)
            return position;
    return 0;
}

void print_network_warning(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning,
                           ValueSource source)
{
    print_key(out, layout_of(warning.field).key);
    std::fprintf(out, " (position %zu) = ", position_of_field(warning.field) + 1);
    print_field_content(out, settings, warning.field, Secrets::masked, false);
    std::fputs(": ", out);
    print_finding(out, settings, warning);
    if (is_note(warning.finding))
        return;
    std::fputs(source == ValueSource::taken ? " (the entry is still applied: the player checks none of this)"
                                            : " (the player keeps this value from the record: it checks none of this)",
               out);
}

void print_labelled_network_warning(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning,
                                    ValueSource source)
{
    std::fputs(is_note(warning.finding) ? "note: " : "warning: ", out);
    print_network_warning(out, settings, warning, source);
}
