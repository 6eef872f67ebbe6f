// SPDX-License-Identifier: Apache-2.0
#include "settings_core/write_back.h"

#include <cstdlib>
#include <string_view>

#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/entry_reading.h"
#include "settings_core/repair.h"

namespace {

// The entry's line without its line break; bytes a terminal would act on
// are escaped, though a record's exportable value holds none but may.
void print_entry_line(std::FILE* out, const Replay& replay, std::size_t position, bool with_record)
{
    const EntryRule& rule = import_entries[position];
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* line = open_memstream(&text, &length);
    if (line == nullptr)
        return;
    if (rule.kind != EntryKind::skipped && is_secret_field(rule.field))
        write_entry_with_value(line, rule, "<its-password>");
    else if (!with_record && rule.kind != EntryKind::skipped)
        write_entry_with_value(line, rule, "<its-value>");
    else
        write_settings_entry(line, replay.before, rule);
    std::fclose(line);
    std::string_view written(text, length);
    while (!written.empty() && (written.back() == '\n' || written.back() == ' '))
        written.remove_suffix(1);
    print_escaped_text(out, written);
    std::free(text);
}

// "line 12", or "the end of the file" where the file holds no token there.
void print_line_of(std::FILE* out, const Replay& replay, std::size_t position)
{
    const std::size_t token = 3 * position;
    if (token < replay.scan.count)
        std::fprintf(out, "line %u", static_cast<unsigned>(replay.scan.tokens[token].line));
    else
        std::fputs("the end of the file", out);
}

} // namespace

void print_lines_to_write_back(std::FILE* out, const Replay& replay, std::size_t position, bool with_record)
{
    std::size_t count = 0;
    const ClearRepair repair = repair_at(replay, position, count);
    // An entry of one or two words before this position that lost its value.
    const bool lost_before = repair == ClearRepair::realign_entry &&
                             read_entry_value(replay.scan, position - 1, count) == EntryReading::value_lost;
    if (repair == ClearRepair::restore_value || lost_before) {
        const std::size_t lost = lost_before ? position - 1 : position;
        std::fputs("   -> write back in place of ", out);
        print_line_of(out, replay, lost);
        std::fputs(": ", out);
        print_entry_line(out, replay, lost, with_record);
        std::fputc('\n', out);
        return;
    }
    if (repair != ClearRepair::insert_missing_entries)
        return;
    for (std::size_t lost = position; lost < position + count && lost < import_entry_count; ++lost) {
        std::fputs("   -> write back before ", out);
        print_line_of(out, replay, position);
        std::fputs(": ", out);
        print_entry_line(out, replay, lost, with_record);
        std::fputc('\n', out);
    }
}
