#pragma once

// What a test may set and see of every checksum job without a handle on one: a block size small
// enough to catch a pass while it runs, and how many passes have ended. Only the jobs themselves
// and tests include this; the program never sets it.

#include <cstddef>

namespace ChecksumJobSeam {

// The size of one read for the jobs started from now on; 0 restores the usual size.
void SetBlockSize(std::size_t bytes);
// How many jobs' passes have ended so far, counted before each job says so to its owner.
int EndedCount();

}  // namespace ChecksumJobSeam
