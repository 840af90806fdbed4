#pragma once

// The scan for the next (or previous) difference between two files compared byte for byte at
// the same offsets, the second file moved by a shift: the first file's byte at o is the partner
// of the second's at o + shift. Both files are read a block at a time into two buffers (memory
// stays flat whatever their sizes), each pair of blocks compared by memcmp and only a block that
// differs searched for its first (last) differing byte. A range that is a hole in both files is
// equal without being read. A byte that has no partner (past the end of the shorter file, or
// before the start of the second where the shift moves it later) differs.
//
// Offsets are the first file's: a difference past the first file's end, where only the second
// has a byte, lies at or past the first file's length.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

enum class CompareDirection { Forward, Backward };

// One of the two files: a descriptor the scan reads with pread (and probes with lseek), never
// writes, and the length the caller knows it by.
struct CompareSource {
    int fd = -1;
    std::int64_t length = 0;
    // Whether the file may have holes to skip. A block device has none and refuses SEEK_DATA.
    bool mayHaveHoles = true;
};

struct CompareRequest {
    CompareSource first;
    CompareSource second;
    // The second file's offset of the partner of the first file's byte at o is o + shift.
    std::int64_t shift = 0;
    CompareDirection direction = CompareDirection::Forward;
    // Forward: differences at from or later. Backward: differences before from.
    std::int64_t from = 0;
};

struct CompareResult {
    enum Outcome { Found, NotFound, Cancelled, ReadError };
    // Where the difference lies, when Found.
    enum class Pairing {
        Bytes,        // both files have a byte there, and the two differ
        PastEnd,      // past the end of one of the files: the other alone has a byte there
        BeforeStart,  // the shift puts the second file's partner before its first byte
    };
    Outcome outcome = NotFound;
    std::int64_t offset = -1;  // in the first file's offsets, when Found
    Pairing pairing = Pairing::Bytes;
    int osError = 0;      // errno, when ReadError
    int failedFile = -1;  // 0 the first file, 1 the second, when ReadError
    std::int64_t bytesRead = 0;  // both files' bytes read on the way, for the figures
};

struct CompareControl {
    const std::atomic<bool>* cancel = nullptr;  // looked at before every pair of blocks
    // Called after every pair of blocks read or skipped: offsets examined so far, of total.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    std::size_t blockSize = std::size_t(1) << 20;
};

// A file that shrinks while it is scanned is compared as far as it still goes: its missing
// bytes differ. A failing read ends the scan with its errno.
CompareResult FindDifference(const CompareRequest& request, const CompareControl& control = {});
