/*
 * Converts between integers and text with fixed rules that do not depend on a locale. The parsers
 * skip leading space, take an optional sign and gather ASCII digits, but part ways on overflow:
 * the int decimal reader saturates, the 32-bit radix scanner wraps around, and the 64-bit parsers
 * report it in their result. The Ddx parsers refuse text left after the number, except blanks and
 * tabs, while the others ignore it. Formatting goes through unsigned magnitudes so that the
 * smallest negative values survive.
 */
#include "platform/Runtime.h"

#include <algorithm>
#include <climits>

namespace Rt {

namespace {

// ASCII white space only; a no-break space, for one, ends the skipping.
bool IsCSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

bool IsBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The value of an ASCII digit or letter in radices up to 36, or -1.
int DigitValue(QChar c)
{
    // Letters give 10 to 35 whatever the radix, so each caller must compare the result with its
    // own radix.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    return -1;
}

qsizetype SkipCSpace(const QString& text, qsizetype i)
{
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    return i;
}

// Decimal digits from `i` with an optional sign before them, saturated to the int range.
// `end` is left at `i` when no digit follows (strtol's "no conversion").
int ReadSaturatedDecimal(const QString& text, qsizetype i, qsizetype& end)
{
    end = i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // One past INT_MAX is enough to know the value saturates either way.
    constexpr std::int64_t kCap = std::int64_t(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    const qsizetype digitsStart = i;
    while (i < text.size()) {
        const int d = DigitValue(text[i]);
        if (d < 0 || d > 9)
            break;
        // Clamping at each step keeps the product far inside 64 bits, while the loop still
        // consumes every digit so that `end` lands after the last one. "99999999999" sticks at
        // 2147483648 and comes out as INT_MAX, or as INT_MIN after a '-'.
        magnitude = std::min(magnitude * 10 + d, kCap);
        ++i;
    }
    if (i == digitsStart)
        return 0;
    end = i;
    if (negative)
        return int(-magnitude);  // -kCap is INT_MIN
    return int(std::min<std::int64_t>(magnitude, INT_MAX));
}

ScanResult ScanInteger(const QString& text, int radix)
{
    qsizetype i = SkipCSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // The prefix is skipped even when no digit follows, so "0x" alone counts as not converted.
    if (radix == 16 && i + 1 < text.size() && text[i] == QLatin1Char('0')
        && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')))
        i += 2;

    std::uint32_t value = 0;  // unsigned, so that the wrap-around is defined
    bool converted = false;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i]);
        if (d < 0 || d >= radix)
            break;
        // Keeps the low 32 bits: hex "1FFFFFFFF" leaves 0xFFFFFFFF, returned as -1.
        value = value * std::uint32_t(radix) + std::uint32_t(d);
        converted = true;
    }
    if (negative)
        value = 0u - value;
    return {converted, converted ? std::int32_t(value) : 0};
}

}  // namespace

QString Itoa(int value, int radix)
{
    Q_ASSERT(radix == 2 || radix == 8 || radix == 10 || radix == 16);
    // Only radix 10 shows a sign; in the others -1 appears as its 32-bit pattern, "ffffffff" in
    // hex. Negating as unsigned gives INT_MIN its magnitude, 2147483648, without signed overflow.
    if (radix == 10 && value < 0)
        return QLatin1Char('-') + QString::number(0u - std::uint32_t(value), 10);
    return QString::number(std::uint32_t(value), radix);
}

// The width is a minimum: longer digits are not cut. A sign must be added afterwards, or the zeros
// would go before it.
QString ZeroFilled(const QString& digits, int width)
{
    return digits.rightJustified(width, QLatin1Char('0'));
}

// Discards `end`, so text without a number gives 0 just as "0" does; "12abc" gives 12.
int Atoi(const QString& text)
{
    qsizetype end = 0;
    return ReadSaturatedDecimal(text, SkipCSpace(text, 0), end);
}

ScanResult ScanHex(const QString& text)
{
    return ScanInteger(text, 16);
}

ScanResult ScanOct(const QString& text)
{
    return ScanInteger(text, 8);
}

std::optional<int> ParseDdxInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlankOrTab(text[i]))
        ++i;
    // Taken before any sign or line break is skipped, since the zero test below depends on this
    // exact character.
    const QChar first = i < text.size() ? text[i] : QChar();

    qsizetype end = i;
    const int value = ReadSaturatedDecimal(text, SkipCSpace(text, i), end);
    // A zero counts only when the text after the blanks starts with '0'. This turns away "" and
    // "abc", but also "-0" and "+0"; "007" passes as 7.
    if (value == 0 && first != QLatin1Char('0'))
        return std::nullopt;
    while (end < text.size() && IsBlankOrTab(text[end]))
        ++end;
    if (end != text.size())
        return std::nullopt;
    // A number out of range arrives here saturated, with nothing to show it: "3000000000" gives
    // INT_MAX.
    return value;
}

WideScanResult ParseDdxInt64(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlankOrTab(text[i]))
        ++i;
    const QChar first = i < text.size() ? text[i] : QChar();
    i = SkipCSpace(text, i);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Two past INT64_MAX: enough to tell INT64_MIN itself from anything beyond it.
    constexpr std::uint64_t kCap = std::uint64_t(INT64_MAX) + 2;
    std::uint64_t magnitude = 0;
    const qsizetype digitsStart = i;
    while (i < text.size()) {
        const int d = DigitValue(text[i]);
        if (d < 0 || d > 9)
            break;
        // The test comes before the multiplication, so the product cannot wrap; once at kCap, the
        // magnitude stays there.
        magnitude = magnitude > (kCap - std::uint64_t(d)) / 10 ? kCap : magnitude * 10 + std::uint64_t(d);
        ++i;
    }
    if (i == digitsStart || (magnitude == 0 && first != QLatin1Char('0')))
        return {false, false, 0};
    while (i < text.size() && IsBlankOrTab(text[i]))
        ++i;
    // Checked before the range, so a huge number with a letter after it is no number rather than
    // an overflow.
    if (i != text.size())
        return {false, false, 0};
    constexpr std::uint64_t kMinMagnitude = std::uint64_t(INT64_MAX) + 1;
    if (negative) {
        // INT64_MIN's own magnitude, 2^63, is not beyond the limit and passes to the unsigned
        // negation below; 2^63 + 1 and more is reported as overflow.
        if (magnitude > kMinMagnitude)
            return {true, true, INT64_MIN};
        return {true, false, std::int64_t(0u - magnitude)};
    }
    if (magnitude > std::uint64_t(INT64_MAX))
        return {true, true, INT64_MAX};
    return {true, false, std::int64_t(magnitude)};
}

WideScanResult ScanHex64(const QString& text)
{
    qsizetype i = SkipCSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i + 1 < text.size() && text[i] == QLatin1Char('0')
        && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')))
        i += 2;
    std::uint64_t value = 0;
    bool converted = false;
    int significant = 0;  // digits from the first that is not a leading zero
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i]);
        if (d < 0 || d >= 16)
            break;
        converted = true;
        // Overflow is judged by counting digits, because the shift below silently drops high bits.
        // Leading zeros are free: twenty digits ending in 1 and otherwise zero still give 1.
        if (significant > 0 || d != 0)
            ++significant;
        value = (value << 4) | std::uint64_t(d);
    }
    if (!converted)
        return {false, false, 0};
    // Sixteen significant digits fill the 64 bits exactly, so "FFFFFFFFFFFFFFFF" is accepted and
    // becomes -1; a seventeenth is an overflow, returned with value 0.
    if (significant > 16)
        return {true, true, 0};
    if (negative)
        value = 0u - value;
    return {true, false, std::int64_t(value)};
}

// The width is a minimum: 0xAB at width 4 gives "00AB".
QString FormatUpperHex(std::uint32_t value, int width)
{
    return ZeroFilled(QString::number(value, 16).toUpper(), width);
}

QString FormatDecimal(std::int64_t value, int width)
{
    if (value < 0) {
        const QString digits = QString::number(0ull - std::uint64_t(value));
        // The sign takes one place of the width, and the zeros go after it: -5 at width 4 gives
        // "-005".
        return QLatin1Char('-') + ZeroFilled(digits, width - 1);
    }
    return ZeroFilled(QString::number(value), width);
}

}  // namespace Rt
