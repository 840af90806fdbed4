// The range dialog's rules: a start and an end or a length in either radix, what is cut at the
// file's end, and the texts refused.

#include "dialogs/RangeRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The largest length a signed 64-bit offset can express; the last byte of such a file is at
// kLargest - 1.
constexpr FileOffset kLargest = INT64_MAX;

struct RangeCase {
    const char* what;
    const char* start;
    const char* second;
    // Decides how the second text is read: as the address of the last byte, or as a number of
    // bytes.
    RangeEnd kind;
    int base;  // 0 DEC, 1 HEX
    FileOffset length;
    bool ok;
    // Both ends are inclusive, so a one-byte range has first equal to last. Rows that are refused
    // leave them at 0, and they are not compared.
    FileOffset first, last;
    bool clipped;
    const char* message;  // part of the refusal or of the note
    // The entry at fault, 0 for the start and 1 for the second; compared only when the range is
    // refused.
    int field;
};

// The same "10" and "10" as start and length give 10 to 19 in DEC but 16 to 31 in HEX, since last
// is start + length - 1. HEX 5a with length ff would run from 90 to 344 and is cut at 99, which
// the note gives as 63 in the dialog's radix. The largest length taken from byte 99 would overflow
// if simply added, and must be cut all the same.
const RangeCase kCases[] = {
    {"dec end", "10", "19", RangeEnd::Last, 0, 100, true, 10, 19, false, "", 0},
    {"hex end", "a", "1F", RangeEnd::Last, 1, 100, true, 10, 31, false, "", 0},
    {"dec length", "10", "10", RangeEnd::Length, 0, 100, true, 10, 19, false, "", 0},
    {"hex length", "10", "10", RangeEnd::Length, 1, 100, true, 16, 31, false, "", 0},
    {"one byte", "0", "0", RangeEnd::Last, 0, 1, true, 0, 0, false, "", 0},
    {"end past the end is cut", "90", "200", RangeEnd::Last, 0, 100, true, 90, 99, true, "до последнего байта (адрес 99)", 0},
    {"length past the end is cut, hex note", "5a", "ff", RangeEnd::Length, 1, 100, true, 90, 99, true, "адрес 63", 0},
    {"the largest length from the last byte", "99", "9223372036854775807", RangeEnd::Length, 0, 100, true, 99, 99, true, "", 0},
    {"a file of 2^63 - 1 bytes to its end", "0", "7fffffffffffffff", RangeEnd::Length, 1, kLargest, true, 0, kLargest - 1, false, "", 0},
    {"its last byte", "7ffffffffffffffe", "7ffffffffffffffe", RangeEnd::Last, 1, kLargest, true, kLargest - 1, kLargest - 1, false, "", 0},
    {"start at the end", "100", "100", RangeEnd::Last, 0, 100, false, 0, 0, false, "Начало диапазона превышает размер файла", 0},
    {"end before start", "20", "10", RangeEnd::Last, 0, 100, false, 0, 0, false, "раньше его начала", 1},
    {"zero length", "20", "0", RangeEnd::Length, 0, 100, false, 0, 0, false, "не меньше 1", 1},
    {"bad dec start", "1x", "5", RangeEnd::Last, 0, 100, false, 0, 0, false, "Please enter an integer.", 0},
    {"bad hex second", "1", "zz", RangeEnd::Last, 1, 100, false, 0, 0, false, "Введите целое число", 1},
    {"negative start", "-1", "5", RangeEnd::Last, 0, 100, false, 0, 0, false, "between 0 and 9223372036854775807", 0},
    {"beyond 64 bits", "0", "10000000000000000", RangeEnd::Last, 1, 100, false, 0, 0, false, "between 0 and", 1},
    {"empty file", "0", "0", RangeEnd::Last, 0, 0, false, 0, 0, false, "Файл пуст", 0},
};

class RangeRulesTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(RangeRulesTest, ReadsTheRangeOrSaysWhy)
{
    const RangeCase& c = GetParam();
    const RangeRead r = ReadRange(QString::fromUtf8(c.start), QString::fromUtf8(c.second), c.kind, c.base, c.length);
    // Stops here on a mismatch, because ok decides which of the other fields are worth comparing.
    ASSERT_EQ(r.ok, c.ok) << r.message.toStdString();
    if (c.ok) {
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
        EXPECT_EQ(r.clipped, c.clipped);
        // A note appears exactly when the range was cut.
        EXPECT_EQ(r.note.isEmpty(), !c.clipped);
        EXPECT_NE(r.note.toStdString().find(c.message), std::string::npos) << r.note.toStdString();
    } else {
        EXPECT_NE(r.message.toStdString().find(c.message), std::string::npos) << r.message.toStdString();
        EXPECT_EQ(r.field, c.field);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeRulesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest wants parameter names unique and free of blanks and
                             // punctuation, so "dec end" becomes dec_end. Two rows whose
                             // descriptions differ only in punctuation would collide.
                             std::string name;
                             // The cast matters where char is signed: std::isalnum is undefined
                             // for negative values other than EOF.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
