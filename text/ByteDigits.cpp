/*
 * Turns a byte into digits and a file length into a digit count by plain arithmetic;
 * DigitsForRadix gives the room FormatByte needs in out.
 */
#include "text/ByteDigits.h"

#include <cstdint>

int AddressDigits(FileOffset fileLength)
{
    int digits = 8;
    if (fileLength <= 0)
        return digits;
    // A length of exactly 4 GiB ends at offset 0xFFFFFFFF and keeps 8 digits; one byte more makes
    // last 1 and gives 9.
    for (std::uint64_t last = std::uint64_t(fileLength - 1) >> 32; last != 0; last >>= 4)
        ++digits;
    return digits;
}

int DigitsForRadix(int radix)
{
    switch (radix) {
    case 0: return 8;
    case 1:
    case 2: return 3;
    default: return 2;
    }
}

void FormatByte(unsigned value, int radix, char* out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    value &= 0xFF;
    switch (radix) {
    case 0:
        for (int bit = 7; bit >= 0; --bit)
            *out++ = (value >> bit) & 1 ? '1' : '0';
        break;
    case 1:
        // The top digit has only two bits left: 0xFF gives 377.
        out[0] = char('0' + (value >> 6));
        out[1] = char('0' + ((value >> 3) & 7));
        out[2] = char('0' + (value & 7));
        break;
    case 2:
        out[0] = char('0' + value / 100);
        out[1] = char('0' + value % 100 / 10);
        out[2] = char('0' + value % 10);
        break;
    default:
        out[0] = kHex[value >> 4];
        out[1] = kHex[value & 15];
        break;
    }
}
