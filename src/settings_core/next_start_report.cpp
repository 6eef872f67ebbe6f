// SPDX-License-Identifier: Apache-2.0
#include "settings_core/next_start_report.h"

#include <algorithm>

#include "settings_core/step_sentences.h"

// Turns a worked-out NextStart into the text of a report, one sentence, step or list at a time, on
// the stream the caller passes. The NextStart is only read, so the printers share no state beyond
// the order of what they write. Text from steps, arguments and the resolver file goes through the
// escaping here, so one step cannot break its line or send control bytes. Some pieces end in a
// colon and count on the next printer: print_record_sentence leads into print_saved_changes.
// Warnings reach the output both beside their step and in the summary, with value_source telling
// where each value came from.
void print_escaped_step_text(std::FILE* out, std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be sign-extended and print as
        // \xFFFFFFE9; as unsigned it prints as \xE9.
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps the output unambiguous: a backslash followed by the letter
        // n prints as \\n, a real line feed as \n.
        if (c == '\\')
            std::fputs("\\\\", out);
        else if (c == '\n')
            std::fputs("\\n", out);
        else if (c == '\t')
            std::fputs("\\t", out);
        else if (byte < 0x20 || byte > 0x7E)
            std::fprintf(out, "\\x%02X", byte);
        else
            std::fputc(c, out);
    }
}

namespace {

// Each argument gets its own brackets, so an empty one still shows as [] and spaces inside one are
// not taken for separators.
void print_program(std::FILE* out, const NextStart& start, const StartStep& step, Secrets secrets)
{
    print_escaped_step_text(out, step_text(start.steps, step));
    for_each_argument(start.steps, step, [&](std::string_view argument) {
        // Scratch space for shown_argument. It lives until the argument is printed, so a result
        // that points into it stays valid.
        char room[64];
        std::fputs(" [", out);
        print_escaped_step_text(out, shown_argument(start, argument, secrets, room));
        std::fputc(']', out);
    });
}

const char* addressing_words(Addressing addressing)
{
    switch (addressing) {
    case Addressing::static_setup:
        return "static address from [IPAddress], [Mask] and [Gateway]";
    case Addressing::dhcp:
        return "address by DHCP";
    case Addressing::none:
        return "no address and no DHCP client, as [DHCP] is neither On nor Off";
    }
    // Reached only by a value outside the cases above; the empty string keeps the %s it is printed
    // with valid.
    return "";
}

} // namespace

// Compares the field's whole room byte by byte, not its decoded value, so a difference anywhere in
// it counts. A field at offset 100 with room 16 compares bytes 100 to 115.
bool field_bytes_differ(const PlayerSettings& before, const PlayerSettings& after, Field field)
{
    const FieldLayout& layout = layout_of(field);
    const auto from = static_cast<std::ptrdiff_t>(layout.offset);
    const auto to = from + static_cast<std::ptrdiff_t>(layout.room);
    return !std::equal(before.bytes.begin() + from, before.bytes.begin() + to, after.bytes.begin() + from);
}

// A file step has no fixed word: it depends on what its path is used for.
std::string_view step_word(const StartStep& step)
{
    switch (step.kind) {
    case StepKind::shell:
        return "shell";
    case StepKind::program:
        return "run";
    case StepKind::wait:
        return "wait";
    case StepKind::file:
        return file_use_word(file_use(step.path));
    }
    return "";
}

void print_step(std::FILE* out, const NextStart& start, const StartStep& step, Secrets secrets)
{
    switch (step.kind) {
    case StepKind::shell:
        print_escaped_step_text(out, step_text(start.steps, step));
        return;
    case StepKind::program:
        print_program(out, start, step, secrets);
        return;
    case StepKind::wait:
        std::fprintf(out, "%u s", step.seconds);
        return;
    case StepKind::file:
        // The enum value is the index, so device_paths must keep the order of the path
        // enumerators.
        std::fputs(device_paths[static_cast<std::size_t>(step.path)], out);
        return;
    }
}

void print_resolver_lines(std::FILE* out, const NextStart& start, const char* indent)
{
    // The length bounds the view, so the buffer needs no terminator.
    std::string_view rest(start.resolver_file.data(), start.resolver_length);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::fputs(indent, out);
        print_escaped_step_text(out, rest.substr(0, end));
        std::fputc('\n', out);
        // Drops the line and its line feed: for "a\nb", end is 1 and two characters go, leaving
        // "b". The last line may lack a line feed; npos + 1 would wrap to 0, remove nothing and
        // loop forever.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
}

void print_network_sentence(std::FILE* out, const NextStart& start)
{
    switch (start.end) {
    case StartUpEnd::restarting:
        std::fputs("Restart: the driver's status table asks for one, so the player waits 50 s, starts 'reboot &' "
                   "and does nothing else: no boot picture, nothing of the network.\n",
                   out);
        return;
    case StartUpEnd::network_disabled:
        std::fputs("Network: disabled ([NETWORK] Disable), so nothing of the network runs: no interface is touched, "
                   "/etc/resolv.conf is not written and no address is set.\n",
                   out);
        return;
    case StartUpEnd::network_set_up:
        std::fprintf(out, "Network: %s (%s), %s.\n", start.addresses.interface,
                     start.addresses.wired ? "wired" : "wireless", addressing_words(start.addresses.addressing));
        return;
    }
}

void print_time_sentence(std::FILE* out, const NextStart& start)
{
    // Equal bounds mean that no wait can be cut short, so one number says it all.
    if (start.shortest_seconds == start.longest_seconds) {
        std::fprintf(out, "Time: the start waits %u s in all, besides the time the tools take.\n",
                     start.longest_seconds);
        return;
    }
    std::fprintf(out,
                 "Time: the start waits %u s in all at the longest, when no DHCP lease comes, besides the time the "
                 "tools take; it stops waiting once /tmp/DHCP.txt is there, after %u s at the soonest.\n",
                 start.longest_seconds, start.shortest_seconds);
}

void print_record_sentence(std::FILE* out, const NextStart& start)
{
    // Leaves the sentence open; one of the endings below completes it and breaks the line.
    if (!start.record_stored)
        std::fputs("Record: none stored (--no-record), so the player starts on a blank one; ", out);
    else
        std::fputs("Record: ", out);
    switch (start.save) {
    case RecordSave::saved: {
        // The visitor does nothing, as only the returned count is wanted. It is the same walk
        // print_saved_changes makes, so the count agrees with the lines listed there.
        const std::size_t changes = for_each_saved_change(start, [](std::string_view, Field) {});
        // One change reads "1 field changes:", two read "2 fields change:". With none, a full stop
        // replaces the colon, as no list follows.
        std::fprintf(out, "saved, its first 3192 bytes rewritten in place; %zu field%s change%s%s\n", changes,
                     changes == 1 ? "" : "s", changes == 1 ? "s" : "", changes == 0 ? "." : ":");
        return;
    }
    case RecordSave::failed:
        std::fputs("the settings file changes it, but the save fails, as the player never creates its record: the "
                   "new values hold for this start only.\n",
                   out);
        return;
    // Leaves the switch because the wording still depends on whether there is a settings file and
    // a stored record.
    case RecordSave::not_needed:
        break;
    }
    if (!start.text_given)
        std::fputs(start.record_stored ? "left as it is, as there is no settings file.\n"
                                       : "nothing is saved, as there is no settings file.\n",
                   out);
    else
        std::fputs(start.record_stored ? "left as it is: the settings file changes nothing that is saved.\n"
                                       : "the settings file changes nothing of it, so nothing is saved.\n",
                   out);
}

void print_saved_changes(std::FILE* out, const NextStart& start, Secrets secrets)
{
    for_each_saved_change(start, [&](std::string_view key, Field field) {
        // The key is a view that may lack a terminator, so its length is passed as the precision.
        // Keys are padded to 26 columns; a longer one is printed whole and pushes its value right.
        std::fprintf(out, "  %-26.*s ", static_cast<int>(key.size()), key.data());
        print_start_field(out, start, field, secrets);
        std::fputc('\n', out);
    });
}

void print_stick_sentence(std::FILE* out, const NextStart& start)
{
    if (!start.text_given)
        std::fputs("Stick: no settings file, so /mnt/message1.txt is left alone.\n", out);
    else if (start.text_deleted)
        std::fputs("Stick: /mnt/QuillonSetting.txt is deleted and, 2 s later, /mnt/message1.txt.\n", out);
    else
        std::fputs("Stick: /mnt/QuillonSetting.txt and /mnt/message1.txt both stay, as the save failed: every start "
                   "applies the file again until a save succeeds.\n",
                   out);
}

void print_exit_sentence(std::FILE* out, const NextStart& start)
{
    std::fprintf(out, "Exit status: %d (", start.exit_status);
    // The order matters: a restart or a disabled network explains the status whatever the save
    // did, so both are tested before it. For a save of 3192 bytes the low 8 bits are 3192 - 12 *
    // 256 = 120; for -1 they are 255.
    if (start.end == StartUpEnd::restarting)
        std::fputs("the player restarts", out);
    else if (start.end == StartUpEnd::network_disabled)
        std::fputs("the network is disabled", out);
    else if (start.save == RecordSave::saved)
        std::fputs("the low 8 bits of the 3192 bytes the record's save wrote", out);
    else if (start.save == RecordSave::failed)
        std::fputs("the low 8 bits of the failed save's -1", out);
    else if (!start.record_stored)
        std::fputs("no record was read", out);
    else
        std::fprintf(out, "the low 8 bits of the %d bytes read of the record", start.record_read);
    std::fputs(").\n", out);
}

ValueSource value_source(const NextStart& start, Field field)
{
    // A settings file that repeats the stored value leaves the bytes equal, so that value counts
    // as kept.
    return start.text_given && field_bytes_differ(start.stored, start.settings, field) ? ValueSource::taken
                                                                                      : ValueSource::kept;
}

// A warning on a field no step hands on stands only in the summary.
std::size_t first_step_using(const NextStart& start, Field field)
{
    for (std::size_t i = 0; i < start.steps.count; ++i) {
        std::array<Field, 2> fields{};
        const std::size_t count = fields_of_step(start, start.steps.steps[i], fields);
        // Only the first count entries are filled in. The rest are zero-initialised and would
        // falsely match the field whose enum value is 0.
        if (std::find(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(count), field) !=
            fields.begin() + static_cast<std::ptrdiff_t>(count))
            return i;
    }
    // The step count stands for "no step"; a caller must test for it before using the result as an
    // index.
    return start.steps.count;
}

void print_step_warnings(std::FILE* out, const NextStart& start, std::size_t index, const char* indent)
{
    for_each_step_warning(start, index, [&](const NetworkWarning& warning) {
        std::fputs(indent, out);
        // The value shown is the one in force after the settings file was applied, and the printed
        // sentence brings no line break of its own.
        print_labelled_network_warning(out, start.settings, warning, value_source(start, warning.field));
        std::fputc('\n', out);
    });
}

void print_warnings_summary(std::FILE* out, const NextStart& start)
{
    // Without findings not even the heading is printed.
    if (start.warnings.count == 0)
        return;
    const std::size_t warnings = start.warnings.warnings();
    const std::size_t notes = start.warnings.count - warnings;
    std::fprintf(out, "Network warnings: %zu warning%s and %zu note%s; the player takes these values without a word",
                 warnings, warnings == 1 ? "" : "s", notes, notes == 1 ? "" : "s");
    // Notes alone do not stop the network, so the claim that it cannot work needs at least one
    // real warning.
    std::fputs(warnings > 0 ? ", and its network cannot work as set:\n" : ":\n", out);
    for (std::size_t i = 0; i < start.warnings.count; ++i) {
        const NetworkWarning& warning = start.warnings.items[i];
        std::fputs("  ", out);
        print_labelled_network_warning(out, start.settings, warning, value_source(start, warning.field));
        std::fputc('\n', out);
    }
}
