// SPDX-License-Identifier: Apache-2.0
#include "write_log.h"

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
    std::size_t at = log.sector_size;
    for (std::uint64_t index = 0; index < count; ++index) {
        if (at + log.sector_size > bytes.size()) {
            error = "entry " + std::to_string(index) + " lies past the log's end";
            return false;
        }
        LogEntry entry{load_le64(bytes, at), load_le64(bytes, at + 8), load_le64(bytes, at + 16), 0};
        const std::uint64_t data_length = load_le64(bytes, at + 24);
        at += log.sector_size;
        entry.data = at;
        // A write carries its sectors; a mark its text; flushes and discards nothing.
        std::uint64_t carried = 0;
        if (entry.flags & log_mark)
            carried = (data_length + log.sector_size - 1) / log.sector_size * log.sector_size;
        else if ((entry.flags & (log_flush | log_discard)) == 0)
            carried = entry.sectors * log.sector_size;
        if (carried > bytes.size() - at) {
            error = "entry " + std::to_string(index) + " holds more data than the log";
            return false;
        }
        at += carried;
        log.entries.push_back(entry);
    }
    return true;
}
