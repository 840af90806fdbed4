/*
 * Turns two typed entries into an inclusive range of bytes within the file, or into one message
 * tied to the entry at fault. ReadRange stops at the first problem: the start is parsed and held
 * against the file's length before the second entry is looked at. A start past the end is refused,
 * while a range that only runs past it is cut and noted.
 */
#include "dialogs/RangeRules.h"

#include "dialogs/NumberParsing.h"
#include "res/Resource.h"

#include "platform/Resources.h"

#include <optional>

namespace {

// An entry read as the go-to dialog reads a large file's address: its syntax, then 0 and up.
std::optional<FileOffset> ReadOffset(const QString& text, int numberBase, QString& message)
{
    const WideTextParse parsed = ParseLargeAddressText(text, numberBase);
    if (!parsed.value) {
        message = parsed.message;
        return std::nullopt;
    }
    // The upper bound is the type's own maximum, so only a negative value fails here: hexadecimal
    // FFFFFFFFFFFFFFFF reads as -1.
    if (const std::optional<QString> range = RangeMessage(*parsed.value, 0, kLargestAddress)) {
        message = *range;
        return std::nullopt;
    }
    return *parsed.value;
}

QString Address(FileOffset offset, int numberBase)
{
    return numberBase == 0 ? QString::number(offset) : QString::number(offset, 16);
}

}  // namespace

RangeRead ReadRange(const QString& start, const QString& second, RangeEnd kind, int numberBase, FileOffset fileLength)
{
    RangeRead r;
    // The message is taken by value: ReadOffset's text already sits in r.message, and a copy can
    // be moved back into it.
    auto fail = [&r](int field, QString message) {
        r.field = field;
        r.message = std::move(message);
        return r;
    };
    // Comes first because the start's message below names fileLength - 1 as the last offset.
    if (fileLength <= 0)
        return fail(0, AfxLoadString(IDS_RANGE_EMPTY_FILE));
    const std::optional<FileOffset> first = ReadOffset(start, numberBase, r.message);
    if (!first)
        return fail(0, r.message);
    if (*first >= fileLength)
        return fail(0, AfxLoadString(IDS_RANGE_START_BEYOND_END).arg(Address(fileLength - 1, numberBase)));
    const std::optional<FileOffset> value = ReadOffset(second, numberBase, r.message);
    if (!value)
        return fail(1, r.message);
    FileOffset last = 0;
    if (kind == RangeEnd::Length) {
        if (*value == 0)
            return fail(1, AfxLoadString(IDS_RANGE_ZERO_LENGTH));
        // first < fileLength <= 2^63 - 1 and value <= 2^63 - 1: the sum is formed without
        // leaving 64 bits by asking whether the length reaches past the end first.
        last = *value > fileLength - *first ? fileLength : *first + (*value - 1);
    } else {
        // An end equal to the start is good and selects one byte.
        if (*value < *first)
            return fail(1, AfxLoadString(IDS_RANGE_END_BEFORE_START));
        last = *value;
    }
    r.ok = true;
    r.first = *first;
    // In a file of 100 bytes with start 90, length 10 gives last 99 and no cut; length 20 gives
    // last 100, cut to 99.
    r.clipped = last >= fileLength;
    r.last = r.clipped ? fileLength - 1 : last;
    if (r.clipped)
        r.note = AfxLoadString(IDS_RANGE_CLIPPED).arg(Address(r.last, numberBase));
    r.message.clear();
    return r;
}
