// SPDX-License-Identifier: Apache-2.0
#include "settings_core/step_sentences.h"

#include <array>
#include <string_view>

#include "settings_core/next_start_report.h"

namespace {

// Turns one step of the player's start into an English sentence and tells which settings fields
// that step carries. Three constant tables hold the wording: shell steps are looked up by their
// whole line, program steps by tool and argument patterns, file steps by their path's index, while
// a wait is worded straight from its seconds. The sentence printer, the check for an own sentence
// and the field list share these lookups, so they agree on which row a step has. The tables never
// change at run time, and static assertions check them when the program is built.
struct ShellSentence {
    std::string_view line;
    std::string_view sentence;
};

// Every fixed line the start hands to the shell. A test runs the dry run
// over every kind of start and finds each line it meets here.
constexpr std::array shell_sentences = {
    ShellSentence{"ifconfig eth0 >/tmp/eth0.txt", "Write the wired interface's report to /tmp/eth0.txt"},
    ShellSentence{"reboot &", "Restart the player"},
    ShellSentence{"./play_picture ../boota.jpg -o dvi_24 -vmf test.vmf &",
                  "Show the boot picture ../boota.jpg on the digital output in the mode test.vmf gives"},
    ShellSentence{"./play_picture ../boota.jpg -o dvi_24 -dvi_hdmi siI9134 -f HDMI_720p59 -hdmi2c 1 -cs rgb_16_235 &",
                  "Show the boot picture ../boota.jpg on HDMI at 720p, 59.94 Hz"},
    ShellSentence{"./play_picture ../boota.jpg -o dvi_24 -dvi_hdmi siI9134 -f HDMI_720p50 -hdmi2c 1 -cs rgb_16_235 &",
                  "Show the boot picture ../boota.jpg on HDMI at 720p, 50 Hz"},
    ShellSentence{"./play_picture ../boota.jpg -o vga -f VESA_1024x768x60 -cs rgb_0_255 &",
                  "Show the boot picture ../boota.jpg on VGA at 1024x768, 60 Hz"},
    ShellSentence{"./play_picture ../boota.jpg -o composite -f NTSC_M -cs yuv_601 &",
                  "Show the boot picture ../boota.jpg on composite video in NTSC"},
    ShellSentence{"./play_picture ../boota.jpg -o composite -f PAL_BG -cs yuv_601 &",
                  "Show the boot picture ../boota.jpg on composite video in PAL"},
    ShellSentence{"ifconfig eth0 down", "Bring the wired interface eth0 down"},
    ShellSentence{"ifconfig eth0 up", "Bring the wired interface eth0 up"},
    ShellSentence{"ifconfig rausb0 up", "Bring the wireless interface rausb0 up"},
    ShellSentence{"iwpriv rausb0 set CountryRegion=5", "Set the wireless driver's country region to 5"},
    ShellSentence{"iwpriv rausb0 set WirelessMode=0", "Set the wireless driver's mode to 0"},
    ShellSentence{"iwpriv rausb0 set RTSThreshold=1024", "Set the wireless driver's RTS threshold to 1024 bytes"},
    ShellSentence{"iwpriv rausb0 set NetworkType=Infra", "Make the wireless link join an access point"},
    ShellSentence{"iwpriv rausb0 set AuthMode=OPEN", "Use open authentication on the wireless link"},
    ShellSentence{"iwpriv rausb0 set AuthMode=SHARED", "Use shared-key (WEP) authentication on the wireless link"},
    ShellSentence{"iwpriv rausb0 set AuthMode=WPAPSK", "Use WPA with a pre-shared key on the wireless link"},
    ShellSentence{"iwpriv rausb0 set AuthMode=WPA2PSK", "Use WPA2 with a pre-shared key on the wireless link"},
    ShellSentence{"iwpriv rausb0 set EncrypType=NONE", "Send the wireless traffic unencrypted"},
    ShellSentence{"iwpriv rausb0 set EncrypType=WEP", "Encrypt the wireless traffic with WEP"},
    ShellSentence{"iwpriv rausb0 set EncrypType=TKIP", "Encrypt the wireless traffic with TKIP"},
    ShellSentence{"iwpriv rausb0 set EncrypType=AES", "Encrypt the wireless traffic with AES"},
    ShellSentence{"iwpriv rausb0 set DefaultKeyID=1", "Use WEP key 1"},
    ShellSentence{"udhcpc -i eth0 &", "Start the DHCP client on eth0, which goes on in the background"},
    ShellSentence{"udhcpc -i rausb0 &", "Start the DHCP client on rausb0, which goes on in the background"},
};

// A program by its tool and arguments. An argument's pattern is matched
// exactly; an empty pattern takes any argument, and one ending in '=' any
// argument that starts with it. "{N}" in the sentence stands for argument N
// (without the pattern's "NAME="), as shown: escaped, masked when secret,
// "(empty)" when empty.
struct ProgramSentence {
    std::string_view tool;
    // Unused places at the end are empty, and so is a pattern that takes anything; only `count`
    // tells the two apart.
    std::array<std::string_view, 4> arguments;
    std::size_t count;
    std::string_view sentence;
    std::array<Field, 2> fields; // the settings fields the arguments carry
    // How many entries of `fields` count, from the front. The route row names Gateway twice but
    // has 1 here, so the second only fills the array; the echo row has 0 and reports no field
    // although it prints an argument.
    std::size_t field_count;
};

// The three iwpriv rows have the same tool and count and differ only in their last pattern, so a
// new row of that shape needs a prefix of its own: the first row that fits is taken.
constexpr std::array program_sentences = {
    ProgramSentence{"ifconfig", {"", "", "netmask", ""}, 4, "Give {0} the address {1} with mask {3}",
                    {Field::IPAddress, Field::Mask}, 2},
    ProgramSentence{"route", {"add", "default", "gw", ""}, 4,
                    "Send traffic for other networks through the gateway {3}", {Field::Gateway, Field::Gateway}, 1},
    ProgramSentence{"echo", {"adding", "dns", ""}, 3,
                    "Print \"adding dns {2}\" on the console (only a report: the name servers are in /etc/resolv.conf "
                    "already)",
                    {Field::DNS, Field::DNS}, 0},
    ProgramSentence{"iwpriv", {"rausb0", "set", "SSID="}, 3, "Tell the wireless driver the network name (SSID) {2}",
                    {Field::WiFi_SSID, Field::WiFi_SSID}, 1},
    ProgramSentence{"iwpriv", {"rausb0", "set", "Key1="}, 3, "Give the wireless driver the WEP key {2}",
                    {Field::WiFi_Encryption, Field::WiFi_Encryption}, 1},
    ProgramSentence{"iwpriv", {"rausb0", "set", "WPAPSK="}, 3, "Give the wireless driver the WPA passphrase {2}",
                    {Field::WiFi_Encryption, Field::WiFi_Encryption}, 1},
};

// Rows are picked by the numeric value of DevicePath, so a change to that enum's order needs the
// same change in the table below. A row left out would be filled with an empty sentence, which
// tables_are_sound refuses.
struct FileSentence {
    std::string_view sentence;
    std::size_t field_count; // 1: the file carries DNS
};

// By DevicePath, each with the one use the phases make of the file.
constexpr std::array<FileSentence, device_paths.size()> file_sentences = {{
    {"Save the settings record", 0},
    {"Delete the settings file from the stick", 0},
    {"Delete the message file from the stick", 0},
    {"Read the driver's status table", 0},
    {"Write the name servers to /etc/resolv.conf, [DNS] first", 1},
    {"Look whether the DHCP client has signalled a lease", 0},
}};

constexpr bool shell_lines_differ()
{
    // Compares each pair once. shell_row stops at the first match, so a second row with the same
    // line could never be reached.
    for (std::size_t i = 0; i < shell_sentences.size(); ++i)
        for (std::size_t j = i + 1; j < shell_sentences.size(); ++j)
            if (shell_sentences[i].line == shell_sentences[j].line)
                return false;
    return true;
}
static_assert(shell_lines_differ(), "a shell line has one sentence");

// Each "{N}" names an argument the row has, and every sentence starts with
// a capital letter.
constexpr bool placeholders_fit(const ProgramSentence& row)
{
    const std::string_view text = row.sentence;
    // The length is tested first, so the two characters after the brace exist when they are read.
    // In the route row "{3}" gives 3, below its count of 4, and passes; "{4}" there would stop the
    // build.
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1))
        if (at + 2 >= text.size() || text[at + 2] != '}' || text[at + 1] < '0' ||
            static_cast<std::size_t>(text[at + 1] - '0') >= row.count)
            return false;
    // These bounds let program_row index `arguments` by a row's count, and fields_of_step fill a
    // span of two, without checks of their own.
    return row.count <= row.arguments.size() && row.field_count <= row.fields.size();
}

constexpr bool starts_with_capital(std::string_view sentence)
{
    // A sentence that opens with a placeholder is refused too, since '{' is no capital letter.
    return !sentence.empty() && sentence[0] >= 'A' && sentence[0] <= 'Z';
}

constexpr bool tables_are_sound()
{
    for (const ShellSentence& row : shell_sentences)
        if (!starts_with_capital(row.sentence))
            return false;
    for (const ProgramSentence& row : program_sentences)
        if (!placeholders_fit(row) || !starts_with_capital(row.sentence))
            return false;
    for (const FileSentence& row : file_sentences)
        if (!starts_with_capital(row.sentence))
            return false;
    return true;
}
static_assert(tables_are_sound());

void put(std::FILE* out, std::string_view text)
{
    // Written by length, because a string_view need not end in a null character.
    std::fwrite(text.data(), 1, text.size(), out);
}

const ShellSentence* shell_row(const NextStart& start, const StartStep& step)
{
    // The whole line must match, a trailing " &" included: "ifconfig eth0 up" has a row, the same
    // line with anything added has none.
    const std::string_view line = step_text(start.steps, step);
    for (const ShellSentence& row : shell_sentences)
        if (row.line == line)
            return &row;
    return nullptr;
}

bool argument_fits(std::string_view pattern, std::string_view argument)
{
    // Tested first because back() on an empty view is undefined. An empty argument fits here as
    // well.
    if (pattern.empty())
        return true;
    // "SSID=" takes "SSID=abc" and also a bare "SSID=", whose value is then shown as "(empty)".
    if (pattern.back() == '=')
        return argument.starts_with(pattern);
    return argument == pattern;
}

// Finds the first row whose tool, argument count and patterns all fit, or null. The result points
// into the constant table, so it stays valid.
const ProgramSentence* program_row(const NextStart& start, const StartStep& step)
{
    std::array<std::string_view, 4> arguments{};
    std::size_t count = 0;
    for_each_argument(start.steps, step, [&](std::string_view argument) {
        if (count < arguments.size())
            arguments[count] = argument;
        // Counts on past the four that are kept: a step with five arguments then equals no row's
        // count, instead of passing for one with four.
        ++count;
    });
    for (const ProgramSentence& row : program_sentences) {
        if (row.tool != step_text(start.steps, step) || row.count != count)
            continue;
        bool fits = true;
        // `count` equals the row's count here, which is at most 4, so both arrays are read within
        // bounds.
        for (std::size_t i = 0; i < count; ++i)
            fits = fits && argument_fits(row.arguments[i], arguments[i]);
        if (fits)
            return &row;
    }
    return nullptr;
}

// Argument `wanted` of the step, as shown, without the row's "NAME=".
void print_argument_value(std::FILE* out, const NextStart& start, const StartStep& step, const ProgramSentence& row,
                          std::size_t wanted, Secrets secrets)
{
    std::size_t index = 0;
    for_each_argument(start.steps, step, [&](std::string_view argument) {
        // The index must advance for every argument, so it is incremented in the test itself; the
        // others are passed over.
        if (index++ != wanted)
            return;
        char room[64];
        // `shown` may point into `room`, so it is used up before this call of the lambda ends.
        std::string_view shown = shown_argument(start, argument, secrets, room);
        // The prefix is cut from the shown text, not from the raw argument, so this relies on
        // shown_argument keeping "NAME=" in front even when it masks the value. "SSID=abc" loses 5
        // characters and leaves "abc".
        if (!row.arguments[wanted].empty() && row.arguments[wanted].back() == '=')
            shown.remove_prefix(row.arguments[wanted].size());
        if (shown.empty())
            std::fputs("(empty)", out);
        else
            print_escaped_step_text(out, shown);
    });
}

void print_program_sentence(std::FILE* out, const NextStart& start, const StartStep& step, Secrets secrets)
{
    const ProgramSentence* row = program_row(start, step);
    // With no row, only the tool is named; the wording needs the caller to list the arguments
    // underneath.
    if (row == nullptr) {
        std::fputs("Start ", out);
        print_escaped_step_text(out, step_text(start.steps, step));
        std::fputs(" with the arguments below", out);
        return;
    }
    const std::string_view text = row->sentence;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '{') {
            // One digit follows the brace, so a sentence can name arguments 0 to 9 at most;
            // placeholders_fit has already checked the digit and the closing brace.
            print_argument_value(out, start, step, *row, static_cast<std::size_t>(text[at + 1] - '0'), secrets);
            // Moves to the closing brace, and the loop's own increment then steps past it.
            at += 2;
        } else {
            std::fputc(text[at], out);
        }
    }
}

} // namespace

void print_step_sentence(std::FILE* out, const NextStart& start, const StartStep& step, Secrets secrets)
{
    switch (step.kind) {
    case StepKind::shell: {
        const ShellSentence* row = shell_row(start, step);
        // The fallback points to the line itself, so the caller has to print it underneath.
        // has_own_sentence is false for just such a step.
        put(out, row != nullptr ? row->sentence : "Hand the line below to the shell");
        return;
    }
    case StepKind::program:
        print_program_sentence(out, start, step, secrets);
        return;
    case StepKind::wait:
        std::fprintf(out, "Wait %u s", step.seconds);
        return;
    case StepKind::file:
        put(out, file_sentences[static_cast<std::size_t>(step.path)].sentence);
        return;
    }
}

bool has_own_sentence(const NextStart& start, const StartStep& step)
{
    switch (step.kind) {
    case StepKind::shell:
        return shell_row(start, step) != nullptr;
    case StepKind::program:
        return program_row(start, step) != nullptr;
    // Waits and files have no fallback wording, so they count as having their own sentence.
    case StepKind::wait:
    case StepKind::file:
        return true;
    }
    return false;
}

// Writes the fields the step carries to the front of `fields` and returns how many. Entries from
// the returned count on are left untouched, so the caller must not read them.
std::size_t fields_of_step(const NextStart& start, const StartStep& step, std::span<Field, 2> fields)
{
    if (step.kind == StepKind::file && file_sentences[static_cast<std::size_t>(step.path)].field_count == 1) {
        fields[0] = Field::DNS;
        return 1;
    }
    if (step.kind != StepKind::program)
        return 0;
    const ProgramSentence* row = program_row(start, step);
    // A program without a row reports no fields, even if its arguments come from the settings.
    if (row == nullptr)
        return 0;
    for (std::size_t i = 0; i < row->field_count; ++i)
        fields[i] = row->fields[i];
    return row->field_count;
}
