// SPDX-License-Identifier: Apache-2.0
// The write log QEMU's blklogwrites block driver keeps of a disk, in the
// format of Linux's dm-log-writes: a super block in sector 0, then one
// entry per request in the order the requests reached the driver, each a
// header sector followed by the data it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr std::uint64_t write_log_magic = 0x6a736677736872;
constexpr std::uint64_t write_log_version = 1;

// Entry flags, as dm-log-writes defines them.
constexpr std::uint64_t log_flush = 1;
constexpr std::uint64_t log_fua = 2;
constexpr std::uint64_t log_discard = 4;
constexpr std::uint64_t log_mark = 8;

struct LogEntry {
    std::uint64_t sector;  // first sector written, in the log's sector size
    std::uint64_t sectors; // sectors written (or discarded)
    std::uint64_t flags;
    std::size_t data;      // byte offset of the written data in the log
};

struct WriteLog {
    std::uint32_t sector_size = 0;
    std::vector<LogEntry> entries;
};

bool is_write(const LogEntry& entry);
bool is_flush(const LogEntry& entry);

// Reads LOG's entries; on a malformed log returns false and says why.
bool read_write_log(std::span<const std::uint8_t> bytes, WriteLog& log, std::string& error);
