// SPDX-License-Identifier: Apache-2.0
#include "static_configurations.h"

#include <algorithm>
#include <array>

#include "kernel_network.h"

namespace {

// Packs four parts into one number, the first in the highest byte: quad(198, 51, 100, 0) is
// 0xC6336400. Each part must be at most 255, or it spills into its neighbour. Subnets are then
// plain integer arithmetic, until written() turns the results into text.
constexpr std::uint32_t quad(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

// The two subnets the tests call normal.
constexpr std::array<std::uint32_t, 2> test_networks = {quad(198, 51, 100, 0), quad(203, 0, 113, 0)};

std::uint32_t between(Random& random, std::uint32_t low, std::uint32_t high)
{
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
}

int prefix_between(Random& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

bool coin(Random& random)
{
    return between(random, 0, 1) == 1;
}

std::uint32_t network_of(std::uint32_t address, int prefix)
{
    return address & mask_of_prefix(prefix);
}

std::uint32_t broadcast_of(std::uint32_t address, int prefix)
{
    return address | ~mask_of_prefix(prefix);
}

// A device's address in the subnet: neither its network nor its broadcast
// address up to /30, either of the two of a /31, the one of a /32.
std::uint32_t host_in(Random& random, std::uint32_t address, int prefix)
{
    const std::uint32_t network = network_of(address, prefix);
    const std::uint32_t broadcast = broadcast_of(address, prefix);
    if (prefix >= 31)
        return between(random, network, broadcast);
    return between(random, network + 1, broadcast - 1);
}

// Another host of the subnet, unless it has no other.
std::uint32_t other_host_in(Random& random, std::uint32_t address, int prefix)
{
    // The limit ends the search on a /32, where each draw gives `address` again. A /30 holds two
    // hosts, so a draw repeats the player's own half the time, and about one call in 256 falls
    // through to `address` there too.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::uint32_t host = host_in(random, address, prefix);
        if (host != address)
            return host;
    }
    return address;
}

std::uint32_t test_host(Random& random)
{
    return test_networks[between(random, 0, 1)] + between(random, 2, 253);
}

StaticConfiguration written(std::uint32_t address, int prefix, std::uint32_t gateway, Random& random)
{
    StaticConfiguration configuration;
    configuration.wired = coin(random);
    configuration.address = dotted(address);
    configuration.mask = dotted(mask_of_prefix(prefix));
    configuration.gateway = dotted(gateway);
    return configuration;
}

StaticConfiguration ordinary(Random& random)
{
    const std::uint32_t address = test_host(random);
    return written(address, 24, other_host_in(random, address, 24), random);
}

StaticConfiguration any_short_mask(Random& random)
{
    const std::uint32_t address = test_host(random);
    const int prefix = prefix_between(random, 1, 30);
    return written(address, prefix, other_host_in(random, address, prefix), random);
}

StaticConfiguration every_mask_length(Random& random)
{
    const std::uint32_t address = test_host(random);
    const int prefix = prefix_between(random, 0, 32);
    // A /32 has no other host, so its gateway is the next address, outside the subnet. With a /0,
    // other_host_in would draw from nearly the whole address space, so the gateway is .1 of the
    // host's own /24.
    const std::uint32_t gateway = prefix == 32 ? address + 1 : prefix == 0 ? network_of(address, 24) + 1
                                                                            : other_host_in(random, address, prefix);
    return written(address, prefix, gateway, random);
}

StaticConfiguration mask_with_hole(Random& random)
{
    const std::uint32_t address = test_host(random);
    std::uint32_t mask = 0;
    do {
        mask = coin(random) ? mask_of_prefix(prefix_between(random, 8, 30)) ^ (1u << between(random, 0, 31))
                            : static_cast<std::uint32_t>(random());
    } while (is_contiguous_mask(mask));
    StaticConfiguration configuration = written(address, 24, other_host_in(random, address, 24), random);
    configuration.mask = dotted(mask);
    return configuration;
}

StaticConfiguration own_network_address(Random& random)
{
    const int prefix = prefix_between(random, 8, 30);
    const std::uint32_t address = network_of(test_host(random), prefix);
    return written(address, prefix, other_host_in(random, address, prefix), random);
}

StaticConfiguration own_broadcast_address(Random& random)
{
    const int prefix = prefix_between(random, 8, 30);
    const std::uint32_t address = broadcast_of(test_host(random), prefix);
    return written(address, prefix, other_host_in(random, address, prefix), random);
}

// An address of the range, a mask from the range's own length to /30 and a
// gateway of that subnet.
StaticConfiguration in_range(Random& random, std::uint32_t network, int range_prefix)
{
    const std::uint32_t address = network + between(random, 1, ~mask_of_prefix(range_prefix) - 1);
    const int prefix = prefix_between(random, range_prefix, 30);
    return written(address, prefix, other_host_in(random, address, prefix), random);
}

StaticConfiguration multicast_address(Random& random)
{
    return in_range(random, quad(224, 0, 0, 0), 4);
}

StaticConfiguration reserved_address(Random& random)
{
    return in_range(random, quad(240, 0, 0, 0), 4);
}

StaticConfiguration limited_broadcast(Random& random)
{
    const int prefix = prefix_between(random, 0, 32);
    const std::uint32_t address = quad(255, 255, 255, 255);
    return written(address, prefix, coin(random) ? test_host(random) : other_host_in(random, address, prefix), random);
}

StaticConfiguration loopback_address(Random& random)
{
    return in_range(random, quad(127, 0, 0, 0), 8);
}

StaticConfiguration this_network(Random& random)
{
    StaticConfiguration configuration = in_range(random, 0, 8);
    if (between(random, 0, 3) == 0)
        configuration.address = "0.0.0.0";
    return configuration;
}

StaticConfiguration special_use(Random& random)
{
    struct Range {
        std::uint32_t network;
        int prefix;
    };
    static constexpr std::array<Range, 8> ranges = {{
        {quad(10, 0, 0, 0), 8},
        {quad(172, 16, 0, 0), 12},
        {quad(192, 168, 0, 0), 16},
        {quad(100, 64, 0, 0), 10},
        {quad(169, 254, 0, 0), 16},
        {quad(192, 0, 0, 0), 24},
        {quad(198, 18, 0, 0), 15},
        {quad(192, 0, 2, 0), 24},
    }};
    const Range& range = ranges[between(random, 0, ranges.size() - 1)];
    return in_range(random, range.network, range.prefix);
}

StaticConfiguration anything(Random& random)
{
    const std::uint32_t address = static_cast<std::uint32_t>(random());
    const int prefix = prefix_between(random, 0, 32);
    return written(address, prefix, other_host_in(random, address, prefix), random);
}

// An ordinary host with a mask from /8 to /30, and a gateway `pick` chooses.
template <typename Pick>
StaticConfiguration with_gateway(Random& random, Pick pick)
{
    // `pick` runs before written() draws the interface and may draw from `random` too, as the one
    // in gateway_outside does.
    const std::uint32_t address = test_host(random);
    const int prefix = prefix_between(random, 8, 30);
    return written(address, prefix, pick(address, prefix), random);
}

StaticConfiguration gateway_network_address(Random& random)
{
    return with_gateway(random, [](std::uint32_t address, int prefix) { return network_of(address, prefix); });
}

StaticConfiguration gateway_broadcast_address(Random& random)
{
    return with_gateway(random, [](std::uint32_t address, int prefix) { return broadcast_of(address, prefix); });
}

StaticConfiguration gateway_own_address(Random& random)
{
    return with_gateway(random, [](std::uint32_t address, int) { return address; });
}

StaticConfiguration gateway_just_outside(Random& random)
{
    const bool below = coin(random);
    return with_gateway(random, [below](std::uint32_t address, int prefix) {
        return below ? network_of(address, prefix) - 1 : broadcast_of(address, prefix) + 1;
    });
}

StaticConfiguration gateway_outside(Random& random)
{
    return with_gateway(random, [&random](std::uint32_t address, int prefix) {
        std::uint32_t gateway = 0;
        do
            gateway = static_cast<std::uint32_t>(random());
        while (network_of(gateway, prefix) == network_of(address, prefix));
        return gateway;
    });
}

// Gateways of the special ranges, with masks short enough at times to put
// them inside the player's subnet.
StaticConfiguration gateway_special(Random& random)
{
    static constexpr std::array<std::array<std::uint32_t, 2>, 6> ranges = {{
        {quad(0, 0, 0, 0), quad(0, 0, 0, 0)},
        {quad(0, 0, 0, 1), quad(0, 255, 255, 255)},
        {quad(127, 0, 0, 0), quad(127, 255, 255, 255)},
        {quad(224, 0, 0, 0), quad(239, 255, 255, 255)},
        {quad(240, 0, 0, 0), quad(255, 255, 255, 254)},
        {quad(255, 255, 255, 255), quad(255, 255, 255, 255)},
    }};
    const auto& range = ranges[between(random, 0, ranges.size() - 1)];
    const std::uint32_t address = test_host(random);
    const int prefix = prefix_between(random, 0, 30);
    return written(address, prefix, between(random, range[0], range[1]), random);
}

StaticConfiguration smallest_subnets(Random& random)
{
    const std::uint32_t address = test_host(random);
    const int prefix = prefix_between(random, 31, 32);
    const std::uint32_t choices[] = {address ^ 1u, address + 1, address - 1, address};
    return written(address, prefix, choices[between(random, 0, 3)], random);
}

// Declared ahead because of a circle: the table of classes names the rewriting functions, and they
// draw from that table through this one.
StaticConfiguration of_any_value_class(Random& random);

// One part of one of the three values of any other class rewritten.
template <typename Rewrite>
StaticConfiguration with_part_rewritten(Random& random, Rewrite rewrite)
{
    StaticConfiguration configuration = of_any_value_class(random);
    std::string* fields[] = {&configuration.address, &configuration.mask, &configuration.gateway};
    std::string& text = *fields[between(random, 0, 2)];
    const std::size_t part = between(random, 0, 3);
    std::size_t start = 0;
    for (std::size_t dot = 0; dot < part; ++dot)
        start = text.find('.', start) + 1;
    const std::size_t end = text.find('.', start);
    const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
    text.replace(start, length, rewrite(text.substr(start, length)));
    return configuration;
}

// "7" becomes "07" or "007". read_written_quad still takes that as 7, so the value counts as set
// as written when the command reads it as decimal too.
StaticConfiguration leading_zero(Random& random)
{
    return with_part_rewritten(random, [&random](const std::string& part) {
        return std::string(between(random, 1, 2), '0') + part;
    });
}

StaticConfiguration above_255(Random& random)
{
    return with_part_rewritten(random, [&random](const std::string&) { return std::to_string(between(random, 256, 999)); });
}

// The position is the class's `kind`, used for names and tallies alike. The last two entries must
// stay last: value_classes cuts them off by count, which keeps a rewriting class from drawing
// itself or the other.
constexpr ConfigurationClass classes[] = {
    {"host of a test /24", ordinary},
    {"host, mask /1 to /30", any_short_mask},
    {"mask of any length /0 to /32", every_mask_length},
    {"mask with a hole", mask_with_hole},
    {"own: network address", own_network_address},
    {"own: broadcast address", own_broadcast_address},
    {"own: multicast 224/4", multicast_address},
    {"own: reserved 240/4", reserved_address},
    {"own: 255.255.255.255", limited_broadcast},
    {"own: loopback 127/8", loopback_address},
    {"own: this network 0/8", this_network},
    {"own: private, special use", special_use},
    {"own: any, any mask", anything},
    {"gateway: network address", gateway_network_address},
    {"gateway: broadcast address", gateway_broadcast_address},
    {"gateway: own address", gateway_own_address},
    {"gateway: just outside", gateway_just_outside},
    {"gateway: anywhere outside", gateway_outside},
    {"gateway: special ranges", gateway_special},
    {"/31 and /32", smallest_subnets},
    // Last: each rewrites a configuration of one of the classes above.
    {"a number with leading 0s", leading_zero},
    {"a number above 255", above_255},
};

// The classes above, whose values are written as four decimal numbers.
constexpr std::size_t value_classes = std::size(classes) - 2;

StaticConfiguration of_any_value_class(Random& random)
{
    return classes[between(random, 0, value_classes - 1)].make(random);
}

} // namespace

std::span<const ConfigurationClass> configuration_classes()
{
    return classes;
}

StaticConfiguration make_configuration(std::size_t index, Random& random)
{
    // With 22 classes, index 22 starts again at the first, and a set of 2000 gives the last two
    // classes 90 configurations each and the others 91.
    const std::size_t kind = index % std::size(classes);
    StaticConfiguration configuration = classes[kind].make(random);
    configuration.kind = kind;
    return configuration;
}

bool read_written_quad(const std::string& text, std::uint32_t& value)
{
    value = 0;
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t end = part < 3 ? text.find('.', start) : text.size();
        if (end == std::string::npos || end == start)
            return false;
        unsigned number = 0;
        for (std::size_t i = start; i < end; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            // Held at 256, which is still too large, so that a long run of digits cannot overflow
            // and come back into range.
            number = std::min(number * 10 + static_cast<unsigned>(text[i] - '0'), 256u);
        }
        if (number > 255)
            return false;
        value = value << 8 | number;
        start = end + 1;
    }
    return true;
}

std::uint32_t mask_of_prefix(int prefix)
{
    // Shifting a 32-bit number by 32 is undefined, hence the case for 0. A /26 shifts by 6 and
    // gives 255.255.255.192.
    return prefix == 0 ? 0 : ~0u << (32 - prefix);
}

bool is_contiguous_mask(std::uint32_t mask)
{
    const std::uint32_t hosts = ~mask;
    return (hosts & (hosts + 1)) == 0;
}
