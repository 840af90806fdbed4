#pragma once

// The rows of the values window, apart from any window: for each way of reading the bytes at
// the caret, its Russian name, how many bytes it reads, its validity rule (whether the bytes at
// hand hold a whole value), the decoder that turns those bytes into text and the encoder that
// turns a typed text back into bytes or says in Russian why it cannot.

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// The most bytes any row reads.
inline constexpr int kMaxValueBytes = 8;

// What a row shows when the file ends before its value does.
inline constexpr char16_t kNoValue = u'\u2014';

enum class ValueType {
    Binary,
    Int8,
    UInt8,
    Int16LE,
    Int16BE,
    UInt16LE,
    UInt16BE,
    Int32LE,
    Int32BE,
    UInt32LE,
    UInt32BE,
    Int64LE,
    Int64BE,
    UInt64LE,
    UInt64BE,
    Float32LE,
    Float32BE,
    Float64LE,
    Float64BE,
    UnixTime32LE,
    UnixTime32BE,
    UnixTime64LE,
    UnixTime64BE,
    Utf8,
    CharWindows,
    CharDos,
    Utf16LE,
    CharKoi8r,
};

// Why a typed text gives no bytes, with the message for the user.
struct ValueError {
    enum Reason { Empty, NotANumber, OutOfRange, BadFormat, NotOneCharacter, NotInCodePage };
    Reason reason;
    QString message;
};

// Either the value's bytes, in file order, or why there are none.
struct EncodedValue {
    QByteArray bytes;
    std::optional<ValueError> error;

    bool Ok() const { return !error.has_value(); }
};

struct ValueRow {
    ValueType type;
    QString name;
    // The bytes the row reads: its value's size, or for a character of variable length the
    // most it may take.
    int size;
    // The validity rule: whether these bytes (all that the file has at the caret, up to size)
    // hold a whole value to decode.
    bool (*fits)(std::span<const unsigned char> available);
    // The value's text; called only for bytes that fit.
    QString (*decode)(std::span<const unsigned char> bytes);
    EncodedValue (*encode)(const QString& text);
};

// Every row, in the order the window lists them.
const std::vector<ValueRow>& ValueRows();
const ValueRow& ValueRowOf(ValueType type);

// The row's text for the bytes the file has at the caret (any number, the rest ignored):
// the decoded value, or kNoValue where the bytes run past the end of the file.
QString ValueText(const ValueRow& row, std::span<const unsigned char> available);
