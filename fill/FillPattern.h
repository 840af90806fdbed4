#pragma once

// A fill's bytes: a pattern repeated from the range's first byte and cut at its end, so that the
// byte at any offset of the range is the pattern's byte at (offset - start) mod its length.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// out[i] = pattern[(phase + i) mod pattern.size()]; pattern is not empty.
void RepeatPattern(std::span<const unsigned char> pattern, std::uint64_t phase, std::span<unsigned char> out);
// The first count bytes of the pattern repeated.
std::vector<unsigned char> RepeatedPattern(std::span<const unsigned char> pattern, std::size_t count);
// Whether every byte of the pattern is zero: such a fill keeps holes and makes them.
bool IsZeroPattern(std::span<const unsigned char> pattern);
