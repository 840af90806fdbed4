/*
 * Feeds long zero runs through Update in shared blocks, and renders numbers and byte strings as
 * lower-case hexadecimal text.
 */
#include "checksum/Checksum.h"

#include <algorithm>

namespace {

alignas(64) const unsigned char kZeros[kZeroBlockSize] = {};

}  // namespace

const unsigned char* ZeroBlock()
{
    return kZeros;
}

void Checksum::UpdateZeros(std::uint64_t count)
{
    while (count > 0) {
        // The minimum is taken in 64 bits, so a huge count is not cut short before the comparison;
        // 65537 zeros go as 65536 and then 1.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(count, kZeroBlockSize));
        Update(kZeros, n);
        count -= n;
    }
}

std::string HexDigits(std::uint64_t value, int digits)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(std::size_t(digits), '0');
    for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4)
        s[std::size_t(i)] = kHex[value & 0xF];
    return s;
}

std::string HexBytes(const unsigned char* bytes, std::size_t size)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        s.push_back(kHex[bytes[i] >> 4]);
        s.push_back(kHex[bytes[i] & 0xF]);
    }
    return s;
}
