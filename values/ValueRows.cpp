/*
 * Defines the rows that read bytes as a number, a time or a character and turn typed text back
 * into bytes. A row joins a size with three functions: one says whether the bytes at hand suffice,
 * one makes the text, one parses input into bytes or a ValueError. ValueText drives the reading
 * side: it clips the bytes to the row's size, asks fits, and only then calls decode, which matters
 * because most decoders index their bytes unchecked. Integers, floats and times share Load and
 * Store for byte order, while character rows share OneCharacter and CodePointText. The table is
 * built once and handed out by reference.
 */
#include "values/ValueRows.h"

#include "text/PageCharacters.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace {

using Bytes = std::span<const unsigned char>;

// An error carries empty bytes, while the encoders' successful returns carry bytes and no error,
// so a caller can tell the two apart by the error alone.
EncodedValue Failure(ValueError::Reason reason, QString message)
{
    return {{}, ValueError{reason, std::move(message)}};
}

EncodedValue EmptyInput()
{
    return Failure(ValueError::Empty, QStringLiteral("Введите значение."));
}

// ---------------------------------------------------------------------------------------------
// Byte order.

template <int N, bool Big>
std::uint64_t Load(Bytes b)
{
    // Takes the bytes from most to least significant, shifting each in from the right. For 34 12
    // in little-endian order it reads 12 first, then 34, and gets 0x1234. The caller must supply
    // at least N bytes.
    std::uint64_t v = 0;
    for (int i = 0; i < N; ++i) {
        const std::uint64_t byte = b[size_t(Big ? i : N - 1 - i)];
        v = v << 8 | byte;
    }
    return v;
}

// The inverse of Load: 0x1234 becomes 34 12, or 12 34 when Big. Bits above the low N bytes are
// dropped, which lets the encoders pass a sign-extended negative number directly.
template <int N, bool Big>
QByteArray Store(std::uint64_t v)
{
    QByteArray out(N, '\0');
    for (int i = 0; i < N; ++i)
        out[Big ? N - 1 - i : i] = char(v >> (8 * i) & 0xFF);
    return out;
}

template <int N>
std::int64_t SignExtend(std::uint64_t v)
{
    // With N = 2, 0xFFFE has bit 15 set, so the upper 48 bits are filled with ones and the result
    // is -2. Eight bytes need no filling, and a shift by 64 would be undefined, hence the
    // compile-time test.
    if constexpr (N < 8) {
        if (v >> (8 * N - 1) & 1)
            v |= ~std::uint64_t(0) << (8 * N);
    }
    return std::int64_t(v);
}

template <int N>
bool FitsFixed(Bytes available)
{
    return available.size() >= size_t(N);
}

// ---------------------------------------------------------------------------------------------
// Integers.

// A decimal integer with an optional sign, as a 128-bit value (any magnitude beyond 2^64 is
// kept as 2^64 + 1, which no row accepts), or why the text is none.
struct ParsedInteger {
    // Meaningful only while error is empty; the failing returns leave it at 0.
    __int128 value = 0;
    std::optional<ValueError::Reason> error;
};

ParsedInteger ParseInteger(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {0, ValueError::Empty};
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        ++i;
    }
    // A sign with no digits after it is not a number.
    if (i == s.size())
        return {0, ValueError::NotANumber};
    // Capping after each digit keeps a very long input from overflowing 128 bits, since even ten
    // times the cap plus 9 fits easily. The cap and its negative both lie outside every 64-bit
    // range, so such input ends as OutOfRange, not as a wrapped number.
    constexpr __int128 kCap = (__int128(1) << 64) + 1;
    __int128 magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Only ASCII digits pass, so inner spaces, group separators and a second sign are
        // rejected.
        if (c < u'0' || c > u'9')
            return {0, ValueError::NotANumber};
        magnitude = std::min(kCap, magnitude * 10 + (c - u'0'));
    }
    return {negative ? -magnitude : magnitude, std::nullopt};
}

template <int N, bool Signed, bool Big>
QString DecodeInteger(Bytes b)
{
    const std::uint64_t u = Load<N, Big>(b);
    if constexpr (Signed)
        return QString::number(qlonglong(SignExtend<N>(u)));
    else
        return QString::number(qulonglong(u));
}

template <int N, bool Signed, bool Big>
EncodedValue EncodeInteger(const QString& text)
{
    const ParsedInteger parsed = ParseInteger(text);
    if (parsed.error == ValueError::Empty)
        return EmptyInput();
    if (parsed.error)
        return Failure(ValueError::NotANumber, QStringLiteral("«%1» не является целым числом.").arg(text.trimmed()));
    // The bounds are computed in 128 bits because 2^64 itself does not fit in 64. For N = 1 they
    // are -128 to 127 signed and 0 to 255 unsigned; an unsigned row therefore refuses -1 but takes
    // -0 as 0.
    __int128 lo = 0;
    __int128 hi = 0;
    QString loText;
    QString hiText;
    if constexpr (Signed) {
        lo = -(__int128(1) << (8 * N - 1));
        hi = (__int128(1) << (8 * N - 1)) - 1;
        loText = QString::number(qlonglong(lo));
        hiText = QString::number(qlonglong(hi));
    } else {
        hi = (__int128(1) << (8 * N)) - 1;
        loText = QStringLiteral("0");
        hiText = QString::number(qulonglong(hi));
    }
    if (parsed.value < lo || parsed.value > hi)
        return Failure(ValueError::OutOfRange,
                       QStringLiteral("Число вне диапазона от %1 до %2.").arg(loText, hiText));
    // The cast turns a negative number into two's complement and Store keeps its low N bytes: -2
    // in a 16-bit little-endian row is FE FF.
    return {Store<N, Big>(std::uint64_t(parsed.value)), std::nullopt};
}

// ---------------------------------------------------------------------------------------------
// Floating point.

template <typename F>
using Bits = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;

template <typename F>
QString FloatText(F f)
{
    // Every NaN bit pattern reads the same, so its sign and payload are not visible in the text.
    if (std::isnan(f))
        return QStringLiteral("NaN");
    if (std::isinf(f))
        return f < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    // The shortest text that reads back as the same value, in the C locale whatever the user's.
    char buffer[64];
    // to_chars writes no terminating zero, so the length comes from the returned end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

template <typename F, bool Big>
QString DecodeFloat(Bytes b)
{
    // Reinterprets the loaded bits and does not convert the number. The cast to Bits narrows them
    // to the width of F, as bit_cast requires equal sizes.
    return FloatText(std::bit_cast<F>(Bits<F>(Load<int(sizeof(F)), Big>(b))));
}

template <typename F, bool Big>
EncodedValue EncodeFloat(const QString& text)
{
    constexpr int N = int(sizeof(F));
    QString s = text.trimmed();
    if (s.isEmpty())
        return EmptyInput();
    // A Russian keyboard's decimal separator is the comma.
    s.replace(u',', u'.');
    // The sign is taken off here and applied at the end, because from_chars accepts no leading
    // plus.
    bool negative = false;
    QString body = s;
    if (body.startsWith(u'-') || body.startsWith(u'+')) {
        negative = body.startsWith(u'-');
        body.remove(0, 1);
    }
    const QString lower = body.toLower();
    F value = 0;
    // s equals body only when no sign was removed, so a signed NaN falls through to the number
    // branch and is rejected there.
    if (lower == u"nan" && s == body) {
        value = std::numeric_limits<F>::quiet_NaN();
    } else if (lower == u"∞" || lower == u"inf" || lower == u"infinity") {
        value = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
    } else {
        // Only digits, a point and an exponent are a number here: from_chars would also take
        // its own words for infinity and NaN (handled above) and a second sign.
        const QByteArray latin = body.toLatin1();
        const char* first = latin.constData();
        const char* last = first + latin.size();
        const bool plain = !latin.isEmpty() && latin[0] != '-' && latin[0] != '+' &&
                           std::all_of(first, last, [](char c) {
                               return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' ||
                                      c == '+';
                           });
        // Text that is not plain gets a made-up invalid_argument result, so both kinds of bad
        // input share the failure below.
        const auto [end, ec] = plain ? std::from_chars(first, last, value) : std::from_chars_result{first, std::errc::invalid_argument};
        // from_chars stops at the first character it cannot use, so 1.5.2 parses as 1.5 with a
        // rest; the end test turns that into an error. It comes before the range test, so trailing
        // junk is reported as not a number.
        if (ec == std::errc::invalid_argument || end != last)
            return Failure(ValueError::NotANumber, QStringLiteral("«%1» не является числом.").arg(text.trimmed()));
        if (ec == std::errc::result_out_of_range)
            return Failure(ValueError::OutOfRange,
                           N == 4 ? QStringLiteral("Число вне диапазона 32-битного вещественного.")
                                  : QStringLiteral("Число вне диапазона 64-битного вещественного."));
        // Negating the parsed value also keeps the sign of zero: -0 is stored with the sign bit
        // set.
        if (negative)
            value = -value;
    }
    return {Store<N, Big>(std::uint64_t(std::bit_cast<Bits<F>>(value))), std::nullopt};
}

// ---------------------------------------------------------------------------------------------
// Unix time, in the proleptic Gregorian calendar, UTC.

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms, exact for every
// date these rows can reach).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so a leap day falls at the end of its year and months need no leap
    // case; January and February belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Numbers the months from March = 0 to February = 11, and (153 * month + 2) / 5 gives the days
    // before each. Adding -3 to the unsigned m wraps around and still yields the right number.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
    // 1970-01-01 the year is 1969, the era 4, the day of the era 135080, and 4 * 146097 + 135080 -
    // 719468 is 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month, day;
};

// Undoes DaysFromCivil: day 0 becomes 719468, era 4, day 135080 of the era, year 369 of the era
// and day 306 of that year, which is 1 January 1970.
CivilDate CivilFromDays(std::int64_t z)
{
    z += 719468;
    // Division truncates toward zero, so a negative z is shifted first to get the floor: -1 must
    // fall in era -1, which keeps doe within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days passed so far, so that a plain division by 365 gives the year of the
    // era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted with the preceding March-based year, so the civil year is
    // one more.
    return {std::int64_t(yoe) + era * 400 + (m <= 2), m, d};
}

// The four-digit years of ISO 8601's basic form: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
const std::int64_t kFirstIsoSecond = DaysFromCivil(0, 1, 1) * kSecondsPerDay;
const std::int64_t kLastIsoSecond = DaysFromCivil(10000, 1, 1) * kSecondsPerDay - 1;

// Meant for years 0 to 9999, which the four-digit field assumes: DecodeTime checks the range
// first, and EncodeTime passes only the bounds of the narrower rows.
QString IsoText(std::int64_t seconds)
{
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    // A time before 1970 leaves a negative remainder. For -1 it becomes 86399 on day -1, that is
    // 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const CivilDate date = CivilFromDays(days);
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(date.year, 4, 10, QLatin1Char('0'))
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(date.day, 2, 10, QLatin1Char('0'))
        .arg(rest / 3600, 2, 10, QLatin1Char('0'))
        .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

template <int N, bool Big>
QString DecodeTime(Bytes b)
{
    const std::int64_t seconds = SignExtend<N>(Load<N, Big>(b));
    // Four bytes reach only from 1901 to 2038, so this concerns the eight-byte rows. The raw count
    // is shown in place of a date.
    if (seconds < kFirstIsoSecond || seconds > kLastIsoSecond)
        return QStringLiteral("вне диапазона дат (%1)").arg(seconds);
    return IsoText(seconds);
}

// "YYYY-MM-DDThh:mm:ss", a space allowed for the T and the Z left out, as seconds since 1970.
std::optional<std::int64_t> ParseIsoTime(const QString& text)
{
    QString s = text.trimmed();
    if (s.endsWith(u'Z') || s.endsWith(u'z'))
        s.chop(1);
    // The shape loop below indexes 19 characters, so the length has to be settled first.
    if (s.size() != 19)
        return std::nullopt;
    // In the pattern 0 stands for any digit and T for the separator; other characters must match
    // exactly. Since this proves every field to be ASCII digits, the toInt calls below cannot
    // fail.
    static constexpr char kShape[] = "0000-00-00T00:00:00";
    for (int i = 0; i < 19; ++i) {
        const char16_t c = s[i].unicode();
        const bool ok = kShape[i] == '0'   ? c >= u'0' && c <= u'9'
                        : kShape[i] == 'T' ? c == u'T' || c == u't' || c == u' '
                                           : c == char16_t(kShape[i]);
        if (!ok)
            return std::nullopt;
    }
    auto field = [&](int at, int width) { return s.mid(at, width).toInt(); };
    const int year = field(0, 4);
    const int month = field(5, 2);
    const int day = field(8, 2);
    const int hour = field(11, 2);
    const int minute = field(14, 2);
    const int second = field(17, 2);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Must come before the lookup, as month - 1 indexes kDays.
    if (month < 1 || month > 12)
        return std::nullopt;
    const int monthDays = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    // Second 60 is refused: Unix time has no number of its own for a leap second.
    if (day < 1 || day > monthDays || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // 2024-03-01T12:00:00 is day 19783, so the result is 19783 * 86400 + 43200 = 1709294400.
    return DaysFromCivil(year, unsigned(month), unsigned(day)) * kSecondsPerDay + hour * 3600 + minute * 60 +
           second;
}

template <int N, bool Big>
EncodedValue EncodeTime(const QString& text)
{
    // Tested separately because ParseIsoTime gives the same empty result for blank and for
    // malformed text.
    if (text.trimmed().isEmpty())
        return EmptyInput();
    const std::optional<std::int64_t> seconds = ParseIsoTime(text);
    if (!seconds)
        return Failure(ValueError::BadFormat,
                       QStringLiteral("Введите время UTC в виде ГГГГ-ММ-ДДTчч:мм:ссZ, например 2024-03-01T12:00:00Z."));
    // Four-digit years lie far inside 64 bits, so only narrower rows need a range check. For 32
    // bits the last accepted time is 2038-01-19T03:14:07Z.
    if constexpr (N < 8) {
        constexpr std::int64_t lo = -(std::int64_t(1) << (8 * N - 1));
        constexpr std::int64_t hi = (std::int64_t(1) << (8 * N - 1)) - 1;
        if (*seconds < lo || *seconds > hi)
            return Failure(ValueError::OutOfRange,
                           QStringLiteral("Время вне диапазона от %1 до %2.").arg(IsoText(lo), IsoText(hi)));
    }
    return {Store<N, Big>(std::uint64_t(*seconds)), std::nullopt};
}

// ---------------------------------------------------------------------------------------------
// The byte in binary.

QString DecodeBinary(Bytes b)
{
    return QStringLiteral("%1").arg(uint(b[0]), 8, 2, QLatin1Char('0'));
}

EncodedValue EncodeBinary(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return EmptyInput();
    // Shorter input is taken as the low digits, so 101 gives the byte 5. At most eight digits of 0
    // and 1 also means that toUInt cannot fail or exceed 255.
    if (s.size() > 8 || !std::all_of(s.begin(), s.end(), [](QChar c) { return c == u'0' || c == u'1'; }))
        return Failure(ValueError::BadFormat, QStringLiteral("Введите от одной до восьми двоичных цифр (0 и 1)."));
    return {QByteArray(1, char(s.toUInt(nullptr, 2))), std::nullopt};
}

// ---------------------------------------------------------------------------------------------
// Characters.

// A character with its code point, or the code point alone where it has nothing to show.
QString CodePointText(char32_t cp)
{
    // At least four hex digits, as in U+0041, and more when needed. Upper-casing happens before
    // the character is joined on, so the character keeps its case.
    const QString code = QStringLiteral("U+%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper();
    if (!QChar::isPrint(cp))
        return code;
    return QStringLiteral("%1 (%2)").arg(QString::fromUcs4(&cp, 1), code);
}

// One code point typed, or why not.
std::optional<char32_t> OneCharacter(const QString& text, EncodedValue& failure)
{
    // The text is not trimmed, unlike in the number rows, because a space is itself a character
    // one can enter. failure is set only when the result is empty.
    if (text.isEmpty()) {
        failure = EmptyInput();
        return std::nullopt;
    }
    // Counting code points rather than UTF-16 units lets a surrogate pair through as one
    // character, while a letter followed by a combining mark counts as two and is refused.
    const QList<uint> ucs4 = text.toUcs4();
    if (ucs4.size() != 1 || QChar::isSurrogate(ucs4[0])) {
        failure = Failure(ValueError::NotOneCharacter, QStringLiteral("Введите один символ."));
        return std::nullopt;
    }
    return char32_t(ucs4[0]);
}

// The UTF-8 sequence at the start of the bytes, by the rules of RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF.
struct Utf8Scan {
    // Cut means that a byte which cannot continue the sequence came too early, NeedsMore that the
    // bytes ended first. codePoint counts only with Valid.
    enum Status { Valid, Cut, Invalid, NeedsMore };
    Status status;
    char32_t codePoint = 0;
};

Utf8Scan ScanUtf8(Bytes b)
{
    if (b.empty())
        return {Utf8Scan::NeedsMore};
    const unsigned lead = b[0];
    if (lead < 0x80)
        return {Utf8Scan::Valid, lead};
    int length;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return {Utf8Scan::Invalid};
    }
    for (int i = 1; i < length; ++i) {
        if (size_t(i) >= b.size())
            return {Utf8Scan::NeedsMore};
        const unsigned c = b[size_t(i)];
        // Tested before the narrowed range so that the two messages differ: E0 41 is Cut, whereas
        // E0 80 is Invalid as an overlong form.
        if (c < 0x80 || c > 0xBF)
            return {Utf8Scan::Cut};
        if (i == 1 && (c < lo || c > hi))
            return {Utf8Scan::Invalid};
        cp = cp << 6 | (c & 0x3F);
    }
    return {Utf8Scan::Valid, cp};
}

bool FitsUtf8(Bytes available)
{
    // Cut and Invalid count as fitting, since more bytes would not change the verdict and
    // DecodeUtf8 has a message for them.
    return ScanUtf8(available).status != Utf8Scan::NeedsMore;
}

QString DecodeUtf8(Bytes b)
{
    const Utf8Scan scan = ScanUtf8(b);
    switch (scan.status) {
    case Utf8Scan::Valid: return CodePointText(scan.codePoint);
    case Utf8Scan::Cut: return QStringLiteral("неполная последовательность");
    default: return QStringLiteral("недопустимая последовательность");
    }
}

EncodedValue EncodeUtf8(const QString& text)
{
    EncodedValue failure;
    const std::optional<char32_t> cp = OneCharacter(text, failure);
    if (!cp)
        return failure;
    return {QString::fromUcs4(&*cp, 1).toUtf8(), std::nullopt};
}

// The UTF-16LE character at the start of the bytes: one unit, or a high and a low surrogate.
bool FitsUtf16(Bytes available)
{
    if (available.size() < 2)
        return false;
    const char16_t unit = char16_t(available[0] | available[1] << 8);
    // A high surrogate needs its second unit before anything can be said; any other unit is
    // settled by two bytes.
    return !QChar::isHighSurrogate(unit) || available.size() >= 4;
}

QString DecodeUtf16(Bytes b)
{
    TextCell cell;
    // Offset 0 makes the first byte the start of a unit wherever it lies in the file. One cell is
    // enough, as it carries the whole code point even of a pair.
    DecodeCells(TextEncoding::Utf16le, b.first(std::min<size_t>(b.size(), 4)), 0, 1, 0, &cell);
    if (cell.kind == CellKind::Character)
        return CodePointText(cell.code);
    // The first unit is a surrogate without its partner here: a high one counts as incomplete, a
    // low one as invalid. Reading two bytes relies on FitsUtf16 having passed.
    const char16_t unit = char16_t(b[0] | b[1] << 8);
    return QChar::isHighSurrogate(unit) ? QStringLiteral("неполная последовательность")
                                        : QStringLiteral("недопустимая последовательность");
}

EncodedValue EncodeUtf16(const QString& text)
{
    EncodedValue failure;
    const std::optional<char32_t> cp = OneCharacter(text, failure);
    if (!cp)
        return failure;
    // OneCharacter has already refused surrogates, so this yields two or four bytes.
    const CharBytes c = EncodeChar(TextEncoding::Utf16le, *cp);
    return {QByteArray(reinterpret_cast<const char*>(c.bytes.data()), c.size), std::nullopt};
}

template <int CodePage>
QString DecodeCodePage(Bytes b)
{
    return CodePointText(PageCharacter(b[0], CodePage));
}

template <int CodePage>
EncodedValue EncodeCodePage(const QString& text)
{
    EncodedValue failure;
    const std::optional<char32_t> cp = OneCharacter(text, failure);
    if (!cp)
        return failure;
    // Empty when no byte of the page shows the character; the error then names the page.
    const std::optional<unsigned char> byte = ByteShowing(*cp, CodePage);
    if (!byte)
        return Failure(ValueError::NotInCodePage, QStringLiteral("Символа «%1» нет в кодировке %2.")
                                                      .arg(text, CodePage == 0   ? QStringLiteral("DOS")
                                                                 : CodePage == 1 ? QStringLiteral("Windows")
                                                                                 : EncodingName(EncodingOf(CodePage))));
    return {QByteArray(1, char(*byte)), std::nullopt};
}

template <int N, bool Signed, bool Big>
ValueRow IntegerRow(ValueType type, const char* name)
{
    // N sets the row's size, the fits test and both conversions together, so they cannot disagree.
    return {type, QString::fromUtf8(name), N, FitsFixed<N>, DecodeInteger<N, Signed, Big>,
            EncodeInteger<N, Signed, Big>};
}

std::vector<ValueRow> MakeRows()
{
    using T = ValueType;
    // For the UTF-8 and UTF-16LE rows the size of 4 is the most they may look at, not what a
    // character takes. IntegerRow's flags are signed, then big-endian, and must agree with the
    // type and label beside them.
    return {
        {T::Binary, QStringLiteral("Двоичное"), 1, FitsFixed<1>, DecodeBinary, EncodeBinary},
        IntegerRow<1, true, false>(T::Int8, "Целое 8 бит со знаком"),
        IntegerRow<1, false, false>(T::UInt8, "Целое 8 бит без знака"),
        IntegerRow<2, true, false>(T::Int16LE, "Целое 16 бит со знаком (LE)"),
        IntegerRow<2, true, true>(T::Int16BE, "Целое 16 бит со знаком (BE)"),
        IntegerRow<2, false, false>(T::UInt16LE, "Целое 16 бит без знака (LE)"),
        IntegerRow<2, false, true>(T::UInt16BE, "Целое 16 бит без знака (BE)"),
        IntegerRow<4, true, false>(T::Int32LE, "Целое 32 бита со знаком (LE)"),
        IntegerRow<4, true, true>(T::Int32BE, "Целое 32 бита со знаком (BE)"),
        IntegerRow<4, false, false>(T::UInt32LE, "Целое 32 бита без знака (LE)"),
        IntegerRow<4, false, true>(T::UInt32BE, "Целое 32 бита без знака (BE)"),
        IntegerRow<8, true, false>(T::Int64LE, "Целое 64 бита со знаком (LE)"),
        IntegerRow<8, true, true>(T::Int64BE, "Целое 64 бита со знаком (BE)"),
        IntegerRow<8, false, false>(T::UInt64LE, "Целое 64 бита без знака (LE)"),
        IntegerRow<8, false, true>(T::UInt64BE, "Целое 64 бита без знака (BE)"),
        {T::Float32LE, QStringLiteral("Вещественное 32 бита (LE)"), 4, FitsFixed<4>, DecodeFloat<float, false>,
         EncodeFloat<float, false>},
        {T::Float32BE, QStringLiteral("Вещественное 32 бита (BE)"), 4, FitsFixed<4>, DecodeFloat<float, true>,
         EncodeFloat<float, true>},
        {T::Float64LE, QStringLiteral("Вещественное 64 бита (LE)"), 8, FitsFixed<8>, DecodeFloat<double, false>,
         EncodeFloat<double, false>},
        {T::Float64BE, QStringLiteral("Вещественное 64 бита (BE)"), 8, FitsFixed<8>, DecodeFloat<double, true>,
         EncodeFloat<double, true>},
        {T::UnixTime32LE, QStringLiteral("Время Unix 32 бита (LE)"), 4, FitsFixed<4>, DecodeTime<4, false>,
         EncodeTime<4, false>},
        {T::UnixTime32BE, QStringLiteral("Время Unix 32 бита (BE)"), 4, FitsFixed<4>, DecodeTime<4, true>,
         EncodeTime<4, true>},
        {T::UnixTime64LE, QStringLiteral("Время Unix 64 бита (LE)"), 8, FitsFixed<8>, DecodeTime<8, false>,
         EncodeTime<8, false>},
        {T::UnixTime64BE, QStringLiteral("Время Unix 64 бита (BE)"), 8, FitsFixed<8>, DecodeTime<8, true>,
         EncodeTime<8, true>},
        {T::Utf8, QStringLiteral("Символ UTF-8"), 4, FitsUtf8, DecodeUtf8, EncodeUtf8},
        {T::Utf16LE, QStringLiteral("Символ UTF-16LE"), 4, FitsUtf16, DecodeUtf16, EncodeUtf16},
        {T::CharWindows, QStringLiteral("Символ (кодировка Windows)"), 1, FitsFixed<1>, DecodeCodePage<1>,
         EncodeCodePage<1>},
        {T::CharDos, QStringLiteral("Символ (кодировка DOS)"), 1, FitsFixed<1>, DecodeCodePage<0>,
         EncodeCodePage<0>},
        {T::CharKoi8r, QStringLiteral("Символ (кодировка KOI8-R)"), 1, FitsFixed<1>, DecodeCodePage<kKoi8rCodePage>,
         EncodeCodePage<kKoi8rCodePage>},
    };
}

}  // namespace

const std::vector<ValueRow>& ValueRows()
{
    // Built on the first call and constant afterwards, so references to its rows stay valid while
    // the program runs.
    static const std::vector<ValueRow> rows = MakeRows();
    return rows;
}

const ValueRow& ValueRowOf(ValueType type)
{
    const auto& rows = ValueRows();
    // The search result is dereferenced directly, so a type passed here must have its entry in
    // MakeRows.
    return *std::find_if(rows.begin(), rows.end(), [type](const ValueRow& r) { return r.type == type; });
}

QString ValueText(const ValueRow& row, std::span<const unsigned char> available)
{
    // Clipping keeps decoders from seeing bytes beyond their row, and the minimum keeps first()
    // within a shorter span. No row accepts an empty span, so at the end of the data the text is
    // kNoValue.
    available = available.first(std::min(available.size(), size_t(row.size)));
    if (!row.fits(available))
        return QString(QChar(kNoValue));
    return row.decode(available);
}
