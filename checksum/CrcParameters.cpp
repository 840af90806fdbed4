#include "checksum/CrcParameters.h"

#include "checksum/Checksum.h"

namespace {

std::uint64_t Mask(int width)
{
    return width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
}

}  // namespace

std::string CrcParameters::Text() const
{
    const int digits = (width + 3) / 4;
    const auto hex = [digits](std::uint64_t v) { return "0x" + HexDigits(v, digits); };
    return "width=" + std::to_string(width) + " poly=" + hex(poly) + " init=" + hex(init)
         + " refin=" + (refin ? "true" : "false") + " refout=" + (refout ? "true" : "false")
         + " xorout=" + hex(xorout);
}

bool CrcParameters::IsValid() const
{
    if (width < 1 || width > 64)
        return false;
    const std::uint64_t m = Mask(width);
    return (poly & ~m) == 0 && (init & ~m) == 0 && (xorout & ~m) == 0;
}

std::optional<std::uint64_t> ParseCrcHex(const std::string& text)
{
    std::size_t at = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    if (at == std::string::npos)
        return std::nullopt;
    std::string_view s(text.data() + at, last - at + 1);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s.remove_prefix(2);
    if (s.empty() || s.size() > 16)
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = (v << 4) | std::uint64_t(d);
    }
    return v;
}
