// SPDX-License-Identifier: Apache-2.0
#include "player_settings/show.h"

#include "settings_core/field_display.h"
#include "player_settings/named_files.h"
#include "settings/import_entries.h"

namespace {

// Prints a stored record field by field. show_command checks that the file is a record, loads it
// into a PlayerSettings and walks the import_entries table, whose order is the order of the
// output. Each entry that is not skipped becomes one line through print_field_line, and the choice
// about secrets made at the start is passed down to every line.
constexpr CommandOption show_options[] = {{"reveal-secrets", 0, false}};
constexpr std::string_view show_operands[] = {"RECORD"};

constexpr CommandLine show_usage{
    "show", show_options, show_operands,
    "Usage: player_settings show RECORD [--reveal-secrets]\n"
    "\n"
    "Print every field of the settings record RECORD that the player's start-up\n"
    "knows, in the order of the settings text file: its key, its field name and\n"
    "its content, which is a word of the field's list with its code, a number\n"
    "(with the reason when it is no word of the field's list) or a quoted text.\n"
    "The record is only read.\n"
    "\n"
    "The five secret fields ([WiFi_Encryption], [FTP_Server_PW], [HTTP_Server_PW],\n"
    "[AutoDownload_FTP_PW], [LockPassword]) show as (hidden), or as \"\" when empty.\n"
    "\n"
    "Options:\n"
    "  --reveal-secrets  show the secret fields' texts as well\n"
    "  -h, --help        show this help and exit\n"
    "\n"
    "Exit status: 0 when shown, 2 for a usage error or a record that cannot be read\n"
    "or is no record (a settings file, a picture: the message says what it is).\n"};

// Looks the field's key and name up in its layout and pads them to 26 and 24 columns, so that the
// contents line up. A key of 14 characters is followed by 12 blanks and the separating one; a
// longer one than the column is printed whole and pushes the rest right.
void print_field_line(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule, Secrets secrets)
{
    const FieldLayout& field_layout = layout_of(rule.field);
    std::fprintf(out, "%-26.*s %-24.*s ", static_cast<int>(field_layout.key.size()), field_layout.key.data(),
                 static_cast<int>(field_layout.name.size()), field_layout.name.data());
    print_field_content(out, settings, rule.field, secrets, true);
    std::fputc('\n', out);
}

} // namespace

const CommandLine& show_command_line()
{
    return show_usage;
}

int show_command(const Arguments& arguments, Streams streams)
{
    const char* record = arguments.operands[0];
    const Secrets secrets = arguments.options[0] != nullptr ? Secrets::revealed : Secrets::masked;
    const NamedFile named[] = {{record, FileSlot::record}};
    PlayerSettings settings;
    // The order matters: the kind is checked first, so a settings file given by mistake is named
    // as such rather than loaded as a short record.
    if (!check_named_files(show_usage.name, named, streams.err) || !load_named_record(record, settings, streams.err))
        return exit_usage;
    std::fprintf(streams.out, "record %s%s\n", record,
                 secrets == Secrets::masked ? " (secrets hidden; --reveal-secrets shows them)" : "");
    // Skipped entries are passed over without a line, so the lines printed can be fewer than the
    // entries of the settings text file.
    for (const EntryRule& rule : import_entries)
        if (rule.kind != EntryKind::skipped)
            print_field_line(streams.out, settings, rule, secrets);
    return exit_clean;
}
