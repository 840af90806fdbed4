#pragma once

// The sum of a range's bytes (8 bits), or of its 16- or 32-bit words in either byte order,
// modulo 2^8, 2^16 or 2^32. A range that ends inside a word counts as though padded with zeros
// to the word's end. Words are counted from the range's first byte.

#include "checksum/Checksum.h"

class WordSum final : public Checksum
{
public:
    // wordSize is 1, 2 or 4.
    WordSum(int wordSize, bool bigEndian) : m_size(wordSize), m_bigEndian(bigEndian) {}
    void Update(const unsigned char* data, std::size_t size) override;
    void UpdateZeros(std::uint64_t count) override { m_phase = int((std::uint64_t(m_phase) + count % 4) % unsigned(m_size)); }
    std::string Final() override;
    bool CombinesZeros() const override { return true; }

private:
    void AddByte(unsigned char b);

    int m_size;
    bool m_bigEndian;
    int m_phase = 0;  // the next byte's place in its word
    // Kept modulo 2^64, which keeps it modulo 2^32 as well.
    std::uint64_t m_total = 0;
};
