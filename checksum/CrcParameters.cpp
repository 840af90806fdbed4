/*
 * Turns CRC parameters into one line of text and back, and checks that they fit together. FromText
 * splits the line at spaces, reads each field by its key, using ParseCrcHex for the hexadecimal
 * ones, and accepts the whole only after IsValid. Bad input gives an empty optional, not an
 * exception.
 */
#include "checksum/CrcParameters.h"

#include "checksum/Checksum.h"

namespace {

std::uint64_t Mask(int width)
{
    // Shifting a 64-bit value by 64 is undefined, so the full width is a case of its own.
    return width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
}

}  // namespace

std::string CrcParameters::Text() const
{
    // Rounds up to whole hex digits: width 12 gives 3, width 13 gives 4.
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
    // The width check has to come first, since Mask cannot shift by a negative count.
    const std::uint64_t m = Mask(width);
    return (poly & ~m) == 0 && (init & ~m) == 0 && (xorout & ~m) == 0;
}

std::optional<CrcParameters> CrcParameters::FromText(const std::string& text)
{
    CrcParameters p;
    unsigned seen = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string field = text.substr(at, end - at);
        at = end;
        const std::size_t eq = field.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
        static const char* const kKeys[] = {"width", "poly", "init", "refin", "refout", "xorout"};
        // The key's place in kKeys is its bit in seen, so an unknown key ends at 6 and a repeated
        // one finds its bit set.
        unsigned bit = 0;
        while (bit < 6 && key != kKeys[bit])
            ++bit;
        if (bit == 6 || (seen & (1u << bit)))
            return std::nullopt;
        seen |= 1u << bit;
        if (key == "refin" || key == "refout") {
            if (value != "true" && value != "false")
                return std::nullopt;
            (key == "refin" ? p.refin : p.refout) = value == "true";
        } else if (key == "width") {
            // One or two plain digits keep std::stoi from throwing; a width such as 0 or 99 passes
            // here and is refused by IsValid.
            if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            p.width = std::stoi(value);
        } else {
            const std::optional<std::uint64_t> v = ParseCrcHex(value);
            if (!v)
                return std::nullopt;
            (key == "poly" ? p.poly : key == "init" ? p.init : p.xorout) = *v;
        }
    }
    // 0x3F is all six bits, so no default from the struct can stand in for a missing field. Values
    // are checked only now because width may come after them.
    if (seen != 0x3F || !p.IsValid())
        return std::nullopt;
    return p;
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
    // Sixteen digits fill 64 bits exactly, so the shift below loses nothing.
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
