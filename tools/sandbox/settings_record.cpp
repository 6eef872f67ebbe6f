// SPDX-License-Identifier: Apache-2.0
// settings_record: makes, shows and compares the player's stored settings
// record (/home/player.settings) on a workstation, for sample devices and
// end-to-end runs. It knows the record only through the layout table and
// encodes fields itself, so a fault in boot_setup's own field code shows up
// as a difference instead of being repeated here.
//
//   settings_record make OUT FIELDS...  a record from "Name value" lines
//   settings_record show RECORD         every known field with its value
//   settings_record diff [--names] OLD NEW
//                                       the known fields that differ
//   settings_record text RECORD         a settings text file that repeats
//                                       the record, entry by entry
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/byte_order.h"
#include "settings/import_entries.h"
#include "settings/record_layout.h"

namespace {

// The in-memory copy that show, diff and text work from. The two fields can disagree: settings has
// the fixed record length, while size is measured on the whole file, so a longer or shorter file
// still shows up in diff.
struct Record {
    PlayerSettings settings;
    long size = 0; // of the file it was read from
};

// Bytes outside every known field get a fixed pattern, so a run that does
// not pass them through unchanged is seen.
std::uint8_t outside_pattern(std::size_t offset)
{
    // The cast keeps the low eight bits: offset 0 gives 11, and offset 7 gives 270, stored as 14.
    // As 37 is odd, 256 neighbouring offsets get 256 different values, so bytes moved by a small
    // distance are noticed as well as bytes overwritten.
    return static_cast<std::uint8_t>(offset * 37 + 11);
}

// The match is exact, case included. The result points into the layout table, and nullptr tells
// apply_fields_line that the name is unknown.
const FieldLayout* find_field(std::string_view name)
{
    for (const FieldLayout& field_layout : record_fields)
        if (field_layout.name == name)
            return &field_layout;
    return nullptr;
}

bool inside_known_field(std::size_t offset)
{
    // The range is half open: a field at offset 10 with room 4 covers offsets 10 to 13, and 14 is
    // already outside it.
    for (const FieldLayout& field_layout : record_fields)
        if (offset >= field_layout.offset && offset < std::size_t{field_layout.offset} + field_layout.room)
            return true;
    return false;
}

// The span is a view into settings, so writing through it changes the record itself, and it must
// not outlive that record. The layout entry has to lie within the record, because subspan does not
// check it.
std::span<std::uint8_t> room(PlayerSettings& settings, const FieldLayout& field_layout)
{
    return std::span(settings.bytes).subspan(field_layout.offset, field_layout.room);
}

std::span<const std::uint8_t> room(const PlayerSettings& settings, const FieldLayout& field_layout)
{
    return std::span(settings.bytes).subspan(field_layout.offset, field_layout.room);
}

// Bytes are put together as little-endian whatever the host's own order. The unsigned types are
// widened without a sign, while an i32 field holding four 0xFF bytes comes back as -1. A text
// field has no code and gives 0, so callers look at the type first.
std::int32_t load_code(const PlayerSettings& settings, const FieldLayout& field_layout)
{
    auto bytes = room(settings, field_layout);
    switch (field_layout.type) {
    case FieldType::u8:
        return bytes[0];
    case FieldType::u16:
        return load_le16(bytes.first<2>());
    case FieldType::i32:
        return static_cast<std::int32_t>(load_le32(bytes.first<4>()));
    case FieldType::text:
        break;
    }
    return 0;
}

// The counterpart of load_code, with the same byte order. A text field is left untouched here,
// since set_field writes text itself.
void store_code(PlayerSettings& settings, const FieldLayout& field_layout, std::int32_t code)
{
    auto bytes = room(settings, field_layout);
    switch (field_layout.type) {
    case FieldType::u8:
        bytes[0] = static_cast<std::uint8_t>(code);
        break;
    case FieldType::u16:
        store_le16(bytes.first<2>(), static_cast<std::uint16_t>(code));
        break;
    case FieldType::i32:
        store_le32(bytes.first<4>(), static_cast<std::uint32_t>(code));
        break;
    case FieldType::text:
        break;
    }
}

// A stored text up to its terminator, or the whole room without one.
std::string_view load_text(const PlayerSettings& settings, const FieldLayout& field_layout)
{
    auto bytes = room(settings, field_layout);
    const auto* start = reinterpret_cast<const char*>(bytes.data());
    // The bound is tested before the byte is read, so a text that fills its room without a
    // terminator stops at the end of the field and does not run into the next one.
    std::size_t length = 0;
    while (length < bytes.size() && start[length] != 0)
        ++length;
    return {start, length};
}

// An empty result means that the code has no word. describe then prints "(no word)", and text
// falls back to "-".
std::string_view word_of(const FieldLayout& field_layout, std::int32_t code)
{
    for (const CodeWord& entry : field_layout.codes)
        if (entry.code == code)
            return entry.word;
    return {};
}

// "170 (RJ45)", "7" or "\"Lobby-Player\"", as a person reads the field.
std::string describe(const PlayerSettings& settings, const FieldLayout& field_layout)
{
    // Text has to be handled before load_code, which would report 0 for it.
    if (field_layout.type == FieldType::text)
        return "\"" + std::string(load_text(settings, field_layout)) + "\"";
    const std::int32_t code = load_code(settings, field_layout);
    std::string shown = std::to_string(code);
    const std::string_view word = word_of(field_layout, code);
    // A field without a word list shows the bare number. "(no word)" is kept for fields that have
    // a list which lacks this code.
    if (!word.empty())
        shown += " (" + std::string(word) + ")";
    else if (!field_layout.codes.empty())
        shown += " (no word)";
    return shown;
}

bool parse_integer(std::string_view text, std::int32_t& value)
{
    // strtol needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string copy(text);
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    const long parsed = std::strtol(copy.c_str(), &end, 10);
    // A leftover character rejects input such as "12x". The range test matters where long has 64
    // bits: 3000000000 parses without an error there but does not fit the field code. On failure
    // value stays as it was.
    if (copy.empty() || *end != 0 || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

// A choice takes a word of its list or a plain number (a code the player
// may hold although no word names it); text takes the rest of the line,
// with "" standing for an empty text.
bool set_field(PlayerSettings& settings, const FieldLayout& field_layout, std::string_view value)
{
    if (field_layout.type == FieldType::text) {
        if (value == "\"\"")
            value = {};
        // One byte is reserved for the terminator, so a room of 16 takes at most 15 bytes of text.
        // A longer value is refused, not cut.
        if (value.size() + 1 > field_layout.room)
            return false;
        auto bytes = room(settings, field_layout);
        std::memcpy(bytes.data(), value.data(), value.size());
        bytes[value.size()] = 0;
        return true;
    }
    // Words are tried before numbers, so a list word made of digits wins over its reading as a
    // plain code.
    for (const CodeWord& entry : field_layout.codes)
        if (entry.word == value) {
            store_code(settings, field_layout, entry.code);
            return true;
        }
    std::int32_t code = 0;
    if (!parse_integer(value, code))
        return false;
    store_code(settings, field_layout, code);
    return true;
}

// Returns a narrower view of the same characters. It also removes the line end that fgets leaves,
// including the carriage return of a CRLF file.
std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The caller adds the slash: "a/b" gives "a", a bare name gives ".", and "/b" gives an empty
    // string that becomes the root again once the slash is added.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Declared ahead because an include line makes the line and file functions call each other.
bool apply_fields_file(PlayerSettings& settings, const std::string& path, int depth);

bool apply_fields_line(PlayerSettings& settings, const std::string& path, int number, std::string_view line, int depth)
{
    line = trim(line);
    if (line.empty() || line.front() == '#')
        return true;
    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view name = line.substr(0, blank);
    // The check for npos is needed because substr throws when it starts past the end. Blanks
    // inside the value survive, so a text may hold several words.
    const std::string_view value = blank == std::string_view::npos ? std::string_view{} : trim(line.substr(blank));
    if (name == "include" && !value.empty()) {
        const std::string included(value);
        // A relative include is looked up beside the file that names it, not in the working
        // directory: "include base" in samples/a opens samples/base. Its fields take effect at
        // this point, so later lines can override them.
        return apply_fields_file(settings, included.front() == '/' ? included : directory_of(path) + "/" + included,
                                 depth + 1);
    }
    const FieldLayout* field_layout = find_field(name);
    if (field_layout && set_field(settings, *field_layout, value))
        return true;
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), number,
                 field_layout ? "value does not suit the field" : "no such field in the record");
    return false;
}

bool apply_fields_file(PlayerSettings& settings, const std::string& path, int depth)
{
    // Files given on the command line have depth 0, so a chain of nine files is accepted and a
    // tenth is refused. This also ends a file that includes itself.
    if (depth > 8) {
        std::fprintf(stderr, "%s: includes nest too deep\n", path.c_str());
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = true;
    char line[1024];
    // Reading stops at the first bad line. Fields set before it stay changed in settings, which
    // does no harm because make then leaves without writing.
    for (int number = 1; ok && std::fgets(line, sizeof line, file); ++number)
        ok = apply_fields_line(settings, path, number, line, depth);
    std::fclose(file);
    return ok;
}

bool read_record(const char* path, Record& record)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
        return false;
    }
    const std::size_t got = std::fread(record.settings.bytes.data(), 1, record.settings.bytes.size(), file);
    // fread stops at the record's length, so the real file size has to come from seeking to the
    // end.
    std::fseek(file, 0, SEEK_END);
    record.size = std::ftell(file);
    std::fclose(file);
    // A short file is reported but accepted, so truncated records can still be shown and compared.
    if (got < record.settings.bytes.size())
        std::fprintf(stderr, "%s: %zu bytes, shorter than the record; the rest reads as zero\n", path, got);
    return true;
}

int make(int argc, char** argv)
{
    PlayerSettings settings;
    for (std::size_t offset = 0; offset < settings.bytes.size(); ++offset)
        settings.bytes[offset] = inside_known_field(offset) ? 0 : outside_pattern(offset);
    // Files apply in the order given and later ones override earlier ones. OUT is opened after
    // they have all succeeded, so a bad field file leaves an existing OUT alone.
    for (int i = 3; i < argc; ++i)
        if (!apply_fields_file(settings, argv[i], 0))
            return 1;
    std::FILE* out = std::fopen(argv[2], "wb");
    // The order matters: fwrite is skipped when opening failed, and fclose is checked because
    // buffered bytes may fail to reach the disk as late as that.
    if (!out || std::fwrite(settings.bytes.data(), 1, settings.bytes.size(), out) != settings.bytes.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write the record\n", argv[2]);
        return 1;
    }
    return 0;
}

int show(const char* path)
{
    Record record;
    if (!read_record(path, record))
        return 1;
    for (const FieldLayout& field_layout : record_fields)
        std::printf("%-24.*s %s\n", static_cast<int>(field_layout.name.size()), field_layout.name.data(),
                    describe(record.settings, field_layout).c_str());
    return 0;
}

// Finding differences does not change the exit status: 0 means both records were read, 1 that one
// could not be, so a caller has to look at the output.
int diff(const char* old_path, const char* new_path, bool names_only)
{
    Record before, after;
    if (!read_record(old_path, before) || !read_record(new_path, after))
        return 1;
    if (before.size != after.size)
        std::printf(names_only ? "(size)\n" : "file size: %ld -> %ld bytes\n", before.size, after.size);
    for (const FieldLayout& field_layout : record_fields) {
        // Raw bytes are compared, not shown values. Two texts that differ after their terminator
        // are therefore listed although both print the same.
        if (std::ranges::equal(room(before.settings, field_layout), room(after.settings, field_layout)))
            continue;
        const auto name = static_cast<int>(field_layout.name.size());
        if (names_only)
            std::printf("%.*s\n", name, field_layout.name.data());
        else
            std::printf("%.*s: %s -> %s\n", name, field_layout.name.data(), describe(before.settings, field_layout).c_str(),
                        describe(after.settings, field_layout).c_str());
    }
    std::size_t outside = 0;
    // Adds 1 for a byte that differs and belongs to no known field, so changes the field loop
    // cannot see are still counted.
    for (std::size_t offset = 0; offset < SETTINGS_RECORD_SIZE; ++offset)
        outside += !inside_known_field(offset) && before.settings.bytes[offset] != after.settings.bytes[offset];
    if (outside != 0)
        std::printf(names_only ? "(outside)\n" : "bytes outside the known fields: %zu differ\n", outside);
    return 0;
}

// The remark shows the field's words, so the file explains itself.
std::string remark_for(const EntryRule& rule)
{
    if (rule.kind == EntryKind::text)
        return "text";
    if (rule.kind == EntryKind::number)
        return "number";
    std::string words;
    for (const CodeWord& entry : layout_of(rule.field).codes)
        words += (words.empty() ? "" : "|") + std::string(entry.word);
    return words;
}

int text(const char* path)
{
    Record record;
    if (!read_record(path, record))
        return 1;
    int position = 0;
    for (const EntryRule& rule : import_entries) {
        // Skipped entries count too, so a skipped third entry prints as [Reserved3] and the output
        // keeps one line per entry.
        ++position;
        if (rule.kind == EntryKind::skipped) {
            std::printf("[Reserved%d] - -\n", position);
            continue;
        }
        const FieldLayout& field_layout = layout_of(rule.field);
        std::string value;
        if (rule.kind == EntryKind::text)
            value = load_text(record.settings, field_layout);
        else if (rule.kind == EntryKind::number)
            value = std::to_string(load_code(record.settings, field_layout));
        else
            value = word_of(field_layout, load_code(record.settings, field_layout));
        // A token cannot be empty or hold a blank: such a value cannot be
        // repeated by the text file.
        if (value.empty() || value.find_first_of(" \t\r\n\v\f") != std::string::npos) {
            // The warning goes to stderr because stdout carries the settings text itself. A code
            // without a word arrives here as an empty value.
            std::fprintf(stderr, "%.*s: \"%s\" cannot be written as one token; \"-\" stands in\n",
                         static_cast<int>(rule.key.size()), rule.key.data(), value.c_str());
            value = "-";
        }
        std::printf("%.*s %s %s\n", static_cast<int>(rule.key.size()), rule.key.data(), value.c_str(),
                    remark_for(rule).c_str());
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: settings_record make OUT FIELDS...\n"
                         "       settings_record show RECORD\n"
                         "       settings_record diff [--names] OLD NEW\n"
                         "       settings_record text RECORD\n");
    // Status 2 sets a wrong command line apart from the 1 that a failed command returns.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc >= 3)
        return make(argc, argv);
    if (command == "show" && argc == 3)
        return show(argv[2]);
    if (command == "diff" && argc == 4)
        return diff(argv[2], argv[3], false);
    // The option is recognised just here, ahead of both paths.
    if (command == "diff" && argc == 5 && std::string_view(argv[2]) == "--names")
        return diff(argv[3], argv[4], true);
    if (command == "text" && argc == 3)
        return text(argv[2]);
    return usage();
}
