/*
 * Keeps three running 32-bit checksums behind the Checksum interface. Each object holds its sum so
 * far in one member, which Update and UpdateZeros advance in data order and Final prints as eight
 * hex digits.
 */
#include "checksum/LibraryCrcs.h"

#include "checksum/CrcEngine.h"
#include "journal/Crc32c.h"

#include <zlib.h>

void ZlibCrc32::Update(const unsigned char* data, std::size_t size)
{
    m_crc = std::uint32_t(crc32_z(m_crc, data, size));
}

void ZlibCrc32::UpdateZeros(std::uint64_t count)
{
    // Both zlib's value and the journal's are the register inverted.
    m_crc = ~std::uint32_t(CrcEngine::ReflectedZeros(32, 0x04C11DB7, ~m_crc, count));
}

std::string ZlibCrc32::Final()
{
    return HexDigits(m_crc, 8);
}

void CastagnoliCrc32::Update(const unsigned char* data, std::size_t size)
{
    m_crc = Crc32c(data, size, m_crc);
}

void CastagnoliCrc32::UpdateZeros(std::uint64_t count)
{
    // The polynomial is passed in normal form although the register is reflected.
    m_crc = ~std::uint32_t(CrcEngine::ReflectedZeros(32, 0x1EDC6F41, ~m_crc, count));
}

std::string CastagnoliCrc32::Final()
{
    return HexDigits(m_crc, 8);
}

void ZlibAdler32::Update(const unsigned char* data, std::size_t size)
{
    m_adler = adler32_z(m_adler, data, size);
}

void ZlibAdler32::UpdateZeros(std::uint64_t count)
{
    // Over n zeros the first sum stays 1 and the second grows by 1 a byte.
    constexpr std::uint64_t kBase = 65521;
    // The second sum sits in the high half: three zeros give 0x00030001, and 65521 zeros wrap it
    // to 0x00000001.
    const unsigned long zeros = (unsigned long)(((count % kBase) << 16) | 1);
    m_adler = adler32_combine64(m_adler, zeros, z_off64_t(count));
}

std::string ZlibAdler32::Final()
{
    return HexDigits(m_adler, 8);
}
