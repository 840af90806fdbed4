/*
 * Fills a buffer with a repeated pattern by copying ever larger runs, and tests whether a pattern
 * is all zeros.
 */
#include "fill/FillPattern.h"

#include <algorithm>
#include <cstring>

void RepeatPattern(std::span<const unsigned char> pattern, std::uint64_t phase, std::span<unsigned char> out)
{
    const std::size_t m = pattern.size();
    // An empty pattern leaves out untouched, and returning here keeps the modulo below from
    // dividing by zero.
    if (m == 0 || out.empty())
        return;
    if (m == 1) {
        std::memset(out.data(), pattern[0], out.size());
        return;
    }
    // The first copy starts inside the pattern; after it the buffer doubles from its own start,
    // which repeats with the pattern's period.
    const std::size_t first = std::size_t(phase % m);
    const std::size_t head = std::min(out.size(), m - first);
    std::memcpy(out.data(), pattern.data() + first, head);
    std::size_t filled = head;
    if (filled < out.size()) {
        // With pattern ABCDE and phase 3, head copies DE and rest copies ABC, so one whole period,
        // DEABC, stands before the doubling.
        const std::size_t rest = std::min(out.size() - filled, first);
        std::memcpy(out.data() + filled, pattern.data(), rest);
        filled += rest;
    }
    // filled is a whole number of periods here, 5, 10, 20 for five bytes, and n never exceeds it,
    // so memcpy's ranges don't overlap.
    while (filled < out.size()) {
        const std::size_t n = std::min(filled, out.size() - filled);
        std::memcpy(out.data() + filled, out.data(), n);
        filled += n;
    }
}

std::vector<unsigned char> RepeatedPattern(std::span<const unsigned char> pattern, std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    RepeatPattern(pattern, 0, bytes);
    return bytes;
}

bool IsZeroPattern(std::span<const unsigned char> pattern)
{
    // all_of is true for an empty range, hence the separate test.
    return !pattern.empty() && std::all_of(pattern.begin(), pattern.end(), [](unsigned char b) { return b == 0; });
}
