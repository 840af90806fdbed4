#pragma once

// One checksum or hash being computed: bytes go in block by block, in order, and the value comes
// out once, as lower-case hexadecimal in the form the command-line tools print it. Runs of zeros
// (a sparse file's holes) have a call of their own, so that the algorithms that can take a run of
// zeros from its length alone never see the bytes.

#include <cstddef>
#include <cstdint>
#include <string>

class Checksum
{
public:
    virtual ~Checksum() = default;

    virtual void Update(const unsigned char* data, std::size_t size) = 0;
    // count zero bytes, as though Update had been given them.
    virtual void UpdateZeros(std::uint64_t count);
    // The value of everything given so far. Called once, at the end.
    virtual std::string Final() = 0;
    // True when UpdateZeros costs the same for any count (a CRC's zero operator, a sum), false
    // when the zeros must really be hashed: a caller then feeds them itself, a block at a time,
    // so that it can show progress and stop.
    virtual bool CombinesZeros() const { return false; }
};

// A block of zeros that every caller feeding zeros by Update may share.
const unsigned char* ZeroBlock();
inline constexpr std::size_t kZeroBlockSize = std::size_t(1) << 16;

// value as exactly digits lower-case hexadecimal digits, the highest first.
std::string HexDigits(std::uint64_t value, int digits);
// bytes as lower-case hexadecimal, two digits a byte, in order.
std::string HexBytes(const unsigned char* bytes, std::size_t size);
