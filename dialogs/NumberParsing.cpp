#include "dialogs/NumberParsing.h"

#include "res/Resource.h"

#include "platform/Resources.h"
#include "platform/Runtime.h"

#include <climits>
#include <cstdint>

namespace {

QString FrameworkIntegerMessage()
{
    return AfxLoadString(AFX_IDP_PARSE_INT);
}

QString EnterIntegerMessage()
{
    return AfxLoadString(IDS_ENTER_INTEGER);
}

TextParse FromDecimal(const QString& text)
{
    if (const std::optional<int> value = Rt::ParseDdxInt(text))
        return {value, {}};
    return {std::nullopt, FrameworkIntegerMessage()};
}

TextParse FromScan(Rt::ScanResult scan)
{
    if (scan.converted)
        return {scan.value, {}};
    return {std::nullopt, EnterIntegerMessage()};
}

// Binary digits read from the right, the last character being bit 0. The edit box holds at most
// eight characters; a longer text (set by a program rather than typed) with a one beyond bit 31
// cannot be represented in an int, so it reads as INT_MAX and fails the range check rather than
// shifting past the width of the type.
TextParse FromBinary(const QString& text)
{
    std::uint32_t value = 0;
    bool tooLarge = false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[text.size() - 1 - k];
        if (c == QLatin1Char('1')) {
            if (k < 32)
                value |= std::uint32_t(1) << k;
            else
                tooLarge = true;
        } else if (c != QLatin1Char('0')) {
            return {std::nullopt, EnterIntegerMessage()};
        }
    }
    return {tooLarge ? INT_MAX : std::int32_t(value), {}};
}

}  // namespace

TextParse ParseAddressText(const QString& text, int numberBase)
{
    if (numberBase == 0)
        return FromDecimal(text);
    return FromScan(Rt::ScanHex(text));
}

WideTextParse ParseLargeAddressText(const QString& text, int numberBase)
{
    const Rt::WideScanResult scan = numberBase == 0 ? Rt::ParseDdxInt64(text) : Rt::ScanHex64(text);
    if (!scan.converted)
        return {std::nullopt, numberBase == 0 ? FrameworkIntegerMessage() : EnterIntegerMessage()};
    if (scan.overflow)
        return {std::nullopt, *RangeMessage(INT64_MIN, 0, kLargestAddress)};
    return {scan.value, {}};
}

TextParse ParseByteText(const QString& text, int radix)
{
    switch (radix) {
    case 0:
        return FromBinary(text);
    case 1:
        return FromScan(Rt::ScanOct(text));
    case 2:
        return FromDecimal(text);
    default:
        return FromScan(Rt::ScanHex(text));
    }
}

std::optional<QString> RangeMessage(std::int64_t value, std::int64_t min, std::int64_t max)
{
    if (value >= min && value <= max)
        return std::nullopt;
    return AfxFormatString(AfxLoadString(AFX_IDP_PARSE_INT_RANGE), QString::number(min), QString::number(max));
}
