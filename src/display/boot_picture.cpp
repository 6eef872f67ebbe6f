// SPDX-License-Identifier: Apache-2.0
#include "display/boot_picture.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "run_state.h"
#include "settings/record_fields.h"
#include "startup/system.h"

namespace {

constexpr const char* mode_file_line = "./play_picture ../boota.jpg -o dvi_24 -vmf test.vmf &";
constexpr const char* hdmi_60_line =
    "./play_picture ../boota.jpg -o dvi_24 -dvi_hdmi siI9134 -f HDMI_720p59 -hdmi2c 1 -cs rgb_16_235 &";
constexpr const char* hdmi_50_line =
    "./play_picture ../boota.jpg -o dvi_24 -dvi_hdmi siI9134 -f HDMI_720p50 -hdmi2c 1 -cs rgb_16_235 &";
constexpr const char* vga_line = "./play_picture ../boota.jpg -o vga -f VESA_1024x768x60 -cs rgb_0_255 &";
constexpr const char* composite_ntsc_line = "./play_picture ../boota.jpg -o composite -f NTSC_M -cs yuv_601 &";
constexpr const char* composite_pal_line = "./play_picture ../boota.jpg -o composite -f PAL_BG -cs yuv_601 &";

constexpr std::int32_t tv_ntsc = 133;
constexpr std::int32_t tv_pal = 134;

// What to print (as a line) and which command line to start; either may be
// absent.
struct PictureChoice {
    const char* message;
    const char* command_line;
};

constexpr PictureChoice nothing{nullptr, nullptr};
constexpr PictureChoice hdmi_60{nullptr, hdmi_60_line};
constexpr PictureChoice hdmi_50{nullptr, hdmi_50_line};
constexpr PictureChoice vga{"VGA......\n", vga_line};

// A range of activeVideoOutput codes and the choice for an NTSC, a PAL and
// any other TVStandard. HDMI outputs always get one of the two 720p lines.
struct OutputRule {
    std::int32_t first;
    std::int32_t last;
    PictureChoice ntsc;
    PictureChoice pal;
    PictureChoice other;
};

constexpr std::array<OutputRule, 6> output_rules = {{
    {280, 280, hdmi_60, hdmi_50, nothing}, // Auto_EDID follows the TV standard
    {215, 219, hdmi_60, hdmi_60, hdmi_60}, // HDMI 60 Hz resolutions
    {285, 285, hdmi_60, hdmi_60, hdmi_60}, // HDMINTSC
    {210, 214, hdmi_50, hdmi_50, hdmi_50}, // HDMI 50 Hz resolutions
    {290, 290, hdmi_50, hdmi_50, hdmi_50}, // HDMIPAL
    {307, 307, vga, vga, vga},
}};

// Every other output, SD video and YPbPr included, is composite video.
constexpr const char* composite_message = "Check TVStandard...";
constexpr OutputRule composite_rule{0, 0, {"Video NTSC......\n", composite_ntsc_line},
                                    {"Video PAL......\n", composite_pal_line}, nothing};

constexpr bool rules_do_not_overlap()
{
    for (std::size_t i = 0; i < output_rules.size(); ++i)
        for (std::size_t j = i + 1; j < output_rules.size(); ++j)
            if (output_rules[i].first <= output_rules[j].last && output_rules[j].first <= output_rules[i].last)
                return false;
    return true;
}
static_assert(rules_do_not_overlap());

const PictureChoice& choose(const OutputRule& rule, std::int32_t tv_standard)
{
    return tv_standard == tv_ntsc ? rule.ntsc : tv_standard == tv_pal ? rule.pal : rule.other;
}

void start(const PictureChoice& choice, System& system)
{
    if (choice.message)
        std::fprintf(system.console(), "%s\n", choice.message);
    if (choice.command_line)
        system.run_shell(choice.command_line);
}

} // namespace

void show_boot_picture(RunState& state, System& system)
{
    if (state.picture_mode == 3) {
        system.run_shell(mode_file_line);
        return;
    }
    const std::int32_t output = read_code(state.m_settings, Field::activeVideoOutput);
    const std::int32_t tv_standard = read_code(state.m_settings, Field::TVStandard);
    for (const OutputRule& rule : output_rules)
        if (output >= rule.first && output <= rule.last) {
            start(choose(rule, tv_standard), system);
            return;
        }
    std::fprintf(system.console(), "%s\n", composite_message);
    start(choose(composite_rule, tv_standard), system);
}
