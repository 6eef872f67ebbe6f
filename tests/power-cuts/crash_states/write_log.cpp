// SPDX-License-Identifier: Apache-2.0
#include "write_log.h"

#include <cstdint>

#include "settings/byte_order.h"

namespace {

// The log's fields, little-endian as the record's, through the record's
// own byte-order helpers; each reads exactly its own bytes.
std::uint32_t load_le32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return ::load_le32(bytes.subspan(at).first<4>());
}

std::uint64_t load_le64(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint64_t{load_le32(bytes, at + 4)} << 32 | load_le32(bytes, at);
}

// Sectors of data that follow an entry's header: a write carries its
// sectors, a mark its text rounded up to whole sectors, flushes and
// discards nothing. Computed without a product, which a hostile count
// would wrap.
std::uint64_t carried_sectors(const LogEntry& entry, std::uint64_t data_length, std::uint32_t sector_size)
{
    if (entry.flags & log_mark)
        return data_length / sector_size + (data_length % sector_size != 0 ? 1 : 0);
    if ((entry.flags & (log_flush | log_discard)) == 0)
        return entry.sectors;
    return 0;
}

// Whether the sectors a write or discard names, as byte offsets, fit in 64
// bits: the replay multiplies them by the sector size to lay them over a
// disk image. Flushes and marks name no sectors.
bool within_any_disk(const LogEntry& entry, std::uint32_t sector_size)
{
    if (entry.flags & (log_flush | log_mark))
        return true;
    const std::uint64_t sector_ends = UINT64_MAX / sector_size;
    return entry.sector <= sector_ends && entry.sectors <= sector_ends - entry.sector;
}

} // namespace

bool is_write(const LogEntry& entry)
{
    return (entry.flags & (log_flush | log_discard | log_mark)) == 0 && entry.sectors > 0;
}

bool is_flush(const LogEntry& entry)
{
    return (entry.flags & log_flush) != 0;
}

bool read_write_log(std::span<const std::uint8_t> bytes, WriteLog& log, std::string& error)
{
    log = WriteLog{};
    if (bytes.size() < 28 || load_le64(bytes, 0) != write_log_magic) {
        error = "not a write log (no dm-log-writes super block)";
        return false;
    }
    if (load_le64(bytes, 8) != write_log_version) {
        error = "write log version " + std::to_string(load_le64(bytes, 8)) + ", expected 1";
        return false;
    }
    const std::uint64_t count = load_le64(bytes, 16);
    log.sector_size = load_le32(bytes, 24);
    if (log.sector_size < 512 || (log.sector_size & (log.sector_size - 1)) != 0) {
        error = "sector size " + std::to_string(log.sector_size);
        return false;
    }
    // Every size is compared with what is left after `at`, never added to it.
    std::size_t at = log.sector_size;
    for (std::uint64_t index = 0; index < count; ++index) {
        if (at > bytes.size() || bytes.size() - at < log.sector_size) {
            error = "entry " + std::to_string(index) + " lies past the log's end";
            return false;
        }
        LogEntry entry{load_le64(bytes, at), load_le64(bytes, at + 8), load_le64(bytes, at + 16), 0};
        const std::uint64_t data_length = load_le64(bytes, at + 24);
        at += log.sector_size;
        entry.data = at;
        const std::uint64_t carried = carried_sectors(entry, data_length, log.sector_size);
        if (carried > (bytes.size() - at) / log.sector_size) {
            error = "entry " + std::to_string(index) + " holds more data than the log";
            return false;
        }
        if (!within_any_disk(entry, log.sector_size)) {
            error = "entry " + std::to_string(index) + " lies past the end of any disk";
            return false;
        }
        at += static_cast<std::size_t>(carried) * log.sector_size;
        log.entries.push_back(entry);
    }
    return true;
}
