// SPDX-License-Identifier: Apache-2.0
#include "settings/text_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_state.h"
#include "settings/record_fields.h"
#include "startup/system.h"

namespace {

template <std::size_t Capacity>
void read_into(TokenReader& reader, TokenSlot<Capacity>& slot, bool& after_secret_key)
{
    const TokenRead read = read_token(reader, slot.text, Capacity);
    if (!read.found)
        return;
    slot.overlong = read.overlong;
    slot.secret = after_secret_key;
    after_secret_key = !read.overlong && is_secret_key(slot.view());
}

template <std::size_t Capacity>
const char* shown(const TokenSlot<Capacity>& slot)
{
    return slot.secret ? "" : slot.text;
}

// A decimal integer with an optional sign, up to the first non-digit, 0
// without digits; only its low 8 bits (two's complement) are kept, so it is
// computed modulo 256 and never overflows.
std::uint8_t parse_low_byte(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    unsigned value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFF;
    return static_cast<std::uint8_t>(negative ? 0x100 - value : value);
}

EntryOutcome apply_choice(Field field, std::string_view value, PlayerSettings& settings)
{
    const std::int32_t code = code_for_word(field, value);
    if (code < 0)
        return EntryOutcome::unknown_word;
    if (read_code(settings, field) == code)
        return EntryOutcome::unchanged;
    write_code(settings, field, code);
    return EntryOutcome::applied;
}

EntryOutcome apply_text(Field field, std::string_view value, PlayerSettings& settings)
{
    if (read_text(settings, field) == value)
        return EntryOutcome::unchanged;
    return write_text(settings, field, value) ? EntryOutcome::applied : EntryOutcome::too_long;
}

EntryOutcome apply_number(Field field, std::string_view value, PlayerSettings& settings)
{
    const std::uint8_t number = parse_low_byte(value);
    if (read_code(settings, field) == number)
        return EntryOutcome::unchanged;
    write_code(settings, field, number);
    return EntryOutcome::applied;
}

} // namespace

bool is_secret_key(std::string_view token)
{
    for (std::string_view key : secret_keys)
        if (token == key)
            return true;
    return false;
}

void read_entry(TokenReader& reader, EntrySlots& slots)
{
    read_into(reader, slots.key, slots.after_secret_key);
    read_into(reader, slots.value, slots.after_secret_key);
    read_into(reader, slots.remark, slots.after_secret_key);
}

void print_entry_trace(std::FILE* console, const EntrySlots& slots)
{
    std::fprintf(console, "@@@@%s:%s,%s\n", shown(slots.key), shown(slots.value), shown(slots.remark));
}

EntryOutcome apply_entry(const EntryRule& rule, const EntrySlots& slots, PlayerSettings& settings)
{
    if (rule.kind == EntryKind::skipped)
        return EntryOutcome::skipped;
    if (slots.key.overlong || slots.key.view() != rule.key)
        return EntryOutcome::key_mismatch;
    // A value cut to its slot is never applied: it is not what the file says.
    if (slots.value.overlong)
        return rule.kind == EntryKind::choice ? EntryOutcome::unknown_word : EntryOutcome::too_long;
    switch (rule.kind) {
    case EntryKind::choice:
        return apply_choice(rule.field, slots.value.view(), settings);
    case EntryKind::text:
        return apply_text(rule.field, slots.value.view(), settings);
    case EntryKind::number:
        return apply_number(rule.field, slots.value.view(), settings);
    case EntryKind::skipped:
        break;
    }
    return EntryOutcome::skipped;
}

bool apply_settings_text(int fd, PlayerSettings& settings, std::FILE* console)
{
    TokenReader reader;
    reader.fd = fd;
    EntrySlots slots;
    bool changed = false;
    for (const EntryRule& rule : import_entries) {
        read_entry(reader, slots);
        if (rule.kind == EntryKind::skipped)
            continue;
        print_entry_trace(console, slots);
        changed |= apply_entry(rule, slots, settings) == EntryOutcome::applied;
    }
    return changed;
}

namespace {

bool clear_nonblocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The text file lies on a stick anyone may have written. Only a regular
// file is read: a link is not followed (it could lead to /dev/zero or to a
// file only root may read, whose tokens the trace would show), and a pipe
// or a device is refused without blocking in open(); each counts as a file
// that cannot be opened. Reads then block again as before, so a file system
// that honours O_NONBLOCK for regular files can never make a slow read look
// like the end of the file.
int open_settings_text(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !clear_nonblocking(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void import_settings_text(RunState& state, System& system)
{
    const int fd = open_settings_text(system.path(DevicePath::settings_text));
    if (fd < 0)
        return;
    const bool changed = apply_settings_text(fd, state.m_settings, system.console());
    close(fd);
    finish_import(state, system, changed);
}
