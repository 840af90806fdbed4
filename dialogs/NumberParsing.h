#pragma once

// How the go-to-address and byte-value dialogs read the number typed in their edit box. Reading
// the text is kept apart from the range check because the go-to dialog keeps a number that was
// read but is out of range, and shows it again next time.

#include <QString>

#include <optional>

// The result of reading one edit box: a value, or the message that refuses the text.
struct TextParse {
    std::optional<int> value;
    QString message;  // set exactly when value is empty
};

// The go-to dialog's address: numberBase 0 = DEC (the framework's integer exchange), anything
// else = HEX ("%x" with 32-bit wrap-around, so 80000000 reads as a negative number).
TextParse ParseAddressText(const QString& text, int numberBase);

// The byte-value dialog's value: radix 0 = BIN, 1 = OCT, 2 = DEC, 3 = HEX. BIN reads only '0' and
// '1' (an empty text is 0); OCT and HEX are "%o" and "%x"; DEC is the framework's integer
// exchange. The dialog always has one radix checked; any other radix reads as HEX.
TextParse ParseByteText(const QString& text, int radix);

// The framework's range message for a value outside min..max, or nothing when it lies inside.
std::optional<QString> RangeMessage(int value, int min, int max);
