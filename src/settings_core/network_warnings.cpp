// SPDX-License-Identifier: Apache-2.0
#include "settings_core/network_warnings.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "network/name_servers.h"
#include "settings_core/dotted_quad.h"
#include "settings_core/field_display.h"
#include "settings_core/ignored_values.h"
#include "settings/digits.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"

namespace {

// The settings a rule depends on, beyond the network being wired or
// wireless (never disabled).
enum class Uses : std::uint8_t {
    static_addresses, // DHCP Off
    wireless,         // WiFi, any encryption
    // The three uses of the wireless key exclude one another, since each is decided from the one
    // Encryption_Mode code; that is how three rules on the same field yield at most one warning.
    wpa_key,          // WiFi with WPA or WPA2
    wep_key,          // WiFi with WEP
    no_key,           // WiFi with encryption None
    ftp_server,       // FTP server On
    http_server,      // HTTP server On
    download,         // scheduled download On
};

// The lengths and ranges the player's network takes, which the rules check
// and the sentences and the page's hints state.
constexpr std::size_t longest_ssid = 32;
// find_wpa_key_problem checks against these two bounds and print_wpa_key_lengths states them, so a
// change here moves the check and the sentence together.
constexpr std::size_t shortest_wpa_key = 8;
constexpr std::size_t longest_wpa_key = 63;
// Only named in the sentence about a wrong length: with longest_wpa_key at 63, a key of 64 hex
// digits is refused by the length check like any other text that is too long.
constexpr std::size_t hex_key_digits = 64; // a WPA key written as its 32 bytes
// Counted in characters. The same key in hex takes two digits for each, so 5 and 13 also allow 10
// and 26 digits.
constexpr std::size_t short_wep_key = 5;
constexpr std::size_t long_wep_key = 13;
constexpr unsigned highest_port = 65535;

// What a rule found in its field.
struct Problem {
    Finding finding;
    // Index from 0 of the part of a dotted quad the finding is about. It has a meaning for
    // leading_zero, above_255 and mask_kept_by_class, where the sentence quotes or explains that
    // part, and stays 0 for the rest.
    std::uint8_t part = 0;
};

// The first part that is not read as written: a leading zero read as octal
// or a number above 255.
std::optional<Problem> find_quad_problem(std::string_view text)
{
    const Quad quad = read_quad(text);
    // Has to come before the loop: the four parts mean something only when the text has the shape
    // of a dotted quad.
    if (!quad.well_formed)
        return Problem{Finding::not_dotted_quad};
    for (std::uint8_t i = 0; i < 4; ++i) {
        if (reads_otherwise(quad.parts[i]))
            return Problem{Finding::leading_zero, i};
        if (decimal_part(quad.parts[i]) > 255)
            return Problem{Finding::above_255, i};
    }
    // No problem means that each part reads the same in decimal and to the library and is at most
    // 255, so callers may go on with read_quad's value.
    return std::nullopt;
}

// Rules ask this before they read a field other than their own, so that a value nobody knows
// cannot decide a finding.
bool is_known(const KnownFields& known, Field field)
{
    return known[static_cast<std::size_t>(field)];
}

// An address or mask read as written, or nothing.
bool read_address(const PlayerSettings& settings, Field field, std::uint32_t& address)
{
    // A leading zero that changes the reading counts as unreadable here, even where the library
    // would get some address from it. `address` is then left as it was, so use it only after a
    // true result.
    if (find_quad_problem(read_text(settings, field)))
        return false;
    address = read_quad(read_text(settings, field)).value;
    return true;
}

// The mask ifconfig gives the kernel: the library's reading, when the
// kernel takes it. Otherwise the address keeps its class's mask, when the
// address is known and the kernel takes it.
bool mask_in_use(const PlayerSettings& settings, const KnownFields& known, std::uint32_t& mask)
{
    // Whether [Mask] is known is not asked here: mask_kept_by_class is the one caller, and it is
    // reached from read_subnet and find_mask_problem only when the mask is known.
    const Quad quad = read_quad(read_text(settings, Field::Mask));
    if (library_value(quad, mask) && is_contiguous(mask))
        return true;
    std::uint32_t address = 0;
    if (!is_known(known, Field::IPAddress) || !read_address(settings, Field::IPAddress, address) ||
        is_multicast(address))
        return false;
    mask = class_mask(address);
    return true;
}

// A mask with a leading 0 that reads otherwise, yet leaves the address
// with the mask written: the kernel refuses the mask the library reads,
// and the mask of the address's class is the one written.
bool mask_kept_by_class(const PlayerSettings& settings, const KnownFields& known)
{
    const Quad quad = read_quad(read_text(settings, Field::Mask));
    std::uint32_t read = 0;
    std::uint32_t in_use = 0;
    // `read` is looked at only when the library could read the text; a part such as 08 is no octal
    // number and makes the mask refused without it.
    const bool refused = !library_value(quad, read) || !is_contiguous(read);
    // A part above 255 fits no byte, so the written value could not be compared with the mask in
    // use.
    const bool written_is_a_mask =
        std::all_of(quad.parts.begin(), quad.parts.end(), [](std::string_view part) { return decimal_part(part) <= 255; });
    // The order matters: mask_in_use fills `in_use`, which the last comparison reads.
    return refused && written_is_a_mask && mask_in_use(settings, known, in_use) && in_use == quad.value;
}

// The player's own address and mask, when both are known, the address is
// read as written and the address keeps the mask written (a mask with a
// leading 0 whose reading the kernel refuses may leave it so).
bool read_subnet(const PlayerSettings& settings, const KnownFields& known, std::uint32_t& address, std::uint32_t& mask)
{
    // Without both fields there is no subnet to judge by, and the callers then give no finding
    // that depends on one.
    if (!is_known(known, Field::IPAddress) || !is_known(known, Field::Mask) ||
        !read_address(settings, Field::IPAddress, address))
        return false;
    // A mask with a leading 0 is normally no basis for other findings, because the interface may
    // end up with a different one. The exception is a mask that the address's class restores, and
    // then the value as written is taken.
    if (!read_address(settings, Field::Mask, mask)) {
        if (!mask_kept_by_class(settings, known))
            return false;
        mask = read_quad(read_text(settings, Field::Mask)).value;
    }
    // A zero mask or one with a gap is find_mask_problem's to report; refusing it here keeps the
    // address and gateway rules from adding warnings with the same cause. Both outputs may have
    // been written even when the result is false.
    return mask != 0 && is_contiguous(mask);
}

// An address an interface can be given and routed from, whatever the mask.
bool is_usable_address(std::uint32_t address)
{
    // find_address_problem gives each of these four cases a finding of its own. A case added here
    // needs one there too, or the gateway and mask checks fall silent with no address warning to
    // explain it.
    return address != 0 && !is_multicast(address) && !is_loopback(address) && address != limited_broadcast;
}

// A subnet the kernel routes, for judging a gateway in it: when the
// address or the subnet itself is at fault, that is the warning, and no
// gateway would do.
bool read_routed_subnet(const PlayerSettings& settings, const KnownFields& known, std::uint32_t& address,
                        std::uint32_t& mask)
{
    // read_subnet must run first, as it fills the address and the mask that the other two
    // conditions read.
    return read_subnet(settings, known, address, mask) && is_usable_address(address) && (address & mask) != 0;
}

// A subnet of more than two addresses has a network and a broadcast address.
bool has_broadcast(std::uint32_t mask)
{
    return std::popcount(mask) <= 30;
}

// The kernel adds no route to a subnet whose network address is 0.0.0.0,
// so neither the subnet nor a gateway in it can be reached. The address is
// at fault when it starts with 0, the mask when it cuts off the rest.
bool subnet_at_zero(std::uint32_t address, std::uint32_t mask, Field field)
{
    return (address & mask) == 0 && (address >> 24 == 0) == (field == Field::IPAddress);
}

// Goes from the text, to the address alone, to the address within its subnet, and returns the
// first fault. The early checks need no mask, so they work even when [Mask] is unknown.
std::optional<Problem> find_address_problem(const PlayerSettings& settings, const KnownFields& known)
{
    if (const std::optional<Problem> problem = find_quad_problem(read_text(settings, Field::IPAddress)))
        return problem;
    // The value can be used as it stands because the text has just been found to read as written.
    std::uint32_t address = read_quad(read_text(settings, Field::IPAddress)).value;
    if (address == 0)
        return Problem{Finding::address_zero};
    if (is_multicast(address))
        return Problem{Finding::multicast_address};
    if (is_loopback(address))
        return Problem{Finding::loopback_address};
    if (address == limited_broadcast)
        return Problem{Finding::broadcast_address};
    std::uint32_t mask = 0;
    // From here on the mask matters. When it is unknown or itself at fault, the address gets no
    // finding rather than one based on a guess.
    if (!read_subnet(settings, known, address, mask))
        return std::nullopt;
    if (subnet_at_zero(address, mask, Field::IPAddress))
        return Problem{Finding::subnet_at_zero};
    // A /31 or /32 has no network and broadcast address to avoid.
    if (!has_broadcast(mask))
        return std::nullopt;
    if ((address & ~mask) == 0)
        return Problem{Finding::network_address};
    if ((address & ~mask) == ~mask)
        return Problem{Finding::broadcast_address};
    return std::nullopt;
}

// Judges the mask by itself first, and only then together with the address, so a malformed, zero
// or broken mask is reported even when the address is unknown.
std::optional<Problem> find_mask_problem(const PlayerSettings& settings, const KnownFields& known)
{
    if (std::optional<Problem> problem = find_quad_problem(read_text(settings, Field::Mask))) {
        // Only the finding is changed; `part` still points at the number with the leading 0, which
        // print_leading_zero quotes. The change turns a warning into a note, because the interface
        // ends up with the mask that was written.
        if (problem->finding == Finding::leading_zero && mask_kept_by_class(settings, known))
            problem->finding = Finding::mask_kept_by_class;
        return problem;
    }
    const std::uint32_t mask = read_quad(read_text(settings, Field::Mask)).value;
    // Asked before the gap check, so that a mask of zero gets its own sentence whatever
    // is_contiguous makes of it.
    if (mask == 0)
        return Problem{Finding::mask_zero};
    if (!is_contiguous(mask))
        return Problem{Finding::mask_with_hole};
    std::uint32_t address = 0;
    // An address that is unknown, unreadable or unusable says nothing about the mask, and the
    // latter two have their own warning, so the mask is not blamed as well.
    if (is_known(known, Field::IPAddress) && read_address(settings, Field::IPAddress, address) &&
        is_usable_address(address) && subnet_at_zero(address, mask, Field::Mask))
        return Problem{Finding::subnet_at_zero};
    return std::nullopt;
}

// The gateway's own text is checked first. The rest compares it with the player's subnet and is
// left out unless that subnet is one the kernel would route.
std::optional<Problem> find_gateway_problem(const PlayerSettings& settings, const KnownFields& known)
{
    if (const std::optional<Problem> problem = find_quad_problem(read_text(settings, Field::Gateway)))
        return problem;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    if (!read_routed_subnet(settings, known, address, mask))
        return std::nullopt;
    const std::uint32_t gateway = read_quad(read_text(settings, Field::Gateway)).value;
    // Stands before the broadcast check: when the player's address is itself the last of its
    // subnet, an equal gateway is reported as the player's own address.
    if (gateway == address)
        return Problem{Finding::gateway_is_address};
    if ((gateway & mask) != (address & mask))
        return Problem{Finding::gateway_outside};
    if (gateway == limited_broadcast || (has_broadcast(mask) && gateway == (address | ~mask)))
        return Problem{Finding::gateway_broadcast};
    if (is_multicast(gateway))
        return Problem{Finding::gateway_multicast};
    return std::nullopt;
}

std::optional<Problem> find_name_server_problem(const PlayerSettings& settings, const KnownFields&)
{
    // An empty text would otherwise come back as not_dotted_quad, a warning; it gets its own
    // finding, which is_note treats as a note.
    if (read_text(settings, Field::DNS).empty())
        return Problem{Finding::name_server_empty};
    return find_quad_problem(read_text(settings, Field::DNS));
}

// A finding when the check holds, none otherwise.
std::optional<Problem> found_if(bool holds, Finding finding)
{
    // The optional is spelt out because Problem and nullopt have no common type for the
    // conditional operator.
    return holds ? std::optional<Problem>(Problem{finding}) : std::nullopt;
}

std::optional<Problem> find_ssid_problem(const PlayerSettings& settings, const KnownFields&)
{
    // The size is in bytes, not letters: a name of 20 letters that each take two bytes in UTF-8
    // has 40 and is too long.
    const std::size_t length = read_text(settings, Field::WiFi_SSID).size();
    return found_if(length < 1 || length > longest_ssid, Finding::ssid_length);
}

bool is_printable(char c)
{
    // Right for signed and unsigned char alike: a byte above 0x7F is either negative or too large,
    // and one of the two comparisons refuses it.
    return c >= 0x20 && c <= 0x7E;
}

bool is_hex_digit(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<Problem> find_wpa_key_problem(const PlayerSettings& settings, const KnownFields&)
{
    const std::string_view key = read_text(settings, Field::WiFi_Encryption);
    // The length goes first, so an empty key is reported by its length; the character check below
    // would be true of no characters at all.
    if (key.size() < shortest_wpa_key || key.size() > longest_wpa_key)
        return Problem{Finding::wpa_key_length};
    return found_if(!std::all_of(key.begin(), key.end(), is_printable), Finding::wpa_key_unprintable);
}

std::optional<Problem> find_wep_key_problem(const PlayerSettings& settings, const KnownFields&)
{
    const std::string_view key = read_text(settings, Field::WiFi_Encryption);
    // True for an empty key as well, which does no harm because the hex form also asks for a
    // length of 10 or 26.
    const bool hex = std::all_of(key.begin(), key.end(), is_hex_digit);
    // With 5 or 13 characters the content is not looked at. Longer forms must be hex: 12345ABCDE
    // passes with 10 digits, while 12345ABCDX matches neither form.
    const bool characters = key.size() == short_wep_key || key.size() == long_wep_key;
    const bool digits = hex && (key.size() == 2 * short_wep_key || key.size() == 2 * long_wep_key);
    return found_if(!(characters || digits),
                    Finding::wep_key_length);
}

// The one rule that objects to a value for being there at all: without encryption an empty key is
// right, and a key that is filled in is only noted, not warned about.
std::optional<Problem> find_unused_key(const PlayerSettings& settings, const KnownFields&)
{
    return found_if(!read_text(settings, Field::WiFi_Encryption).empty(), Finding::key_unused);
}

bool is_port(std::string_view text)
{
    // The limit of 5 digits keeps the sum below at 99999 at most, so it cannot overflow. It also
    // means that 00021 is read as 21 while 000021 is refused.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), is_digit))
        return false;
    unsigned number = 0;
    for (const char c : text)
        number = number * 10 + static_cast<unsigned>(c - '0');
    // Five digits still reach past the range, so 65536 to 99999 are refused here, as is 0.
    return number >= 1 && number <= highest_port;
}

// The field is a template argument so that each port gets a function of the exact type
// NetworkRule::find points to, which has no parameter for the field.
template <Field field>
std::optional<Problem> find_port_problem(const PlayerSettings& settings, const KnownFields&)
{
    return found_if(!is_port(read_text(settings, field)), Finding::port_range);
}

// One row of the table. find_network_warnings calls `find` only when `field` is known and `uses`
// holds, so the function may read its own field freely but must ask `known` about others.
struct NetworkRule {
    Field field;
    Uses uses;
    // Empty for the wireless key, whose sentences state the allowed lengths instead.
    std::string_view example; // a right value, named in the sentence
    std::optional<Problem> (*find)(const PlayerSettings& settings, const KnownFields& known);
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

// The first loop of find_network_warnings stores its results without a bound check, and the find
// functions read their fields with read_text; both rely on what is checked here when the program
// is built.
constexpr bool rules_fit()
{
    std::size_t text_rules = 0;
    for (const NetworkRule& rule : network_rules)
        text_rules += layout_of(rule.field).type == FieldType::text ? 1 : 0;
    return text_rules == std::size(network_rules) && std::size(network_rules) <= most_network_warnings;
}
static_assert(rules_fit(), "every rule reads a text field, and every warning has room");

// The first rule of a field: the only one but for the wireless key.
constexpr const NetworkRule& first_rule_of(Field field)
{
    for (const NetworkRule& rule : network_rules)
        if (rule.field == field)
            return rule;
    // Stands in for a field without a rule, so a caller asking about such a field would get
    // [IPAddress]'s example.
    return network_rules[0];
}

// The finding decides between the rules of the wireless key: wep_key_length picks the WEP rule,
// and every other finding picks the first rule that is not WEP's. Other fields have one rule, and
// the finding does not matter.
constexpr const NetworkRule& rule_of(Field field, Finding finding)
{
    for (const NetworkRule& rule : network_rules)
        if (rule.field == field && (rule.field != Field::WiFi_Encryption ||
                                    (finding == Finding::wep_key_length) == (rule.uses == Uses::wep_key)))
            return rule;
    return network_rules[0];
}

// The code of a choice field, or 0 when its value is not known.
std::int32_t known_code(const PlayerSettings& settings, const KnownFields& known, Field field)
{
    // An unknown choice switches off the rules that depend on it. This works as long as 0 is not a
    // code in the lists, since it is then equal to none of the constants below.
    return is_known(known, field) ? read_code(settings, field) : 0;
}

// Gives -1 for a word the list does not hold.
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
// Stops the build when one of these words is renamed in its list, since code_of then gives -1, or
// when its code changes.
static_assert(network_wired == 170 && network_wireless == 171 && dhcp_off == 165 && encryption_wep == 175);

// WPA_TKIP, WPA_AES, WPA2_TKIP and WPA2_AES: a passphrase.
bool is_wpa(std::int32_t mode)
{
    // `mode > 0` turns away the 0 that stands for an unknown mode or a wired network. The search
    // in the list turns away a number that is the code of no mode, which would otherwise pass as
    // WPA for not being None or WEP.
    return mode > 0 && mode != encryption_none && mode != encryption_wep &&
           std::any_of(std::begin(codes::Encryption_Mode), std::end(codes::Encryption_Mode),
                       [&](const CodeWord& entry) { return entry.code == mode; });
}

// Decides whether the player would use the value at all, so that a wrong port of a server that is
// off, or a wrong address under DHCP, raises no warning.
bool is_in_use(Uses uses, const PlayerSettings& settings, const KnownFields& known)
{
    const std::int32_t network = known_code(settings, known, Field::RJ45Enable);
    // Comes before every use: while the network is disabled, or its state is unknown, no rule
    // applies, not even those for the servers and the download.
    if (network != network_wired && network != network_wireless)
        return false;
    // On a wired network the mode counts as 0 even if the record still holds WPA or WEP, so a
    // leftover wireless key is not judged by the key rules.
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
    // The first number of an address sits in the highest byte: 0xC0A80114 prints as 192.168.1.20.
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

// The mask the address keeps when the kernel refuses the one ifconfig
// gives: its class's, named when the address can be read.
void print_class_mask(std::FILE* out, const PlayerSettings& settings)
{
    std::fputs("the address keeps the mask of its class", out);
    std::uint32_t address = 0;
    // The address is read again because the warning does not carry it. When it cannot be read, or
    // is multicast and so has no class mask, the sentence simply ends without a number.
    if (read_address(settings, Field::IPAddress, address) && !is_multicast(address)) {
        std::fputs(", ", out);
        print_address(out, class_mask(address));
    }
}

// What the part of a dotted quad turns out as, and the whole value as the
// library reads it when it reads one at all; for the mask, what the kernel
// does with it.
void print_leading_zero(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning)
{
    const Quad quad = read_quad(read_text(settings, warning.field));
    const std::string_view written = quad.parts[warning.part];
    // The part is a view into a longer text with no terminator after it, so its length has to be
    // passed along.
    std::fprintf(out, "%.*s starts with 0, and the C library reads a number with a leading 0 as octal",
                 static_cast<int>(written.size()), written.data());
    const long read = library_part(written);
    // Octal 010 is 8 and takes the other branch. 08 is no octal number and 0777 is 511, so both
    // come here.
    if (read < 0)
        std::fputs(" (where it is no number from 0 to 255)", out);
    else
        std::fprintf(out, ": %.*s is %ld", static_cast<int>(written.size()), written.data(), read);
    std::uint32_t value = 0;
    const bool readable = library_value(quad, value);
    // Takes in both ways a mask can fail: the library cannot read it, or reads one with a gap.
    // Either way the address keeps its class's mask, so the sentence ends differently from that of
    // a mask that is merely misread.
    if (warning.field == Field::Mask && !(readable && is_contiguous(value))) {
        if (readable) {
            std::fputs(", so the player gives the mask ", out);
            print_address(out, value);
            std::fputs(", which the kernel refuses: ", out);
        } else {
            std::fputs(", so the player cannot use this mask: ", out);
        }
        print_class_mask(out, settings);
        // find_mask_problem has already compared the class's mask with the written one; the
        // finding carries the answer, so it is not worked out again.
        std::fputs(warning.finding == Finding::mask_kept_by_class ? ", which is the one written" : " instead", out);
        return;
    }
    if (!readable) {
        std::fputs(warning.field == Field::Mask ? ", so the player cannot use this mask"
                                                : ", so the player cannot use this address",
                   out);
        return;
    }
    std::fputs(warning.field == Field::Mask ? ", so the player uses the mask " : ", so the player uses ", out);
    print_address(out, value);
    std::fputs(" instead", out);
}

void print_quad_problem(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning)
{
    // mask_kept_by_class began as a leading zero, so it gets the same explanation and the same
    // advice, though the mask in use is right.
    if (warning.finding == Finding::leading_zero || warning.finding == Finding::mask_kept_by_class) {
        print_leading_zero(out, settings, warning);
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
    // Only a bad name server leaves something working, so only this field's sentence says what the
    // player falls back on.
    if (warning.field == Field::DNS)
        std::fprintf(out, ": names are looked up only at the fallback servers %s and %s", fallback_name_server_1,
                     fallback_name_server_2);
    // The findings handled here come from the four address fields alone, all of which have an
    // example in the table.
    const std::string_view example = rule_of(warning.field, warning.finding).example;
    std::fprintf(out, "; write four numbers from 0 to 255 with dots between them, such as %.*s",
                 static_cast<int>(example.size()), example.data());
}

// `lead` is the advice itself and is placed between the semicolon and the example. The first rule
// is enough, as the callers pass only [IPAddress] and [Mask], which have one each.
void print_example(std::FILE* out, Field field, const char* lead)
{
    const std::string_view example = first_rule_of(field).example;
    std::fprintf(out, "; %s, such as %.*s", lead, static_cast<int>(example.size()), example.data());
}

// An address no interface can use, whatever the mask.
void print_unusable_address(std::FILE* out, Finding finding)
{
    switch (finding) {
    case Finding::address_zero:
        std::fputs("0.0.0.0 stands for no address: the interface is left without one, so nothing reaches the player",
                   out);
        break;
    case Finding::multicast_address:
        std::fputs("this is a multicast address (224.0.0.0 to 239.255.255.255), which no interface can have: the "
                   "kernel refuses it, so the player has no address and nothing reaches it",
                   out);
        break;
    case Finding::loopback_address:
        std::fputs("this is a loopback address (127.0.0.0 to 127.255.255.255), which never leaves the player: the "
                   "kernel gives it to the interface but routes nothing over the network with it, so the player "
                   "reaches nothing and nothing reaches it",
                   out);
        break;
    // Here the finding is broadcast_address, which print_subnet_problem passes on only for
    // 255.255.255.255.
    default:
        std::fputs("255.255.255.255 is the broadcast address of every network: the kernel gives it to the interface "
                   "but adds no route with it, so the player reaches nothing and nothing reaches it",
                   out);
        break;
    }
    print_example(out, Field::IPAddress, "enter the player's own address");
}

// A subnet whose network address is 0.0.0.0, from the field at fault.
void print_subnet_at_zero(std::FILE* out, const PlayerSettings& settings, Field field, Finding finding)
{
    const std::uint32_t address = read_quad(read_text(settings, Field::IPAddress)).value;
    const std::uint32_t mask = read_quad(read_text(settings, Field::Mask)).value;
    if (finding == Finding::mask_zero)
        std::fputs("with this mask the subnet is 0.0.0.0/0", out);
    else
        std::fputs(field == Field::IPAddress ? "with [Mask] this address is in the subnet "
                                             : "with [IPAddress] this mask makes the subnet ",
                   out);
    // mask_zero is found without a look at the address, which may be unknown or malformed, so its
    // sentence names a fixed subnet. subnet_at_zero is found only after both values were read, so
    // they can be printed.
    if (finding != Finding::mask_zero)
        print_subnet(out, address, mask);
    std::fputs(", and the kernel adds no route to a subnet whose network address is 0.0.0.0: the default route "
               "cannot be added and the player reaches no other device",
               out);
    // The advice goes to the field that find_address_problem or find_mask_problem blamed.
    if (field == Field::IPAddress)
        print_example(out, field, "enter the player's own address");
    else
        print_example(out, field, "use the subnet's mask");
}

void print_subnet_problem(std::FILE* out, const PlayerSettings& settings, Finding finding)
{
    const std::uint32_t address = read_quad(read_text(settings, Field::IPAddress)).value;
    // The value as written is right even for a mask with a leading 0: read_subnet lets such a mask
    // through only when the address keeps exactly that value.
    const std::uint32_t mask = read_quad(read_text(settings, Field::Mask)).value;
    if (finding == Finding::broadcast_address && address == limited_broadcast) {
        print_unusable_address(out, finding);
        return;
    }
    std::fputs(finding == Finding::network_address ? "this is the network address" : "this is the broadcast address",
               out);
    std::fputs(" of the subnet ", out);
    print_subnet(out, address, mask);
    if (finding == Finding::network_address)
        std::fputs(" (with [Mask]): the player takes it, but devices with an older network stack take it for a "
                   "broadcast address and do not reach the player; to be safe, choose ",
                   out);
    else
        std::fputs(" (with [Mask]): the player takes it, but every other device of the subnet, its router too, sends "
                   "to this address as to all of them, so nothing reaches the player; choose ",
                   out);
    // Both findings left at this point require has_broadcast, so the mask is /30 or wider and the
    // range is in order.
    print_host_range(out, address, mask);
}

void print_gateway_problem(std::FILE* out, const PlayerSettings& settings, Finding finding)
{
    const std::uint32_t address = read_quad(read_text(settings, Field::IPAddress)).value;
    const std::uint32_t mask = read_quad(read_text(settings, Field::Mask)).value;
    const std::uint32_t gateway = read_quad(read_text(settings, Field::Gateway)).value;
    // Kept apart from the other findings because the route is added in this case; those below
    // share the ending that says it cannot be.
    if (finding == Finding::gateway_is_address) {
        std::fputs("this is the player's own address ([IPAddress]): the default route is added, but it leads to the "
                   "player itself, so the player reaches nothing beyond its subnet",
                   out);
    } else {
        if (finding == Finding::gateway_multicast) {
            // This address belongs to no particular subnet, so none is named, unlike the subnet's
            // own broadcast address in the branch below.
            std::fputs("this is a multicast address (224.0.0.0 to 239.255.255.255), which no router has", out);
        } else if (finding == Finding::gateway_broadcast && gateway == limited_broadcast) {
            std::fputs("255.255.255.255 is the broadcast address of every network", out);
        } else {
            std::fputs(finding == Finding::gateway_broadcast ? "this is the broadcast address of the player's subnet "
                                                             : "this is outside the player's subnet ",
                       out);
            print_subnet(out, address, mask);
            std::fputs(" ([IPAddress] with [Mask])", out);
        }
        std::fputs(", so the default route cannot be added and the player reaches nothing beyond its subnet", out);
    }
    std::fputs("; enter the address of the subnet's router", out);
    // A /31 or /32 has no range that print_host_range could state, so the sentence ends with the
    // router.
    if (has_broadcast(mask)) {
        std::fputs(", ", out);
        print_host_range(out, address, mask);
    }
}

// Prints 5 or 13 characters, or 10 or 26 hex digits, computed from the constants that
// find_wep_key_problem checks.
void print_wep_key_lengths(std::FILE* out)
{
    std::fprintf(out, "a WEP key has %zu or %zu characters, or %zu or %zu hex digits", short_wep_key, long_wep_key,
                 2 * short_wep_key, 2 * long_wep_key);
}

void print_wpa_key_lengths(std::FILE* out)
{
    std::fprintf(out, "a WPA or WPA2 key is a passphrase of %zu to %zu characters", shortest_wpa_key, longest_wpa_key);
}

// Like the two functions for key lengths, it serves both a warning and the hint of
// print_field_limits, so it ends without punctuation and the caller goes on from there.
void print_port_range(std::FILE* out)
{
    std::fprintf(out, "a port is a number from 1 to %u, in digits", highest_port);
}

void print_key_problem(std::FILE* out, const PlayerSettings& settings, Finding finding)
{
    // Only the length of the key goes into the sentence, never the key, since warnings are printed
    // with secrets masked.
    const std::size_t length = read_text(settings, Field::WiFi_Encryption).size();
    if (finding == Finding::wpa_key_unprintable) {
        std::fputs("the key holds a character other than printable ASCII, and a WPA or WPA2 key is a passphrase of "
                   "printable characters, so the player cannot join the network; enter the passphrase",
                   out);
        return;
    }
    std::fprintf(out, "the key has %zu character%s; ", length, length == 1 ? "" : "s");
    if (finding == Finding::wep_key_length) {
        print_wep_key_lengths(out);
        std::fputs(", so the player cannot join the network; enter the key in one of these forms", out);
    } else {
        // Left for wpa_key_length, as print_finding sends only three findings here. The hex form
        // is mentioned because a key of 64 digits is one too long for the limit of 63.
        print_wpa_key_lengths(out);
        std::fprintf(out, ", so the player cannot join the network; enter the passphrase: a key written as %zu hex "
                          "digits does not fit this field, which takes %zu characters",
                     hex_key_digits, longest_wpa_key);
    }
}

// Has no default case, so that a switch warning can point out a finding that was added without a
// sentence.
void print_finding(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning)
{
    switch (warning.finding) {
    case Finding::not_dotted_quad:
    case Finding::leading_zero:
    case Finding::above_255:
    case Finding::mask_kept_by_class:
        print_quad_problem(out, settings, warning);
        break;
    case Finding::mask_zero:
    case Finding::subnet_at_zero:
        // The field goes along because subnet_at_zero can come from the address rule or the mask
        // rule, and the wording and the advice differ.
        print_subnet_at_zero(out, settings, warning.field, warning.finding);
        break;
    case Finding::mask_with_hole:
        std::fputs("the ones of a mask come first without a gap, and this one has a gap: the kernel refuses it, and ",
                   out);
        print_class_mask(out, settings);
        std::fputs(" instead; use the subnet's mask, such as 255.255.255.0", out);
        break;
    case Finding::address_zero:
    case Finding::multicast_address:
    case Finding::loopback_address:
        print_unusable_address(out, warning.finding);
        break;
    case Finding::network_address:
    case Finding::broadcast_address:
        print_subnet_problem(out, settings, warning.finding);
        break;
    case Finding::gateway_outside:
    case Finding::gateway_is_address:
    case Finding::gateway_broadcast:
    case Finding::gateway_multicast:
        print_gateway_problem(out, settings, warning.finding);
        break;
    case Finding::name_server_empty:
        std::fprintf(out, "the player writes an empty name-server line, so names are looked up only at the "
                          "fallback servers %s and %s",
                     fallback_name_server_1, fallback_name_server_2);
        break;
    case Finding::ssid_length:
        std::fprintf(out, "the name has %zu bytes, and a wireless network's name (SSID) has 1 to %zu, so the player "
                          "cannot join it; enter the name the access point shows",
                     read_text(settings, Field::WiFi_SSID).size(), longest_ssid);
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
    case Finding::ignored_by_mode:
        // The warning holds just the field, so the mode that ignores it is looked up again for its
        // sentence; nothing is added when none is found.
        if (const IgnoringMode* ignoring = mode_ignoring(settings, warning.field, all_fields_known()))
            print_ignored_by_mode(out, *ignoring);
        break;
    case Finding::port_range: {
        // The finding is shared by three ports, so the example comes from the field's own rule: 80
        // for the HTTP server, 21 for the other two.
        const std::string_view example = rule_of(warning.field, warning.finding).example;
        print_port_range(out);
        std::fprintf(out, ", so the player cannot use this one; enter one such as %.*s",
                     static_cast<int>(example.size()), example.data());
        break;
    }
    }
}

} // namespace

// Decides three things at once: the label, whether the closing remark is printed, and whether
// NetworkWarnings::warnings counts the finding. A new finding is a warning unless it is listed
// here.
bool is_note(Finding finding)
{
    return finding == Finding::name_server_empty || finding == Finding::key_unused ||
           finding == Finding::ignored_by_mode || finding == Finding::network_address ||
           finding == Finding::mask_kept_by_class;
}

std::size_t NetworkWarnings::warnings() const
{
    // Only the first `count` items were filled in; those after them hold no finding and must not
    // be counted.
    return static_cast<std::size_t>(std::count_if(items.begin(), items.begin() + static_cast<long>(count),
                                                  [](const NetworkWarning& item) { return !is_note(item.finding); }));
}

KnownFields all_fields_known()
{
    KnownFields known;
    known.fill(true);
    return known;
}

// Collects the findings in two passes: the rules' warnings first, then notes on values that the
// chosen mode ignores. Each pass is in file order, but the notes follow all the warnings. The
// second pass stops adding when the array is full.
NetworkWarnings find_network_warnings(const PlayerSettings& settings, const KnownFields& known)
{
    NetworkWarnings found;
    for (const NetworkRule& rule : network_rules) {
        // Asking for the rule's own field here is what allows the find functions to read it
        // without asking again.
        if (!is_known(known, rule.field) || !is_in_use(rule.uses, settings, known))
            continue;
        // A rule returns its first problem only, so a value with two faults shows the second one
        // after the first is corrected.
        if (const std::optional<Problem> problem = rule.find(settings, known))
            found.items[found.count++] = NetworkWarning{rule.field, problem->finding, problem->part};
    }
    // No rule above looks at a value its mode leaves out, so a field gets a
    // warning or this note, never both. In file order, as the rules are.
    for (const EntryRule& entry : import_entries)
        if (entry.kind != EntryKind::skipped && found.count < found.items.size() &&
            mode_ignoring(settings, entry.field, known) != nullptr)
            found.items[found.count++] = {entry.field, Finding::ignored_by_mode};
    return found;
}

// Counts from 0, so print_network_warning adds 1 for the reader. A skipped entry is passed over
// even if its field is the one sought.
std::size_t position_of_field(Field field)
{
    for (std::size_t position = 0; position < import_entries.size(); ++position)
        if (import_entries[position].kind != EntryKind::skipped && import_entries[position].field == field)
            return position;
    // A field that no entry sets gets the same answer as the first position, so ask only about
    // fields that have an entry.
    return 0;
}

void print_network_warning(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning,
                           ValueSource source)
{
    print_key(out, layout_of(warning.field).key);
    std::fprintf(out, " (position %zu) = ", position_of_field(warning.field) + 1);
    // Masked because the warning may be about the wireless key, whose value must not appear in the
    // output.
    print_field_content(out, settings, warning.field, Secrets::masked, false);
    std::fputs(": ", out);
    print_finding(out, settings, warning);
    // The closing remark tells the reader that a faulty value takes effect all the same; a note
    // reports no such fault, so it ends here.
    if (is_note(warning.finding))
        return;
    // The same fault can sit in an entry being imported or in the record that stays in place, and
    // `source` tells which of the two the reader has to correct.
    std::fputs(source == ValueSource::taken ? " (the entry is still applied: the player checks none of this)"
                                            : " (the player keeps this value from the record: it checks none of this)",
               out);
}

void print_labelled_network_warning(std::FILE* out, const PlayerSettings& settings, const NetworkWarning& warning,
                                    ValueSource source)
{
    // Uses the same test as the closing remark, so a line labelled as a note never ends with one.
    std::fputs(is_note(warning.finding) ? "note: " : "warning: ", out);
    print_network_warning(out, settings, warning, source);
}

void print_field_limits(std::FILE* out, Field field, const char* lead)
{
    const auto ruled = std::find_if(std::begin(network_rules), std::end(network_rules),
                                    [&](const NetworkRule& rule) { return rule.field == field; });
    // Returns before `lead` is written, so a caller can pass any field and gets no stray lead text
    // for one without limits.
    if (ruled == std::end(network_rules))
        return;
    std::fputs(lead, out);
    // The first rule's use is enough to choose the hint: a field with several rules is the
    // wireless key, and its three uses share one text.
    switch (ruled->uses) {
    case Uses::static_addresses:
        std::fprintf(out, "four numbers from 0 to 255 with dots between them and no leading zeros, such as %.*s",
                     static_cast<int>(ruled->example.size()), ruled->example.data());
        return;
    case Uses::wireless:
        std::fprintf(out, "a wireless network's name has 1 to %zu bytes", longest_ssid);
        return;
    case Uses::wpa_key:
    case Uses::wep_key:
    case Uses::no_key:
        // The encryption mode is not passed in, so the hint states the lengths for WPA as well as
        // WEP.
        print_wpa_key_lengths(out);
        std::fputs("; ", out);
        print_wep_key_lengths(out);
        return;
    case Uses::ftp_server:
    case Uses::http_server:
    case Uses::download:
        print_port_range(out);
        return;
    }
}
