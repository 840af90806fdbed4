#pragma once

// The one table-driven CRC engine: any CRC of the catalogue's model, eight bytes a step through
// eight tables, and a run of zeros taken from its length alone (the register multiplied by
// x^(8n) modulo the polynomial, in O(log n) steps), so a hole of a terabyte costs microseconds.
// It backs the parametrised CRC and the fixed CRCs that no library on the machine offers; its
// zero operator serves the library CRCs too.

#include "checksum/CrcParameters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class CrcEngine
{
public:
    explicit CrcEngine(const CrcParameters& p);

    // The register as the engine keeps it: reflected for a reflected CRC, shifted up to the top
    // of 64 bits for the others.
    std::uint64_t Start() const { return m_start; }
    std::uint64_t Update(std::uint64_t reg, const unsigned char* data, std::size_t size) const;
    std::uint64_t Zeros(std::uint64_t reg, std::uint64_t count) const;
    std::uint64_t Final(std::uint64_t reg) const;
    // The final value as the catalogue prints it: (width + 3) / 4 digits.
    int Digits() const { return (m_p.width + 3) / 4; }

    // The register of a reflected CRC of this polynomial after count zeros; for the library
    // CRCs, whose registers are kept in that form.
    static std::uint64_t ReflectedZeros(int width, std::uint64_t poly, std::uint64_t reg, std::uint64_t count);

private:
    CrcParameters m_p;
    std::uint64_t m_start;
    // Eight tables of 256: 16 KiB, so each engine has its own on the heap.
    std::unique_ptr<std::array<std::array<std::uint64_t, 256>, 8>> m_tables;
};
