// SPDX-License-Identifier: Apache-2.0
#include "settings_core/repair_all.h"

#include <cstdlib>
#include <cstring>

#include "settings_core/bytes_in_memory.h"
#include "settings_core/repair.h"

namespace {

// Each repair mends one place and none undoes another, so a file has at
// most a few per position; the bound only stops a fault from looping.
constexpr std::size_t most_repairs = 4 * import_entry_count;

// The first position with a repair offered, or import_entry_count.
std::size_t first_repair(const Replay& replay)
{
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        std::size_t count = 0;
        if (repair_at(replay, position, count) != ClearRepair::none)
            return position;
    }
    return import_entry_count;
}

bool copy_text(std::span<const std::uint8_t> text, RepairedText& repaired)
{
    repaired.bytes = static_cast<std::uint8_t*>(std::malloc(text.size() + 1));
    if (repaired.bytes == nullptr)
        return false;
    if (!text.empty())
        std::memcpy(repaired.bytes, text.data(), text.size());
    repaired.length = text.size();
    return true;
}

// The repair offered at `position` made on `repaired`, which it replaces;
// false when it was not made.
bool repair_once(RepairedText& repaired, const Replay& replay, std::size_t position, const PlayerSettings& record)
{
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (out == nullptr)
        return false;
    const bool written = write_repaired_text(out, repaired.view(), replay, position, record);
    const bool closed = std::fclose(out) == 0;
    const bool moved = written && closed &&
                       (length != repaired.length || std::memcmp(text, repaired.bytes, length) != 0);
    if (!moved) {
        std::free(text);
        return false;
    }
    std::free(repaired.bytes);
    repaired.bytes = reinterpret_cast<std::uint8_t*>(text);
    repaired.length = length;
    ++repaired.repairs;
    return true;
}

} // namespace

bool repair_every_sure(std::span<const std::uint8_t> text, const PlayerSettings& record, bool with_record,
                       RepairedText& repaired, std::FILE* log, const char* lead)
{
    repaired = RepairedText{};
    if (!copy_text(text, repaired))
        return false;
    Replay replay;
    while (repaired.repairs < most_repairs) {
        replay.before = record;
        if (!replay_settings_bytes(repaired.view(), replay))
            return false;
        const std::size_t position = first_repair(replay);
        if (position == import_entry_count)
            return true;
        if (!repair_once(repaired, replay, position, record))
            return true;
        std::fputs(lead, log);
        print_repair_label(log, replay, position, with_record);
        std::fputc('\n', log);
    }
    return true;
}

void free_repaired_text(RepairedText& repaired)
{
    std::free(repaired.bytes);
    repaired = RepairedText{};
}
