#pragma once

// How the go-to-address and byte-value dialogs read the number typed in their edit box. Reading
// the text is kept apart from the range check because the go-to dialog keeps a number that was
// read but is out of range, and shows it again next time.

#include <QString>

#include <cstdint>
#include <optional>

// The result of reading one edit box: a value, or the message that refuses the text.
struct TextParse {
    std::optional<int> value;
    QString message;  // set exactly when value is empty
};

// The go-to dialog's address: numberBase 0 = DEC (the framework's integer exchange), anything
// else = HEX ("%x" with 32-bit wrap-around, so 80000000 reads as a negative number).
TextParse ParseAddressText(const QString& text, int numberBase);

// The go-to dialog's address for a file of 2^31 bytes or more: offsets up to this one.
inline constexpr std::int64_t kLargestAddress = INT64_MAX;

struct WideTextParse {
    std::optional<std::int64_t> value;
    QString message;  // set exactly when value is empty
};

// The go-to dialog's address for a large file: DEC has the framework's integer syntax read into
// 64 bits, HEX the "%x" syntax accumulated in 64 bits (so 8000000000000000 and up is negative
// and fails the range check). A number that 64 bits cannot hold, a decimal beyond the signed
// range or more than 16 significant hexadecimal digits, is refused with the range message of
// 0 .. kLargestAddress: no last digits count quietly.
WideTextParse ParseLargeAddressText(const QString& text, int numberBase);

// The byte-value dialog's value: radix 0 = BIN, 1 = OCT, 2 = DEC, 3 = HEX. BIN reads only '0' and
// '1' (an empty text is 0); OCT and HEX are "%o" and "%x"; DEC is the framework's integer
// exchange. The dialog always has one radix checked; any other radix reads as HEX.
TextParse ParseByteText(const QString& text, int radix);

// The framework's range message for a value outside min..max, or nothing when it lies inside.
std::optional<QString> RangeMessage(std::int64_t value, std::int64_t min, std::int64_t max);
