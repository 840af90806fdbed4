/*
 * Adds up words across calls of any size: AddByte completes the word an earlier call left open and
 * begins the one a tail leaves, so block boundaries do not change the sum.
 */
#include "checksum/WordSum.h"

#include <cstring>

void WordSum::AddByte(unsigned char b)
{
    // In big-endian words of 4 bytes, the byte at phase 1 gets lane 2 and is shifted by 16.
    const int lane = m_bigEndian ? m_size - 1 - m_phase : m_phase;
    m_total += std::uint64_t(b) << (8 * lane);
    m_phase = m_phase + 1 == m_size ? 0 : m_phase + 1;
}

void WordSum::Update(const unsigned char* data, std::size_t size)
{
    while (size > 0 && m_phase != 0) {
        AddByte(*data++);
        --size;
    }
    // Whole words, in a loop the compiler can widen.
    std::uint64_t total = 0;
    if (m_size == 1) {
        for (std::size_t i = 0; i < size; ++i)
            total += data[i];
        m_total += total;
        return;
    }
    const std::size_t words = size / std::size_t(m_size);
    if (m_size == 2) {
        for (std::size_t i = 0; i < words; ++i) {
            std::uint16_t w;
            // Copied rather than cast: after the leading bytes, data may have any alignment.
            std::memcpy(&w, data + 2 * i, 2);
            total += m_bigEndian ? __builtin_bswap16(w) : w;
        }
    } else {
        for (std::size_t i = 0; i < words; ++i) {
            std::uint32_t w;
            std::memcpy(&w, data + 4 * i, 4);
            total += m_bigEndian ? __builtin_bswap32(w) : w;
        }
    }
    m_total += total;
    for (std::size_t i = words * std::size_t(m_size); i < size; ++i)
        AddByte(data[i]);
}

std::string WordSum::Final()
{
    // A size of 2 gives (1 << 16) - 1 = 0xFFFF, printed as four digits.
    const std::uint64_t mask = m_size == 4 ? 0xFFFFFFFF : (std::uint64_t(1) << (8 * m_size)) - 1;
    return HexDigits(m_total & mask, 2 * m_size);
}
