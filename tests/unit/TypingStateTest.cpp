#include "view/input/TypingState.h"

#include "view/PageLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A write as the view would make it, with the index of the event of the script that made it.
struct Write {
    // Counted from zero in events, not in script characters: in "=41=42" the second write belongs
    // to event 1.
    int event;
    FileOffset offset;
    // Wider than a byte so that a failure message prints a number; an unsigned char would be
    // streamed as a character.
    unsigned value;
    // False when the write continues the run of typing that made the write before it.
    bool startsStep;

    bool operator==(const Write&) const = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages. The base is set back
// to decimal because std::hex stays in force on the stream.
std::ostream& operator<<(std::ostream& os, const Write& w)
{
    return os << "{event " << w.event << ", offset " << w.offset << ", value 0x" << std::hex << w.value << std::dec
              << (w.startsStep ? ", new step}" : ", same step}");
}

// A script of what the view hands the state: characters are typed in the numeric pane, except
//   <  Left          >  Right          !  Esc           #  Commit (a command, the other pane)
//   @n Place on byte n (one decimal digit)               =hh  a whole byte typed (character pane)
// The letter per event says what came of it: A accepted (for Esc: a byte put back; for Commit
// and Place: a byte written), R refused (a beep), I nothing.
struct ScriptCase {
    // Becomes part of the test's name, so it holds only letters and digits and is unique within
    // its table.
    const char* name;
    int radix;
    Bytes file;
    FileOffset start;
    const char* script;
    const char* results;
    std::vector<Write> writes;
    FileOffset offset;  // the caret at the end
    // Counted from zero at the leftmost digit of the byte the caret is on.
    int digit;
    bool halfTyped;
};

std::ostream& operator<<(std::ostream& os, const ScriptCase& c)
{
    return os << c.name;
}

char Letter(TypingResult r)
{
    return r == TypingResult::Accepted ? 'A' : r == TypingResult::Refused ? 'R' : 'I';
}

// Setting bit 0x20 turns an upper-case letter into its lower-case one: 'D' becomes 'd' and gives
// 13. Nothing is checked, so a script must put two hex digits after '='.
int Hex(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

class TypingScript : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(TypingScript, WritesEachByteOnceWhenTheCaretLeavesIt)
{
    const ScriptCase& c = GetParam();
    Bytes file = c.file;
    CTypingState state(c.radix, FileOffset(file.size()));
    // Nothing is half typed yet, so the result of this call is not looked at.
    state.Place(c.start);
    // The view's own caret, moved only as the outcomes say.
    FileOffset caret = state.Offset();
    std::string results;
    std::vector<Write> writes;
    // Must run before the event's letter is added, since the length of results serves as the
    // event's index. A failed assertion returns from the lambda only, but does so before the bad
    // offset can index the file.
    auto take = [&](const std::optional<TypedByte>& w) {
        if (!w)
            return;
        ASSERT_GE(w->offset, 0);
        ASSERT_LT(w->offset, FileOffset(file.size()));
        writes.push_back({int(results.size()), w->offset, w->value, w->startsStep});
        // Later digits build on the written value. In LastByteKeepsTheCaret, "4D" writes 0x4D and
        // the caret stays on the low digit, so "E" gives 0x4E; over the old 0x22 it would give
        // 0x2E.
        file[size_t(w->offset)] = w->value;
    };
    auto apply = [&](const TypingOutcome& out) {
        take(out.write);
        results += Letter(out.result);
        caret += out.byteStep;
    };
    for (const char* p = c.script; *p; ++p) {
        switch (*p) {
        case '<': apply(state.Left()); break;
        case '>': apply(state.Right()); break;
        // Esc may move the caret to another digit but not to another byte, so the view's caret is
        // left alone.
        case '!': results += state.Escape() ? 'A' : 'I'; break;
        case '#': {
            const auto w = state.Commit();
            take(w);
            results += w ? 'A' : 'I';
            break;
        }
        case '@': {
            // Place takes an absolute offset, so the caret is set here rather than stepped. The
            // increment also uses up the digit after '@'.
            caret = *++p - '0';
            const auto w = state.Place(caret);
            take(w);
            results += w ? 'A' : 'I';
            break;
        }
        case '=': {
            const int value = Hex(p[1]) * 16 + Hex(p[2]);
            // Skips the two hex digits; the loop's own increment then passes the '='.
            p += 2;
            apply(state.TypeByte(static_cast<unsigned char>(value)));
            break;
        }
        default: {
            // An empty file has no byte under the caret, so zero stands in and the vector is not
            // indexed.
            const unsigned char current = file.empty() ? 0 : file[size_t(state.Offset())];
            // Going through unsigned char keeps a negative char from turning into a huge code
            // point.
            apply(state.TypeDigit(char32_t(static_cast<unsigned char>(*p)), current));
            break;
        }
        }
        ASSERT_EQ(caret, state.Offset()) << "after event " << results.size() - 1;
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(state.Offset(), c.offset);
    EXPECT_EQ(state.Digit(), c.digit);
    EXPECT_EQ(state.IsHalfTyped(), c.halfTyped);
    // Once nothing is half typed, the page shows the file as it is.
    if (!c.halfTyped) {
        for (size_t i = 0; i < file.size(); ++i)
            EXPECT_EQ(state.Shown(FileOffset(i), file[i]), file[i]) << "byte " << i;
    }
}

const ScriptCase kHexCases[] = {
    {"ReplacesAndAdvances", 3, {0x00, 0x11, 0x22}, 0, "4D", "AA", {{1, 0, 0x4D, true}}, 1, 0, false},
    {"EitherCaseOneRun", 3, {0x00, 0x11, 0x22}, 0, "4d5A", "AAAA", {{1, 0, 0x4D, true}, {3, 1, 0x5A, false}}, 2, 0, false},
    // The last byte complete, a digit after it has nowhere to go: refused, not written over
    // the low digit; a move of the caret takes typing up again.
    {"LastByteKeepsTheCaret", 3, {0x00, 0x11, 0x22}, 2, "4DE", "AAR", {{1, 2, 0x4D, true}}, 2, 1, false},
    {"LastByteAfterAMove", 3, {0x00, 0x11, 0x22}, 2, "4D<E", "AAAA", {{1, 2, 0x4D, true}}, 2, 1, true},
    {"HalfTypedWritesNothing", 3, {0x00, 0x11, 0x22}, 1, "7", "A", {}, 1, 1, true},
    {"EscPutsTheByteBack", 3, {0x00, 0x11, 0x22}, 1, "7!", "AA", {}, 1, 0, false},
    {"EscWithNothingHalfTyped", 3, {0x00, 0x11, 0x22}, 1, "!", "I", {}, 1, 0, false},
    {"EscKeepsTheBytesWritten", 3, {0x00, 0x11, 0x22}, 0, "4D5!", "AAAA", {{1, 0, 0x4D, true}}, 1, 0, false},
    {"BackspaceDoesNothing", 3, {0x00, 0x11, 0x22}, 0, "4\bD\b", "AIAI", {{2, 0, 0x4D, true}}, 1, 0, false},
    {"NotDigits", 3, {0x00, 0x11, 0x22}, 0, "gx G-", "IIIII", {}, 0, 0, false},
    {"RightWritesTheHalfTypedByte", 3, {0x00, 0x11, 0x22}, 0, "4>", "AA", {{1, 0, 0x40, true}}, 1, 0, false},
    {"LeftAndRightWithinTheByte", 3, {0x00, 0x11, 0x22}, 0, "4<5D", "AAAA", {{3, 0, 0x5D, true}}, 1, 0, false},
    {"LeftWritesWhenLeavingTheByte", 3, {0x00, 0x11, 0x22}, 1, "7<<", "AAA", {{2, 1, 0x71, true}}, 0, 1, false},
    {"MovingBackStartsANewStep", 3, {0x00, 0x11, 0x22}, 0, "4D<<5A", "AAAAAA", {{1, 0, 0x4D, true}, {5, 0, 0x5A, true}}, 1, 0, false},
    {"LeftWithinTheByteEndsTheRun", 3, {0x00, 0x11, 0x22}, 0, "4D5<AB", "AAAAAA", {{1, 0, 0x4D, true}, {5, 1, 0xAB, true}}, 2, 0, false},
    {"RightWithinTheByteEndsTheRun", 3, {0x00, 0x11, 0x22}, 0, "4D>5", "AAAA", {{1, 0, 0x4D, true}, {3, 1, 0x15, true}}, 2, 0, false},
    {"LeftAtTheFileStart", 3, {0x00, 0x11, 0x22}, 0, "<", "I", {}, 0, 0, false},
    {"RightAtTheFileEnd", 3, {0x00, 0x11, 0x22}, 2, ">>", "AI", {}, 2, 1, false},
    {"CommitWritesOnce", 3, {0x00, 0x11, 0x22}, 0, "4##", "AAI", {{1, 0, 0x40, true}}, 0, 1, false},
    {"CommitEndsTheRun", 3, {0x00, 0x11, 0x22}, 0, "4D#5A", "AAIAA", {{1, 0, 0x4D, true}, {4, 1, 0x5A, true}}, 2, 0, false},
    {"PlaceWhereTypingWentKeepsTheRun", 3, {0x00, 0x11, 0x22}, 0, "4D@15A", "AAIAA", {{1, 0, 0x4D, true}, {4, 1, 0x5A, false}}, 2, 0, false},
    {"PlaceElsewhereEndsTheRun", 3, {0x00, 0x11, 0x22}, 0, "4D@25A", "AAIAA", {{1, 0, 0x4D, true}, {4, 2, 0x5A, true}}, 2, 1, false},
    {"PlaceElsewhereWritesTheHalfTypedByte", 3, {0x00, 0x11, 0x22}, 0, "4@2", "AA", {{1, 0, 0x40, true}}, 2, 0, false},
    {"PlaceOnTheSameByteWritesNothing", 3, {0x00, 0x11, 0x22}, 0, "4@0", "AI", {}, 0, 1, true},
    {"WholeBytesOneRun", 3, {0x00, 0x11, 0x22}, 0, "=41=42", "AA", {{0, 0, 0x41, true}, {1, 1, 0x42, false}}, 2, 0, false},
    {"WholeByteOverAHalfTypedOne", 3, {0x00, 0x11, 0x22}, 0, "7=41", "AA", {{1, 0, 0x41, true}}, 1, 0, false},
    {"WholeByteOnTheLastByte", 3, {0x00, 0x11, 0x22}, 2, "=41=42", "AR", {{0, 2, 0x41, true}}, 2, 0, false},
    {"EmptyFile", 3, {}, 0, "4<>=41#", "IIIII", {}, 0, 0, false},
};
// Names each test after its case instead of its index. Tables may share a case name, since the
// prefix given here keeps them apart.
INSTANTIATE_TEST_SUITE_P(Hex, TypingScript, ::testing::ValuesIn(kHexCases),
                         [](const auto& info) { return std::string(info.param.name); });

const ScriptCase kDecCases[] = {
    {"ReplacesAndAdvances", 2, {0, 99, 200}, 0, "255", "AAA", {{2, 0, 255, true}}, 1, 0, false},
    {"AboveTheByteIsRefused", 2, {0, 99, 200}, 0, "3", "R", {}, 0, 0, false},
    // A refused digit starts no typing: Esc after it has nothing to put back.
    {"RefusedThenEsc", 2, {0, 99, 200}, 0, "3!", "RI", {}, 0, 0, false},
    // The first digit starts the value afresh: "2" over 099 is 200, not 299.
    {"TheFirstDigitStartsAfresh", 2, {0, 99, 200}, 1, "21", "AA", {}, 1, 2, true},
    {"RefusedByTheOtherDigits", 2, {0, 99, 200}, 2, ">6", "AR", {}, 2, 1, false},
    {"EachDigitAgainst255", 2, {0, 99, 200}, 2, "26565", "ARARA", {{4, 2, 255, true}}, 2, 2, false},
    // A digit of HEX is no digit of DEC: refused, with its reason; other characters are no digits.
    {"NotDigits", 2, {0, 99, 200}, 0, "a/:", "RII", {}, 0, 0, false},
    {"EscReturnsToWhereTypingBegan", 2, {0, 99, 200}, 0, ">5!", "AAA", {}, 0, 1, false},
    {"RunOfThree", 2, {0, 99, 200}, 0, "001002003", "AAAAAAAAA", {{2, 0, 1, true}, {5, 1, 2, false}, {8, 2, 3, false}}, 2, 2, false},
};
INSTANTIATE_TEST_SUITE_P(Dec, TypingScript, ::testing::ValuesIn(kDecCases),
                         [](const auto& info) { return std::string(info.param.name); });

const ScriptCase kOctCases[] = {
    {"ReplacesAndAdvances", 1, {0x00, 0xFF}, 0, "377", "AAA", {{2, 0, 0xFF, true}}, 1, 0, false},
    {"AboveTheByteIsRefused", 1, {0x00, 0xFF}, 0, "4", "R", {}, 0, 0, false},
    {"NotDigits", 1, {0x00, 0xFF}, 0, "89a", "RRR", {}, 0, 0, false},
    {"TwoHundredOverSixty", 1, {0x30, 0xFF}, 0, "200", "AAA", {{2, 0, 0x80, true}}, 1, 0, false},
    {"LastByte", 1, {0x00, 0xFF}, 1, "077", "AAA", {{2, 1, 0x3F, true}}, 1, 2, false},
    {"LeftAcrossBytes", 1, {0x00, 0xFF}, 1, "<", "A", {}, 0, 2, false},
};
INSTANTIATE_TEST_SUITE_P(Oct, TypingScript, ::testing::ValuesIn(kOctCases),
                         [](const auto& info) { return std::string(info.param.name); });

const ScriptCase kBinCases[] = {
    {"ReplacesAndAdvances", 0, {0x00, 0xFF}, 0, "10110011", "AAAAAAAA", {{7, 0, 0xB3, true}}, 1, 0, false},
    {"HalfTyped", 0, {0x00, 0xFF}, 1, "0", "A", {}, 1, 1, true},
    {"NotDigits", 0, {0x00, 0xFF}, 0, "2ag", "RRI", {}, 0, 0, false},
    {"RightAcrossBytesWrites", 0, {0x00, 0xFF}, 0, ">>>>>>1>", "AAAAAAAA", {{7, 0, 0x02, true}}, 1, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Bin, TypingScript, ::testing::ValuesIn(kBinCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The digits go where the page shows them: typing a value's digits as FormatByte writes them
// writes that value, and while the byte is half typed the page shows the digits typed so far
// followed by the original's. From zero no prefix of a value exceeds it, so none is refused.
TEST(TypingDigits, FollowThePagesDigitOrder)
{
    for (int radix = 0; radix <= 3; ++radix) {
        const int digits = DigitsForRadix(radix);
        for (unsigned original : {0x00u, 0xA5u}) {
            if (original != 0 && (radix == 1 || radix == 2))
                continue;  // a prefix over a non-zero byte may pass 255 in OCT and DEC
            // Eight characters hold the longest form, BIN. The strings compared below are built
            // with explicit lengths, so no terminator is needed.
            char before[8];
            FormatByte(original, radix, before);
            for (unsigned v = 0; v < 256; ++v) {
                SCOPED_TRACE(testing::Message() << "radix " << radix << " original " << original << " value " << v);
                // Two bytes long, so that the caret has a next byte to move to; on a last byte it
                // would stay where it is.
                CTypingState state(radix, 2);
                char typed[8];
                FormatByte(v, radix, typed);
                std::optional<TypedByte> written;
                for (int i = 0; i < digits; ++i) {
                    const TypingOutcome out = state.TypeDigit(char32_t(typed[i]), static_cast<unsigned char>(original));
                    ASSERT_EQ(out.result, TypingResult::Accepted);
                    // Only the byte's last digit may bring a write; an earlier one would put a
                    // half-typed value in the file.
                    ASSERT_EQ(out.write.has_value(), i == digits - 1);
                    if (out.write) {
                        written = out.write;
                        // With the byte written there is no mix of typed and original digits left
                        // to compare.
                        break;
                    }
                    char shown[8];
                    // With HEX, original 0xA5 and value 0x3C, the page shows 35 after the first
                    // digit: the typed 3, then the original's 5.
                    FormatByte(state.Shown(0, static_cast<unsigned char>(original)), radix, shown);
                    EXPECT_EQ(std::string(shown, size_t(i + 1)), std::string(typed, size_t(i + 1)));
                    EXPECT_EQ(std::string(shown + i + 1, size_t(digits - i - 1)),
                              std::string(before + i + 1, size_t(digits - i - 1)));
                }
                ASSERT_TRUE(written);
                EXPECT_EQ(*written, (TypedByte{0, static_cast<unsigned char>(v), true}));
                EXPECT_EQ(state.Offset(), 1);
                EXPECT_EQ(state.Digit(), 0);
            }
        }
    }
}

// A click on another digit of the half-typed byte moves the caret but does not leave the byte.
TEST(TypingPlace, AnotherDigitOfTheSameByteWritesNothing)
{
    CTypingState state(2, 3);
    state.TypeDigit(U'1', 0);
    state.TypeDigit(U'2', 0);
    ASSERT_EQ(state.Digit(), 2);
    EXPECT_EQ(state.Place(0, 0), std::nullopt);
    EXPECT_TRUE(state.IsHalfTyped());
    EXPECT_EQ(state.Digit(), 0);
    // The digits typed so far, 1 and 2, followed by the original's 0. Moving the caret back to
    // digit 0 has not changed them.
    EXPECT_EQ(state.EditedValue(), 120);
    // Out-of-range digits land on the byte's edge digits.
    EXPECT_EQ(state.Place(0, 7), std::nullopt);
    EXPECT_EQ(state.Digit(), 2);
    // Going to byte 1 does leave byte 0, so its value is handed back now, and -3 lands on digit 0.
    EXPECT_EQ(state.Place(1, -3), (TypedByte{0, 120, true}));
    EXPECT_EQ(state.Digit(), 0);
}

TEST(TypingRadix, ChangingItWritesTheHalfTypedByteAndStartsAtTheFirstDigit)
{
    CTypingState state(3, 4);
    state.Place(2);
    state.TypeDigit(U'7', 0x11);
    ASSERT_TRUE(state.IsHalfTyped());
    // The 7 replaced the high digit of 0x11, hence 0x71. The byte is written under the old radix
    // before the digits are counted anew.
    EXPECT_EQ(state.SetRadix(2), (TypedByte{2, 0x71, true}));
    EXPECT_FALSE(state.IsHalfTyped());
    EXPECT_EQ(state.Offset(), 2);
    EXPECT_EQ(state.Digit(), 0);
    EXPECT_EQ(state.DigitCount(), 3);
    // The same radix again is no change at all.
    state.Right();
    // The caret was moved to digit 1 first, so that a needless reset to digit 0 would show.
    EXPECT_EQ(state.SetRadix(2), std::nullopt);
    EXPECT_EQ(state.Digit(), 1);
}

TEST(TypingFileLength, AHalfTypedByteCutOffByAShorterFileIsDropped)
{
    CTypingState state(3, 4);
    state.Place(3);
    state.TypeDigit(U'7', 0x11);
    EXPECT_FALSE(state.SetFileLength(8)) << "a longer file keeps the byte";
    EXPECT_TRUE(state.IsHalfTyped());
    // True reports that a half-typed byte was lost. With three bytes left offset 3 is gone, and
    // the caret falls back to the new last byte, 2.
    EXPECT_TRUE(state.SetFileLength(3));
    EXPECT_FALSE(state.IsHalfTyped());
    EXPECT_EQ(state.Offset(), 2);
    EXPECT_EQ(state.Commit(), std::nullopt);
    EXPECT_FALSE(state.SetFileLength(0));
    // With no bytes there is nowhere to type, so the digit is ignored rather than refused.
    EXPECT_EQ(state.TypeDigit(U'7', 0).result, TypingResult::Ignored);
}

// Near the largest file the next byte's offset must not wrap.
TEST(TypingFileLength, TheLastByteOfTheLargestFile)
{
    CTypingState state(3, kMaxFileLength);
    state.Place(kMaxFileLength - 2);
    EXPECT_EQ(state.TypeByte(0x41).write, (TypedByte{kMaxFileLength - 2, 0x41, true}));
    EXPECT_EQ(state.Offset(), kMaxFileLength - 1);
    EXPECT_EQ(state.TypeByte(0x42).write, (TypedByte{kMaxFileLength - 1, 0x42, false}));
    EXPECT_EQ(state.Offset(), kMaxFileLength - 1);
    // The last byte is typed: the next has nowhere to go.
    const TypingOutcome past = state.TypeByte(0x43);
    EXPECT_EQ(past.result, TypingResult::Refused);
    EXPECT_EQ(past.refusal, TypingRefusal::PastEnd);
    EXPECT_EQ(past.write, std::nullopt);
}

// Why a digit is refused, for the message pane to say.
TEST(TypingRefusals, EachSaysWhy)
{
    struct Case {
        const char* what;
        int radix;
        const char* before;  // typed first, accepted
        char32_t digit;
        TypingRefusal why;
        int wouldBe;
    };
    const Case kCases[] = {
        {"two in BIN", 0, "", U'2', TypingRefusal::NotOfRadix, 0},
        {"eight in OCT", 1, "", U'8', TypingRefusal::NotOfRadix, 0},
        {"a in DEC", 2, "", U'a', TypingRefusal::NotOfRadix, 0},
        {"four first in OCT", 1, "", U'4', TypingRefusal::TooLarge, 256},
        {"three first in DEC", 2, "", U'3', TypingRefusal::TooLarge, 300},
        {"256 in DEC", 2, "25", U'6', TypingRefusal::TooLarge, 256},
        {"past the last byte", 3, "4142", U'4', TypingRefusal::PastEnd, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CTypingState state(c.radix, 2);
        for (const char* p = c.before; *p; ++p)
            ASSERT_EQ(state.TypeDigit(char32_t(*p), 0).result, TypingResult::Accepted);
        const TypingOutcome out = state.TypeDigit(c.digit, 0);
        EXPECT_EQ(out.result, TypingResult::Refused);
        EXPECT_EQ(out.refusal, c.why);
        EXPECT_EQ(out.wouldBe, c.wouldBe);
        EXPECT_EQ(out.write, std::nullopt);
    }
}

}  // namespace
