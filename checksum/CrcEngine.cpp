/*
 * Computes CRCs of 1 to 64 bits. The constructor builds eight lookup tables and the starting
 * register; the caller then carries the register from one Update or Zeros call to the next, in
 * data order, and hands it to Final. The methods change nothing in the engine, so one engine can
 * serve several running registers. Zeros does without the tables and multiplies in PolyRing, which
 * wants the register in normal form in the low bits, so either layout is converted before and
 * after.
 */
#include "checksum/CrcEngine.h"

#include <bit>
#include <cstring>

namespace {

// Load64 must put the first byte in memory lowest, as the reflected loop in Update expects.
static_assert(std::endian::native == std::endian::little);

std::uint64_t Mask(int width)
{
    return width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
}

std::uint64_t Reflect(std::uint64_t v, int width)
{
    // Three steps reverse the bits inside each byte, the swap reverses the bytes, and the shift
    // brings the result down to the low width bits. With width 16, 1 becomes 0x80, then 0x80 in
    // the top byte, then 0x8000. Width must be at least 1.
    v = ((v >> 1) & 0x5555555555555555) | ((v & 0x5555555555555555) << 1);
    v = ((v >> 2) & 0x3333333333333333) | ((v & 0x3333333333333333) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0F) | ((v & 0x0F0F0F0F0F0F0F0F) << 4);
    return __builtin_bswap64(v) >> (64 - width);
}

// Polynomials over GF(2) of degree below width, modulo x^width + poly: the register of a CRC
// in its normal form is one, and a zero byte multiplies it by x^8.
class PolyRing
{
public:
    PolyRing(int width, std::uint64_t poly) : m_w(width), m_poly(poly), m_mask(Mask(width)) {}

    std::uint64_t TimesX(std::uint64_t a) const
    {
        const bool top = (a >> (m_w - 1)) & 1;
        a = (a << 1) & m_mask;
        return top ? a ^ m_poly : a;
    }
    std::uint64_t Times(std::uint64_t a, std::uint64_t b) const
    {
        // Horner's scheme from b's highest bit: for b = 5, r goes a, a*x, a*x^2 + a, reduced at
        // each step.
        std::uint64_t r = 0;
        for (int i = m_w - 1; i >= 0; --i) {
            r = TimesX(r);
            if ((b >> i) & 1)
                r ^= a;
        }
        return r;
    }
    // x^(8 * bytes) modulo the polynomial, by squaring.
    std::uint64_t ShiftOf(std::uint64_t bytes) const
    {
        std::uint64_t base = 1;
        for (int i = 0; i < 8; ++i)
            base = TimesX(base);
        std::uint64_t r = 1;
        // base starts as x^8 and is squared for each bit of bytes: for 5, binary 101, r takes in
        // x^8 and x^32, giving x^40.
        for (; bytes != 0; bytes >>= 1) {
            if (bytes & 1)
                r = Times(r, base);
            base = Times(base, base);
        }
        return r;
    }

private:
    int m_w;
    std::uint64_t m_poly;
    std::uint64_t m_mask;
};

std::uint64_t Load64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

}  // namespace

CrcEngine::CrcEngine(const CrcParameters& p)
    : m_p(p), m_tables(std::make_unique<std::array<std::array<std::uint64_t, 256>, 8>>())
{
    auto& t = *m_tables;
    const int w = p.width;
    if (p.refin) {
        const std::uint64_t poly = Reflect(p.poly, w);
        for (std::uint64_t i = 0; i < 256; ++i) {
            std::uint64_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
            t[0][i] = c;
        }
        // t[s][i] is what byte i leaves in the register after s further zero bytes, so each row
        // follows from the one before.
        for (std::size_t s = 1; s < 8; ++s)
            for (std::size_t i = 0; i < 256; ++i)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
        m_start = Reflect(p.init, w);
    } else {
        // Shifted to the top of 64 bits, a register of any width takes whole bytes as CRC-64 does.
        const std::uint64_t poly = p.poly << (64 - w);
        const std::uint64_t top = std::uint64_t(1) << 63;
        for (std::uint64_t i = 0; i < 256; ++i) {
            std::uint64_t c = i << 56;
            for (int k = 0; k < 8; ++k)
                c = (c & top) ? (c << 1) ^ poly : c << 1;
            t[0][i] = c;
        }
        for (std::size_t s = 1; s < 8; ++s)
            for (std::size_t i = 0; i < 256; ++i)
                t[s][i] = (t[s - 1][i] << 8) ^ t[0][t[s - 1][i] >> 56];
        m_start = p.init << (64 - w);
    }
}

std::uint64_t CrcEngine::Update(std::uint64_t reg, const unsigned char* data, std::size_t size) const
{
    const auto& t = *m_tables;
    if (m_p.refin) {
        for (; size >= 8; size -= 8, data += 8) {
            // The first of the eight bytes has seven after it and so goes through t[7], the last
            // through t[0].
            const std::uint64_t x = reg ^ Load64(data);
            reg = t[7][x & 0xFF] ^ t[6][(x >> 8) & 0xFF] ^ t[5][(x >> 16) & 0xFF] ^ t[4][(x >> 24) & 0xFF]
                ^ t[3][(x >> 32) & 0xFF] ^ t[2][(x >> 40) & 0xFF] ^ t[1][(x >> 48) & 0xFF] ^ t[0][x >> 56];
        }
        for (; size > 0; --size)
            reg = (reg >> 8) ^ t[0][(reg ^ *data++) & 0xFF];
    } else {
        for (; size >= 8; size -= 8, data += 8) {
            // The swap puts the first byte on top, where this layout takes its next byte.
            const std::uint64_t x = reg ^ __builtin_bswap64(Load64(data));
            reg = t[7][x >> 56] ^ t[6][(x >> 48) & 0xFF] ^ t[5][(x >> 40) & 0xFF] ^ t[4][(x >> 32) & 0xFF]
                ^ t[3][(x >> 24) & 0xFF] ^ t[2][(x >> 16) & 0xFF] ^ t[1][(x >> 8) & 0xFF] ^ t[0][x & 0xFF];
        }
        for (; size > 0; --size)
            reg = (reg << 8) ^ t[0][(reg >> 56) ^ *data++];
    }
    return reg;
}

std::uint64_t CrcEngine::Zeros(std::uint64_t reg, std::uint64_t count) const
{
    if (count == 0)
        return reg;
    if (m_p.refin)
        return ReflectedZeros(m_p.width, m_p.poly, reg, count);
    const int w = m_p.width;
    const PolyRing ring(w, m_p.poly);
    return ring.Times(reg >> (64 - w), ring.ShiftOf(count)) << (64 - w);
}

std::uint64_t CrcEngine::Final(std::uint64_t reg) const
{
    const int w = m_p.width;
    // The register's layout depends on refin and the output's on refout, so going through the
    // normal form lets the two differ.
    const std::uint64_t normal = m_p.refin ? Reflect(reg, w) : reg >> (64 - w);
    return (m_p.refout ? Reflect(normal, w) : normal) ^ m_p.xorout;
}

std::uint64_t CrcEngine::ReflectedZeros(int width, std::uint64_t poly, std::uint64_t reg, std::uint64_t count)
{
    if (count == 0)
        return reg;
    const PolyRing ring(width, poly);
    return Reflect(ring.Times(Reflect(reg, width), ring.ShiftOf(count)), width);
}
