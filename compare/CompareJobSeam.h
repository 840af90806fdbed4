#pragma once

// What a test may set and see of every compare job without a handle on one: a read size small
// enough to catch a scan while it runs, and how many scans have ended. Only the jobs themselves
// and tests include this; the program never sets it.

#include <cstddef>

namespace CompareJobSeam {

// The size of one read for the jobs started from now on; 0 restores the usual size.
void SetBlockSize(std::size_t bytes);
// How many jobs' scans have ended so far, counted before each job says so to its owner.
int EndedCount();

}  // namespace CompareJobSeam
