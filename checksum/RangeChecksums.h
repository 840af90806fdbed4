#pragma once

// One pass over a range of an open file for any number of checksums: the range is read once,
// a block at a time, and every chosen algorithm consumes the same blocks on a thread of its own,
// so the pass takes about as long as its slowest algorithm alone. A sparse file's holes are never
// read: each goes to the algorithms as a run of zeros, which the CRCs, the sums and Adler-32 take
// from its length alone and the hashes hash. Memory stays flat: a few blocks in flight, whatever
// the range's size.

#include "checksum/ChecksumCatalog.h"
#include "document/FileOffset.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct ChecksumRequest {
    std::vector<ChecksumId> algorithms;
    CrcParameters custom;  // the parametrised CRC's, when it is chosen
    FileOffset start = 0;
    FileOffset length = 0;
    // Whether the file may have holes to skip. A block device has none, and its lseek takes no
    // SEEK_DATA, so it is not asked; nor is its size or time looked at for changes.
    bool mayHaveHoles = true;
};

struct ChecksumValue {
    ChecksumId id;
    std::string name;   // as ChecksumName gives it
    std::string value;  // lower-case hexadecimal
};

struct ChecksumResult {
    enum Outcome {
        Done,
        Cancelled,
        ReadError,    // osError says why
        Changed,      // the file changed (or shrank) during the pass: no value can be trusted
        Unavailable,  // the system's library lacks an algorithm; detail names it
    };
    Outcome outcome = Done;
    int osError = 0;
    std::string detail;
    std::vector<ChecksumValue> values;  // in the request's order, when Done
};

struct ChecksumControl {
    const std::atomic<bool>* cancel = nullptr;
    // The owner's word that the file changed while the pass ran (its watcher saw it).
    const std::atomic<bool>* changed = nullptr;
    // The bytes every algorithm has taken so far, of total; called on the calling thread only.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    std::size_t blockSize = std::size_t(1) << 20;
    int blocksInFlight = 8;
    int readers = 2;  // threads reading blocks side by side
};

// fd is read with pread and probed with lseek and fstat, never written.
ChecksumResult ComputeChecksums(int fd, const ChecksumRequest& request, const ChecksumControl& control = {});
