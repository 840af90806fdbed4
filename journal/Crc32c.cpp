#include "journal/Crc32c.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78;  // reflected

// Eight tables, so that the loop takes eight bytes a step: opening a full journal checks about
// a megabyte, and a table step per byte alone would cost most of the time the open may take.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeTables()
{
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
        for (std::size_t s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
    return t;
}

constexpr auto kTables = MakeTables();

// The eight-byte step reads words as little-endian, as every machine Tolvane is built for has them.
static_assert(std::endian::native == std::endian::little);

#if defined(__x86_64__)
// A 1 MiB paste writes a record of 2 MiB, checked before it is written: eight bytes a table step
// cost a millisecond of it, the instruction a fifth of that. Built for SSE 4.2 alone, so that the
// rest of the program runs on any x86-64, and called only where the processor says it has it.
__attribute__((target("sse4.2"))) std::uint32_t Crc32cSse42(const void* data, std::size_t size, std::uint32_t crc)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t c = ~crc;
    while (size >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        c = _mm_crc32_u64(c, word);
        p += 8;
        size -= 8;
    }
    auto c32 = static_cast<std::uint32_t>(c);
    while (size--)
        c32 = _mm_crc32_u8(c32, *p++);
    return ~c32;
}

bool HasSse42()
{
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif

}  // namespace

bool Crc32cInHardware()
{
#if defined(__x86_64__)
    return HasSse42();
#else
    return false;
#endif
}

std::uint32_t Crc32c(const void* data, std::size_t size, std::uint32_t crc)
{
#if defined(__x86_64__)
    if (HasSse42())
        return Crc32cSse42(data, size, crc);
#endif
    return Crc32cPortable(data, size, crc);
}

std::uint32_t Crc32cPortable(const void* data, std::size_t size, std::uint32_t crc)
{
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    while (size >= 8) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        low ^= crc;
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF]
              ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF]
              ^ kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
        p += 8;
        size -= 8;
    }
    while (size--)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFF];
    return ~crc;
}
