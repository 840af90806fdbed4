#pragma once

// A fill too large to undo: the pattern written over the whole range a bulk write was granted,
// a block at a time, with cancel and progress, on whatever thread calls it. A pattern of zeros
// keeps the range's holes (and frees its blocks where the file system can).

#include "document/BulkWrite.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

struct FillControl {
    const std::atomic<bool>* cancel = nullptr;  // looked at before every block
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // About 4 MiB, a whole number of patterns, so that every block holds the same bytes.
    std::size_t blockSize = std::size_t(4) << 20;
};

struct FillResult {
    enum Outcome { Done, Cancelled, Failed };
    Outcome outcome = Done;
    std::int64_t written = 0;  // bytes from the range's start that hold the pattern, durably
    int cause = 0;             // CFileException's cause and errno, when Failed
    int osError = 0;
};

FillResult FillRange(CBulkWrite& write, std::span<const unsigned char> pattern, const FillControl& control = {});
