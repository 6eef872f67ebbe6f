// SPDX-License-Identifier: Apache-2.0
// The player's network as this machine's kernel keeps it, inside network
// namespaces this process makes for itself: the player's (eth0 and rausb0,
// each one end of a veth pair whose other end stays beside it, so nothing
// leads out) and a second one standing for the router of the player's
// subnet. Addresses and routes are read and asked for over rtnetlink, as
// `ip` does; the player's own commands are started with busybox.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Why the namespaces could not be made, or empty when they were.
struct NamespaceSetup {
    std::string cannot_run; // this machine lacks something: the test skips
    std::string failed;     // making them failed: the test fails
};

struct KernelNetwork {
    int player_netlink = -1; // in the player's namespace (the process's own)
    int router_netlink = -1; // in the router's namespace
    // The router's ends of eth0 and rausb0.
    std::array<int, 2> router_interfaces{};
    std::string busybox;
};

// Moves this process into a mount namespace of its own (where names are
// looked up in /etc/hosts alone, so that a value that is no number never
// sends a name-server query) and into the player's network namespace.
NamespaceSetup make_namespaces(KernelNetwork& network);

// Both interfaces up with no IPv4 address, and no route in the main table.
bool reset_player_network(const KernelNetwork& network, std::string& problem);

// Runs an applet of busybox with these arguments; its output is added to
// `output`. Returns its exit status (-1 when it could not start).
int run_busybox(const KernelNetwork& network, const std::vector<std::string>& arguments, std::string& output);

struct InterfaceAddress {
    bool present = false;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    int count = 0; // IPv4 addresses on the interface
};
InterfaceAddress read_interface_address(std::string_view interface);

struct DefaultRoute {
    bool present = false;
    std::uint32_t gateway = 0;
    std::string interface;
};
DefaultRoute read_default_route();

// The kernel's answer to a route lookup (`ip route get`): an error, or the
// route's type (RTN_UNICAST, RTN_LOCAL...), its gateway and interface.
struct RouteAnswer {
    int error = 0; // errno, 0 when a route was found
    unsigned type = 0;
    bool has_gateway = false;
    std::uint32_t gateway = 0;
    int interface = 0;
};

// Output lookup of `destination`; with `source` and `input_interface` not
// 0, the lookup of a packet from `source` arriving on that interface.
RouteAnswer route_get(int netlink, std::uint32_t destination, std::uint32_t source = 0, int input_interface = 0);

// The router's end of the player's interface `side` (0: eth0, 1: rausb0)
// holds `address`/`prefix`.
bool set_router_address(const KernelNetwork& network, int side, std::uint32_t address, int prefix,
                        std::string& problem);
void clear_router_address(const KernelNetwork& network, int side, std::uint32_t address, int prefix);

std::string dotted(std::uint32_t address);
std::string describe(const RouteAnswer& answer);
