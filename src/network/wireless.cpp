// SPDX-License-Identifier: Apache-2.0
#include "network/wireless.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "run_state.h"
#include "settings/record_fields.h"
#include "startup/system.h"

namespace {

// Each step is either a fixed line for the shell or a value command that
// passes a settings text to iwpriv as one argument, never through a shell.
struct WirelessStep {
    // run_step looks at this first; the other two members count only when it is null.
    const char* fixed_line; // null for a value command
    const char* parameter;  // "SSID=", "Key1=" or "WPAPSK="
    Field field;
};

constexpr WirelessStep fixed(const char* line)
{
    // The field is a filler, which run_step does not read for a fixed line.
    return {line, nullptr, Field::WiFi_SSID};
}

constexpr WirelessStep network_infra = fixed("iwpriv rausb0 set NetworkType=Infra");
constexpr WirelessStep auth_open = fixed("iwpriv rausb0 set AuthMode=OPEN");
constexpr WirelessStep auth_shared = fixed("iwpriv rausb0 set AuthMode=SHARED");
constexpr WirelessStep auth_wpapsk = fixed("iwpriv rausb0 set AuthMode=WPAPSK");
constexpr WirelessStep auth_wpa2psk = fixed("iwpriv rausb0 set AuthMode=WPA2PSK");
constexpr WirelessStep encryp_none = fixed("iwpriv rausb0 set EncrypType=NONE");
constexpr WirelessStep encryp_wep = fixed("iwpriv rausb0 set EncrypType=WEP");
constexpr WirelessStep encryp_tkip = fixed("iwpriv rausb0 set EncrypType=TKIP");
constexpr WirelessStep encryp_aes = fixed("iwpriv rausb0 set EncrypType=AES");
constexpr WirelessStep default_key_id = fixed("iwpriv rausb0 set DefaultKeyID=1");
constexpr WirelessStep ssid{nullptr, "SSID=", Field::WiFi_SSID};
// The WEP key and the WPA passphrase come from the same settings field; the mode's row decides
// under which parameter it is sent.
constexpr WirelessStep key1{nullptr, "Key1=", Field::WiFi_Encryption};
constexpr WirelessStep wpapsk{nullptr, "WPAPSK=", Field::WiFi_Encryption};

constexpr std::array<const char*, 4> common_lines = {
    "ifconfig rausb0 up",
    "iwpriv rausb0 set CountryRegion=5",
    "iwpriv rausb0 set WirelessMode=0",
    "iwpriv rausb0 set RTSThreshold=1024",
};

// One row for each handled Encryption_Mode code, its steps run in the order listed. A row with
// fewer than six steps leaves the rest zeroed, with both pointers null, so step_count must end the
// loop before them: code 174 lists 3 steps, and steps[3] to steps[5] are not run.
struct EncryptionMode {
    std::int32_t code;
    const char* message;
    std::array<WirelessStep, 6> steps;
    std::size_t step_count;
};

// Every mode that sets a key sets the SSID again after it; only the WPA2
// modes set the network type.
constexpr std::array<EncryptionMode, 6> encryption_modes = {{
    {174, "AuthMode=OPEN  EncrypType=NONE", {auth_open, encryp_none, ssid}, 3},
    {175, "AuthMode=SHARED EncrypType=WEP 64", {auth_shared, encryp_wep, ssid, default_key_id, key1, ssid}, 6},
    {176, "AuthMode=WPAPSK EncrypType=TKIP", {auth_wpapsk, encryp_tkip, ssid, wpapsk, ssid}, 5},
    {177, "AuthMode=WPAPSK EncrypType=AES", {auth_wpapsk, encryp_aes, ssid, wpapsk, ssid}, 5},
    {816, "AuthMode=WPA2PSK EncrypType=TKIP", {network_infra, auth_wpa2psk, encryp_tkip, ssid, wpapsk, ssid}, 6},
    {817, "AuthMode=WPA2PSK EncrypType=AES", {network_infra, auth_wpa2psk, encryp_aes, ssid, wpapsk, ssid}, 6},
}};

// Evaluated by the static_assert below, so a step_count out of range or a row that does not end
// with the SSID stops the build.
constexpr bool modes_are_consistent()
{
    for (const EncryptionMode& mode : encryption_modes) {
        if (mode.step_count == 0 || mode.step_count > mode.steps.size())
            return false;
        // The SSID is always the last parameter set.
        if (mode.steps[mode.step_count - 1].parameter != ssid.parameter)
            return false;
    }
    return true;
}
static_assert(modes_are_consistent());

// The longest value argument: "WPAPSK=" and the largest text room.
constexpr std::size_t argument_capacity = 8 + 320;

void run_step(const WirelessStep& step, const PlayerSettings& settings, System& system)
{
    if (step.fixed_line) {
        system.run_shell(step.fixed_line);
        return;
    }
    const std::string_view value = read_text(settings, step.field);
    char argument[argument_capacity];
    // With an SSID of "my cafe" this gives "SSID=my cafe", and the space stays inside the one
    // argument.
    std::snprintf(argument, sizeof argument, "%s%.*s", step.parameter, static_cast<int>(value.size()),
                  value.data());
    const std::array<const char*, 3> arguments = {"rausb0", "set", argument};
    system.run_program("iwpriv", arguments);
}

} // namespace

void configure_wireless(RunState& state, System& system)
{
    std::fprintf(system.console(), "wifi mode:171\n");
    // Run before the mode is looked up, so these apply even when the stored code matches no row.
    for (const char* line : common_lines)
        system.run_shell(line);
    const std::int32_t mode_code = read_code(state.m_settings, Field::Encryption_Mode);
    // No line break here: the matching row's message completes the line, as in
    // "EncryptionMode:176AuthMode=WPAPSK EncrypType=TKIP".
    std::fprintf(system.console(), "EncryptionMode:%d", mode_code);
    // The codes in the table differ, so at most one row runs; with an unlisted code no
    // authentication mode, key or SSID is set here.
    for (const EncryptionMode& mode : encryption_modes) {
        if (mode.code != mode_code)
            continue;
        std::fprintf(system.console(), "%s\n", mode.message);
        for (std::size_t i = 0; i < mode.step_count; ++i)
            run_step(mode.steps[i], state.m_settings, system);
    }
    system.wait_seconds(2);
}
