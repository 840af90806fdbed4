#pragma once

// Saving a range of the open file as a new file, apart from any window. The bytes go to a
// temporary file in the target's folder, a block at a time (memory stays flat whatever the
// range's size), with the holes of a sparse source kept as holes; the temporary is synced and
// then renamed into place, so that the target's name only ever names a whole file. A cancelled
// or failed save removes the temporary and leaves the folder as it was.

#include "platform/File.h"

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

struct RangeSaveRequest {
    // The bytes [start, start + length) of the source.
    std::int64_t start = 0;
    std::int64_t length = 0;
    // The new file's path, bytes as the system takes them.
    QByteArray target;
    // Whether the user agreed to replace a file the target already names. Without it an
    // existing target is never replaced, not even one that appears while the bytes are copied.
    bool replace = false;
    // The source's path: named in the source's errors, and refused as the target.
    QByteArray sourcePath;
};

struct RangeSaveControl {
    const std::atomic<bool>* cancel = nullptr;  // looked at before every block
    // Called after every block copied or hole passed: bytes of the range done, of total.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    std::size_t blockSize = std::size_t(1) << 20;
    // Whether the kernel may copy the blocks itself (copy_file_range); without it, or where it
    // cannot, they go through a buffer of ours.
    bool copyInKernel = true;
};

enum class RangeSaveOutcome { Saved, Cancelled };

// Saves the range of fd (read with pread and probed with lseek, never written) as the request
// says. Every failure is raised as a CFileException naming the file it concerns: the target
// (no such folder, access denied, disk full, the target exists, the target is the open file
// itself) or the source (a failing read, a file that no longer holds the range).
RangeSaveOutcome SaveRange(int fd, const RangeSaveRequest& request, const RangeSaveControl& control = {});
