// SPDX-License-Identifier: Apache-2.0
#include "network/addresses.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "network/name_servers.h"
#include "run_state.h"
#include "settings/record_fields.h"
#include "startup/system.h"

namespace {

constexpr std::int32_t dhcp_on = 164;
constexpr std::int32_t dhcp_off = 165;
constexpr std::int32_t network_rj45 = 170;
constexpr const char* wired_interface = "eth0";
constexpr const char* wireless_interface = "rausb0";
constexpr const char* lease_wait_message = "Wait DHCP select IP Address";

// A text field as a zero-terminated argument. Text rooms are at most 331
// bytes and a stored room may lack its terminator, so it is copied.
struct TextArgument {
    char text[332];
};

TextArgument text_argument(const PlayerSettings& settings, Field field)
{
    TextArgument argument;
    const std::string_view value = read_text(settings, field);
    // The view may have no terminator behind it, so the precision bounds the read at its size.
    std::snprintf(argument.text, sizeof argument.text, "%.*s", static_cast<int>(value.size()), value.data());
    return argument;
}

// Judges only by whether the lease file can be opened; its content is not read.
bool lease_present(System& system)
{
    const int fd = open(system.path(DevicePath::dhcp_lease), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The settings' texts go to run_program as separate arguments instead of into a shell line.
void set_static_address(const PlayerSettings& settings, const char* interface, System& system)
{
    const TextArgument address = text_argument(settings, Field::IPAddress);
    const TextArgument mask = text_argument(settings, Field::Mask);
    const std::array<const char*, 4> arguments = {interface, address.text, "netmask", mask.text};
    system.run_program("ifconfig", arguments);
}

// Address first, route after: the default route can be added only once an interface has an address
// whose network reaches the gateway. On the wireless branch eth0 goes down before rausb0 gets its
// address.
void configure_static(const PlayerSettings& settings, bool wired, System& system)
{
    if (wired) {
        set_static_address(settings, wired_interface, system);
        std::fprintf(system.console(), "RJ45\n");
        system.run_shell("ifconfig eth0 up");
    } else {
        system.run_shell("ifconfig eth0 down");
        set_static_address(settings, wireless_interface, system);
    }
    const TextArgument gateway = text_argument(settings, Field::Gateway);
    const TextArgument dns = text_argument(settings, Field::DNS);
    system.run_program("route", std::array<const char*, 4>{"add", "default", "gw", gateway.text});
    // These two lines only print; the name servers take effect through the resolver file.
    system.run_program("echo", std::array<const char*, 3>{"adding", "dns", dns.text});
    system.run_program("echo", std::array<const char*, 3>{"adding", "dns", fallback_name_server_1});
}

// Gives up after ten tests one second apart and returns nothing either way, so the caller cannot
// tell from it whether a lease came.
void wait_for_wired_lease(System& system)
{
    // The & leaves the client in the background, so the tests below start while it is still
    // asking.
    system.run_shell("udhcpc -i eth0 &");
    for (int attempt = 0; attempt < 10; ++attempt) {
        system.wait_seconds(1);
        std::fprintf(system.console(), "%s\n", lease_wait_message);
        if (lease_present(system))
            return;
    }
}

// The wireless link needs longer to associate, so the client starts late
// and each attempt waits on after its test.
void wait_for_wireless_lease(System& system)
{
    // The shortest run is 5 + 4 + 3 = 12 seconds, the longest 5 + 6 * (4 + 3) = 47.
    system.wait_seconds(5);
    system.run_shell("udhcpc -i rausb0 &");
    std::fprintf(system.console(), "udhcpc -i rausb0 ..............\n\n");
    for (int attempt = 0; attempt < 6; ++attempt) {
        system.wait_seconds(4);
        std::fprintf(system.console(), "%s\n", lease_wait_message);
        // Tested before the second wait but acted on after it, so a lease that was found still
        // gets three more seconds before the return.
        const bool found = lease_present(system);
        system.wait_seconds(3);
        if (found)
            return;
    }
}

} // namespace

// Only reads the settings and runs no command, so it can be called just to show the choice. The
// interface name points to a constant and stays valid after the settings are gone.
AddressPlan plan_addresses(const PlayerSettings& settings)
{
    const bool wired = read_code(settings, Field::RJ45Enable) == network_rj45;
    const std::int32_t dhcp = read_code(settings, Field::DHCP);
    // A DHCP code of 165 gives static_setup, 164 gives dhcp and any other, such as 0, gives none.
    const Addressing addressing = dhcp == dhcp_off  ? Addressing::static_setup
                                  : dhcp == dhcp_on ? Addressing::dhcp
                                                    : Addressing::none;
    return {wired, wired ? wired_interface : wireless_interface, addressing};
}

void configure_addresses(RunState& state, System& system)
{
    const AddressPlan plan = plan_addresses(state.m_settings);
    switch (plan.addressing) {
    case Addressing::static_setup:
        configure_static(state.m_settings, plan.wired, system);
        break;
    case Addressing::dhcp:
        if (plan.wired)
            wait_for_wired_lease(system);
        else
            wait_for_wireless_lease(system);
        break;
    // No command is run, so the interface keeps the state it had.
    case Addressing::none:
        break;
    }
}
