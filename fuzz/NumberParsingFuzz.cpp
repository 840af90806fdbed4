// The dialogs' number reading in all four radices and the go-to command's arithmetic on the
// address it reads. Every result is checked against a plain re-statement of the rules written
// for this target, and the go-to step must always leave the caret on the address or, past the
// end, on the file's last byte.
//
// Input: byte 0 picks the radix, bytes 1-8 give the file length and the page size for the jump,
// the rest is the text of the edit box (UTF-8, so any character can reach the parser).

#include "FuzzCheck.h"

#include "dialogs/NumberParsing.h"
#include "res/Resource.h"

#include "platform/Resources.h"
#include "view/PageLayout.h"

#include <QString>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The text as the C runtime's "C" locale sees it: anything outside ASCII, and NUL, is a
// character that is neither a digit nor white space, like '?'.
std::string AsCText(const QString& text)
{
    std::string s;
    s.reserve(size_t(text.size()));
    for (QChar c : text)
        s.push_back(c.unicode() == 0 || c.unicode() > 0x7F ? '?' : char(c.unicode()));
    return s;
}

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// sscanf "%x" / "%o" with 32-bit wrap-around.
std::optional<std::int32_t> ReferenceScan(const std::string& s, int base)
{
    size_t i = 0;
    while (i < s.size() && IsCSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (base == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
        i += 2;
    std::uint32_t value = 0;
    bool any = false;
    while (i < s.size() && DigitValue(s[i]) < base) {
        value = value * std::uint32_t(base) + std::uint32_t(DigitValue(s[i]));
        any = true;
        ++i;
    }
    if (!any)
        return std::nullopt;
    if (negative)
        value = 0u - value;
    return std::int32_t(value);
}

// The framework's integer exchange, on top of the C library's strtol.
std::optional<int> ReferenceDdx(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    const char* start = s.c_str() + i;
    char* end = nullptr;
    const long v = std::strtol(start, &end, 10);
    if (end == start)
        return std::nullopt;
    for (const char* p = end; *p; ++p) {
        if (*p != ' ' && *p != '\t')
            return std::nullopt;
    }
    if (v == 0 && *start != '0')
        return std::nullopt;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

std::optional<int> ReferenceBinary(const QString& text)
{
    std::uint32_t value = 0;
    bool tooLarge = false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[text.size() - 1 - k];
        if (c == QLatin1Char('1')) {
            if (k >= 32)
                tooLarge = true;
            else
                value |= 1u << k;
        } else if (c != QLatin1Char('0')) {
            return std::nullopt;
        }
    }
    return tooLarge ? INT_MAX : std::int32_t(value);
}

// The large file's address: strtoll and strtoull, which report a number they cannot hold as a
// range error; the hexadecimal one also when it has more than 16 significant digits. A "0x"
// without a digit after it reads nothing, as "%x" does here.
struct WideReference {
    bool converted = false;
    bool overflow = false;
    std::int64_t value = 0;
};

WideReference ReferenceLarge(const std::string& s, int numberBase)
{
    WideReference r;
    if (numberBase == 0) {
        // The framework's syntax, as ReferenceDdx has it, read into 64 bits.
        size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        const char* start = s.c_str() + i;
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(start, &end, 10);
        const bool range = errno == ERANGE;
        if (end == start)
            return r;
        for (const char* p = end; *p; ++p) {
            if (*p != ' ' && *p != '\t')
                return r;
        }
        if (v == 0 && *start != '0')
            return r;
        return {true, range, v};
    }
    size_t i = 0;
    while (i < s.size() && IsCSpace(s[i]))
        ++i;
    size_t digits = i;
    if (digits < s.size() && (s[digits] == '+' || s[digits] == '-'))
        ++digits;
    if (digits + 1 < s.size() && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X')) {
        digits += 2;
        if (digits >= s.size() || DigitValue(s[digits]) >= 16)
            return r;
    }
    if (digits >= s.size() || DigitValue(s[digits]) >= 16)
        return r;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str() + i, nullptr, 16);
    return {true, errno == ERANGE, std::int64_t(v)};
}

void CheckLarge(const QString& text, const std::string& ctext, int numberBase)
{
    const WideTextParse p = ParseLargeAddressText(text, numberBase);
    const WideReference r = ReferenceLarge(ctext, numberBase == 0 ? 0 : 1);
    CHECK(p.value.has_value() == p.message.isEmpty());
    if (!r.converted || r.overflow) {
        CHECK(!p.value);
        if (r.overflow)
            CHECK(p.message == QStringLiteral("Please enter an integer between 0 and 9223372036854775807."));
        return;
    }
    CHECK(p.value == r.value);
}

void CheckParse(const TextParse& p, const std::optional<int>& expected)
{
    CHECK(p.value.has_value() == p.message.isEmpty());
    CHECK(p.value == expected);
}

void CheckRange(int value, int min, int max)
{
    const std::optional<QString> m = RangeMessage(value, min, max);
    CHECK(m.has_value() == (value < min || value > max));
    if (m) {
        CHECK(*m == QStringLiteral("Please enter an integer between %1 and %2.")
                        .arg(QString::number(min), QString::number(max)));
    }
}

// The go-to step: the page starts at the address, or near the end of the file shows the last
// page; the caret is on the address, or on the last byte when the address lies past the end.
void CheckGoto(std::int64_t address, FileOffset fileLength, int pageBytes)
{
    if (address < 0)
        return;  // refused by the range check, the view is not touched
    FileOffset top = address;
    int caret = 0;
    const bool pastEnd = address >= fileLength;
    if (fileLength - address < pageBytes) {
        top = std::max<FileOffset>(0, fileLength - pageBytes);
        caret = int(std::min<FileOffset>(address - top, pageBytes));
    }
    ClampPosition(top, caret, fileLength, pageBytes);
    CHECK(top >= 0 && top <= std::max<FileOffset>(0, fileLength - pageBytes));
    CHECK(caret >= 0 && caret <= std::max<FileOffset>(0, std::min<FileOffset>(fileLength, pageBytes) - 1));
    if (fileLength > 0) {
        const std::int64_t at = std::int64_t(top) + caret;
        CHECK(at == (pastEnd ? fileLength - 1 : address));
    }
}

}  // namespace

// The messages come from the program's string table.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    AfxSetResources(&TolvaneResources());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const int radix = data[0] & 3;
    std::uint32_t lengthBits;
    std::memcpy(&lengthBits, data + 1, 4);
    const FileOffset fileLength = FileOffset(lengthBits & 0x7FFFFFFF);
    const int pageBytes = 4 + int(data[5] | (data[6] << 8)) % 65536;
    const int numberBase = data[7] % 3;  // 2: a value neither button gives, read as HEX
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 9), qsizetype(size - 9));
    const std::string ctext = AsCText(text);

    switch (radix) {
    case 0: CheckParse(ParseByteText(text, 0), ReferenceBinary(text)); break;
    case 1: CheckParse(ParseByteText(text, 1), ReferenceScan(ctext, 8)); break;
    case 2: CheckParse(ParseByteText(text, 2), ReferenceDdx(ctext)); break;
    default: CheckParse(ParseByteText(text, 3), ReferenceScan(ctext, 16)); break;
    }
    if (const std::optional<int> v = ParseByteText(text, radix).value)
        CheckRange(*v, 0, 255);

    const TextParse address = ParseAddressText(text, numberBase);
    CheckParse(address, numberBase == 0 ? ReferenceDdx(ctext) : ReferenceScan(ctext, 16));
    if (address.value) {
        CheckRange(*address.value, 0, INT_MAX);
        CheckGoto(*address.value, fileLength, pageBytes);
    }
    CheckLarge(text, ctext, numberBase);
    if (const std::optional<std::int64_t> large = ParseLargeAddressText(text, numberBase).value) {
        // A file beyond 2^31 bytes: its length from the same bits, moved up past 32 bits.
        CheckGoto(*large, fileLength + (FileOffset(lengthBits) << 31), pageBytes);
    }
    return 0;
}
