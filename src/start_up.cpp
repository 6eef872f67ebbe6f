// SPDX-License-Identifier: Apache-2.0
#include "start_up.h"

#include <cstdio>

#include "display/boot_picture.h"
#include "display/hardware_status.h"
#include "network/addresses.h"
#include "network/resolver_file.h"
#include "network/wireless.h"
#include "run_state.h"
#include "settings/record_fields.h"
#include "settings/record_file.h"
#include "settings/text_import.h"
#include "startup/system.h"

namespace {

// Runs the start-up phases in a fixed order over one RunState: stored settings, settings text,
// status probe, boot picture, network. The phases after the import can also run alone on settings
// already in the state. A restart or a disabled network ends them early, and how they ended
// decides the exit status.
constexpr std::int32_t network_wifi = 171;
constexpr std::int32_t network_disable = 172;

} // namespace

int run_start_up(RunState& state, System& system)
{
    state.hardware = HardwareStatus{};
    load_settings(state, system);
    import_settings_text(state, system);
    return start_up_status(run_start_up_after_import(state, system), state);
}

int start_up_status(StartUpEnd end, const RunState& state)
{
    return end == StartUpEnd::network_set_up ? state.last_count : 0;
}

StartUpEnd run_start_up_after_import(RunState& state, System& system)
{
    read_hardware_status(state, system);
    if (apply_reboot_rule(state, system))
        return StartUpEnd::restarting;
    system.run_shell("ifconfig eth0 >/tmp/eth0.txt");
    std::fprintf(system.console(), "PlayPicture_activeVideoOutput:%d\n..",
                 read_code(state.m_settings, Field::activeVideoOutput));
    show_boot_picture(state, system);
    const std::int32_t network = read_code(state.m_settings, Field::RJ45Enable);
    std::fprintf(system.console(), "m_settings.RJ45Enable:%d", network);
    // Only 172 stops here, before eth0 is taken down; 171 adds the wireless step below, and any
    // other value goes from the resolver file straight to the addresses.
    if (network == network_disable) {
        std::fprintf(system.console(), "Network Disable\n");
        return StartUpEnd::network_disabled;
    }
    system.run_shell("ifconfig eth0 down");
    write_resolver_file(state, system);
    if (network == network_wifi)
        configure_wireless(state, system);
    configure_addresses(state, system);
    // The shell's > replaces what the first ifconfig wrote, so the file ends with the state after
    // the addresses were configured.
    system.run_shell("ifconfig eth0 >/tmp/eth0.txt");
    return StartUpEnd::network_set_up;
}
