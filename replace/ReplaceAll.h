#pragma once

// Replace every hit of a pattern from an offset to the file's end by bytes of the same length,
// apart from any window: the file is read a block at a time (overlapping the next by the
// pattern's length less one), the hits of each block go to a sink as pieces, and the search
// goes on after each hit, so hits never overlap and bytes just written are never matched.
// Hits close together share one piece (the bytes between them written back as they are), since
// a record of its own would cost more than those bytes.

#include "document/WritePiece.h"
#include "search/SearchPattern.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct ReplaceRequest {
    SearchPattern pattern;
    std::vector<unsigned char> replacement;  // as many bytes as the pattern
    std::int64_t from = 0;                   // hits starting here or later
    std::int64_t length = 0;                 // the file's length; nothing past it is read
    bool mayHaveHoles = true;                // a block device has none
};

struct ReplaceControl {
    const std::atomic<bool>* cancel = nullptr;  // looked at before every block
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    std::size_t blockSize = std::size_t(1) << 20;
};

struct ReplaceResult {
    enum Outcome { Done, Cancelled, ReadError, Stopped };
    Outcome outcome = Done;  // Stopped: the sink refused a block (nothing of it written)
    std::int64_t count = 0;  // hits replaced
    std::int64_t next = 0;   // where a search would go on
    int osError = 0;         // errno, when ReadError
};

// The sink writes one block's pieces, in growing offsets, and says whether it did; it may throw,
// and what it threw ends the replace (the blocks before it stay written).
using ReplaceSink = std::function<bool(std::vector<WritePiece>& pieces, std::int64_t hits)>;

// Hits closer than this share a piece.
inline constexpr std::int64_t kReplaceJoinGap = 128;

ReplaceResult ReplaceAll(int fd, const ReplaceRequest& request, const ReplaceSink& sink,
                         const ReplaceControl& control = {});

// Empty when a replacement of replacementBytes may stand for a pattern of patternBytes; else the
// message that refuses it: Tolvane never changes a file's length.
QString ReplaceLengthMessage(std::size_t patternBytes, std::size_t replacementBytes);
