#pragma once

// The C runtime conversions the program's formats and dialogs were designed on. glibc behaves
// differently in the places that matter here ("%08s" pads with spaces, there is no itoa, and
// sscanf("%x") saturates instead of keeping the low 32 bits), so these are small pure functions
// with the results the program expects. Characters are classified as in the "C" locale: only
// ASCII digits, letters and white space count.

#include <QString>

#include <cstdint>
#include <optional>

namespace Rt {

// itoa: radix 2, 8, 10 or 16, lower-case digits, no leading zeros, "0" for 0. In radix 10 a
// negative value gets a '-'; in the other radices it is written as its unsigned 32-bit pattern.
QString Itoa(int value, int radix);

// The "%0<width>s" conversion of that runtime: the string right-aligned in a field of `width`,
// filled on the left with '0'. A longer string is returned unchanged.
QString ZeroFilled(const QString& digits, int width);

// atoi: leading white space, an optional sign, decimal digits as far as they go; 0 when there
// are none. A value beyond the int range becomes the nearest limit instead of overflowing.
int Atoi(const QString& text);

struct ScanResult {
    bool converted;      // false: no digit was converted, so the scan assigned nothing
    std::int32_t value;  // meaningful only when converted
};

// sscanf with "%x" / "%o" of one number: white space (space, \t, \n, \v, \f, \r) skipped, an
// optional '+' or '-', for "%x" an optional "0x"/"0X", then digits of the radix as far as they
// go; the rest of the text is ignored. The value is accumulated in 32 bits with wrap-around (of
// more than eight hex digits only the last eight count, 80000000 is negative) and then negated
// for '-'.
// A "0x" prefix is taken only as a prefix: "0x" or "0xg" converts nothing, although a scanner
// could fall back to the lone '0'. The dialogs tell the user that such a text is no number, and
// a digit the user did not mean as one should not become offset 0 or byte 0.
ScanResult ScanHex(const QString& text);
ScanResult ScanOct(const QString& text);

// The framework's integer text exchange: spaces and tabs skipped; then an optional sign and
// decimal digits read by base-10 strtol rules (which also skip further white space, and give
// INT_MIN/INT_MAX beyond the 32-bit range); only spaces and tabs may follow. A result of 0 counts
// only when the first character after the skipped blanks is '0', so "", "+", "-0" and "abc" are
// refused. nullopt = refused.
std::optional<int> ParseDdxInt(const QString& text);

// The same two readings for numbers of up to 64 bits. `overflow` is set when the number does not
// fit: for ParseDdxInt64 a value outside the signed 64-bit range (`value` is then the nearest
// limit), for ScanHex64 more than 16 significant digits (`value` is then meaningless). Within 16
// digits ScanHex64 keeps the 64-bit pattern, so 8000000000000000 and up is negative, and '-'
// negates it. ParseDdxInt64 has ParseDdxInt's syntax; `converted` false = refused.
struct WideScanResult {
    bool converted;
    bool overflow;
    std::int64_t value;
};
WideScanResult ParseDdxInt64(const QString& text);
WideScanResult ScanHex64(const QString& text);

// "%0<width>X": upper-case hexadecimal digits, filled on the left with '0' to `width`.
QString FormatUpperHex(std::uint32_t value, int width);

// "%0<width>d": decimal, filled with '0' to `width`; a '-' comes before the zeros and counts in
// the width. Width 0 gives the digits alone.
QString FormatDecimal(std::int64_t value, int width);

}  // namespace Rt
