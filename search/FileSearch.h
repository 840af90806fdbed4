#pragma once

// The block matcher: finds a pattern in an open file by positioned reads of one block at a time
// (memory stays flat whatever the file's size), forward or backward, with each block overlapping
// the next by the pattern's length less one so that a match may straddle two blocks. When the
// pattern cannot match zeros, the holes of a sparse file are skipped unread.

#include "search/SearchPattern.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

enum class SearchDirection { Forward, Backward };

struct SearchRequest {
    SearchPattern pattern;
    SearchDirection direction = SearchDirection::Forward;
    // Forward: matches starting at from or later. Backward: matches starting before from.
    std::int64_t from = 0;
    // The file's length as the caller knows it; nothing at or past it is read.
    std::int64_t length = 0;
    // Whether the file may have holes to skip. A block device has none, and its lseek takes no
    // SEEK_DATA (the kernel answers EINVAL), so it is not asked.
    bool mayHaveHoles = true;
};

struct SearchResult {
    enum Outcome { Found, NotFound, Cancelled, ReadError };
    Outcome outcome = NotFound;
    std::int64_t offset = -1;  // the match's first byte, when Found
    int osError = 0;           // errno, when ReadError
};

struct SearchControl {
    const std::atomic<bool>* cancel = nullptr;  // looked at before every block
    // Called after every block read or skipped: start positions examined so far, of total.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    std::size_t blockSize = std::size_t(1) << 20;
};

// fd is read with pread and probed with lseek(SEEK_DATA), never written. A file that shrinks
// meanwhile is searched as far as it still goes; a failing read ends the search with its errno.
SearchResult SearchFile(int fd, const SearchRequest& request, const SearchControl& control = {});
