// SPDX-License-Identifier: Apache-2.0
#include "settings_core/file_kind.h"

#include "settings_core/field_display.h"

namespace {

// Words the outcome of file recognition for messages, and checks at compile time that the table of
// kinds and places holds together. print_misfit gives a fuller explanation for an overlong, binary
// or UTF-16 file where the place makes that useful; otherwise it joins the phrases of
// print_file_kind and print_slot into "NAME is ..., not ...". print_swapped joins two kinds in the
// same way. Nothing here examines a file: the functions rely on a FileRecognition already filled
// in, and they write no final stop or line break, which is left to the caller.
constexpr bool some_kind_fits_each_slot()
{
    // Goes down each column of file_fits_slot; a column without a true would be a place that
    // refuses every file.
    for (std::size_t slot = 0; slot < file_slot_count; ++slot) {
        bool taken = false;
        for (std::size_t kind = 0; kind < file_kind_count; ++kind)
            taken = taken || file_fits_slot[kind][slot];
        if (!taken)
            return false;
    }
    return true;
}
static_assert(some_kind_fits_each_slot());
// A record is never read as text, nor a settings file as a record or a roster.
static_assert(!fits(FileKind::record, FileSlot::settings_text) && !fits(FileKind::record, FileSlot::roster));
static_assert(!fits(FileKind::settings_text, FileSlot::record) && !fits(FileKind::settings_text, FileSlot::roster));
// recognise_file looks for zero bytes only in the head, so the head must cover the largest record:
// with a shorter one, a record whose first zero lies further on would be taken for text.
static_assert(largest_record_file > SETTINGS_RECORD_SIZE && file_head_bytes >= largest_record_file);

// 3192 as 3,192: the way the page and the documents write sizes.
void print_count(std::FILE* out, std::uint64_t count)
{
    // The recursion prints the higher groups first, and %03u keeps the zeros inside a number:
    // 65536 prints 65 and then ,536, while 1005 prints 1 and then ,005.
    if (count >= 1000) {
        print_count(out, count / 1000);
        std::fprintf(out, ",%03u", static_cast<unsigned>(count % 1000));
    } else {
        std::fprintf(out, "%u", static_cast<unsigned>(count));
    }
}

void print_slot(std::FILE* out, FileSlot slot)
{
    switch (slot) {
    case FileSlot::record:
        std::fputs("a record: a copy of the player's /home/player.settings, ", out);
        print_count(out, SETTINGS_RECORD_SIZE);
        std::fputs(" bytes of binary settings", out);
        break;
    case FileSlot::settings_text:
        std::fputs("a settings text file: QuillonSetting.txt, a text of entries such as \"[DHCP] On On/Off\"", out);
        break;
    case FileSlot::record_or_text:
    case FileSlot::start:
        std::fputs("a record or a settings text file", out);
        break;
    case FileSlot::roster:
        std::fputs("a roster: a CSV table whose header names settings keys, such as DeviceName,IPAddress", out);
        break;
    }
}

bool takes_records(FileSlot slot)
{
    return fits(FileKind::record, slot);
}

void print_too_long(std::FILE* out, std::string_view name, const FileRecognition& file)
{
    std::fprintf(out, "%.*s is ", static_cast<int>(name.size()), name.data());
    print_count(out, file.size);
    std::fputs(" bytes, too long for a record: a player's record is ", out);
    print_count(out, SETTINGS_RECORD_SIZE);
    std::fputs(" bytes, and these tools take a file of at most ", out);
    print_count(out, largest_record_file);
    std::fputs(" bytes as one, room enough for bytes the player application keeps after its settings; a longer "
               "file is most likely a picture, an archive or another file named by mistake (the player itself "
               "would read its first ",
               out);
    print_count(out, SETTINGS_RECORD_SIZE);
    std::fputs(" bytes as settings)", out);
}

void print_no_record(std::FILE* out, std::string_view name, const FileRecognition& file)
{
    // first_text_not_text means something only once a text was counted. A binary kind has at least
    // texts_that_make_no_record of them, so the key named here is a real finding and not the
    // member's default.
    const std::string_view key = layout_of(file.first_text_not_text).key;
    std::fprintf(out,
                 "%.*s is no record: %u of the texts a player's record keeps (%.*s first) hold control bytes, "
                 "which no setting holds; it is most likely another binary file named by mistake",
                 static_cast<int>(name.size()), name.data(), static_cast<unsigned>(file.texts_not_text),
                 static_cast<int>(key.size()), key.data());
}

void print_utf16(std::FILE* out, std::string_view name, FileSlot slot)
{
    std::fprintf(out, "%.*s is text in UTF-16, with a zero byte beside every letter", static_cast<int>(name.size()),
                 name.data());
    // The advice differs because the remedy does: a roster is exported again from the spreadsheet,
    // a settings file is saved again as UTF-8.
    if (slot == FileSlot::roster)
        std::fputs(" (a spreadsheet's \"Unicode text\"), which is no roster: save the roster as \"CSV UTF-8\"", out);
    else
        std::fputs(" (what Notepad calls \"Unicode\"): the player reads none of its entries; save it as UTF-8", out);
}

} // namespace

void print_file_kind(std::FILE* out, const FileRecognition& file)
{
    switch (file.kind) {
    // An empty file fits every place, yet are_swapped can still hold for it: an empty file named
    // as the record beside a record named as the settings text.
    case FileKind::empty:
        std::fputs("empty", out);
        break;
    case FileKind::record:
        std::fputs("a player's settings record (binary, with zero bytes in it)", out);
        break;
    case FileKind::record_too_long:
        std::fputs("binary, ", out);
        print_count(out, file.size);
        std::fputs(" bytes long", out);
        break;
    case FileKind::binary:
        std::fputs("binary", out);
        break;
    case FileKind::utf16_text:
        std::fputs("text in UTF-16", out);
        break;
    case FileKind::settings_text:
        std::fputs("a settings text file (its first word is ", out);
        // The word is made of the file's own bytes, so it goes through print_quoted, which escapes
        // those outside printable ASCII.
        print_quoted(out, file.first_word);
        std::fputc(')', out);
        break;
    case FileKind::text:
        std::fputs("text", out);
        break;
    }
}

void print_misfit(std::FILE* out, std::string_view name, const FileRecognition& file, FileSlot slot)
{
    // Length matters only where a record would be taken. Elsewhere the general sentence below
    // serves, such as "NAME is binary, 70,000 bytes long, not a roster: ...".
    if (file.kind == FileKind::record_too_long && takes_records(slot))
        return print_too_long(out, name, file);
    if (file.kind == FileKind::binary && takes_records(slot))
        return print_no_record(out, name, file);
    // In the record's place this falls through to the general sentence, since saving the text as
    // UTF-8 would not make it a record.
    if (file.kind == FileKind::utf16_text && slot != FileSlot::record)
        return print_utf16(out, name, slot);
    std::fprintf(out, "%.*s is ", static_cast<int>(name.size()), name.data());
    print_file_kind(out, file);
    std::fputs(", not ", out);
    print_slot(out, slot);
}

void print_swapped(std::FILE* out, std::string_view name_a, const FileRecognition& a, std::string_view name_b,
                   const FileRecognition& b)
{
    // The first name is printed twice, so the arguments run a, b, a; each needs its length as an
    // int, because a string_view need not end in a zero byte.
    std::fprintf(out, "%.*s and %.*s are in each other's place: %.*s is ", static_cast<int>(name_a.size()),
                 name_a.data(), static_cast<int>(name_b.size()), name_b.data(), static_cast<int>(name_a.size()),
                 name_a.data());
    print_file_kind(out, a);
    std::fprintf(out, ", and %.*s is ", static_cast<int>(name_b.size()), name_b.data());
    print_file_kind(out, b);
}
