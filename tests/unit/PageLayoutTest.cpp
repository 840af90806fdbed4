#include "KeyCases.h"

#include "view/PageLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::array<unsigned char, 256> CharTable(int codePage)
{
    std::array<unsigned char, 256> table{};
    BuildCharTable(table.data(), codePage);
    return table;
}

// The page text for a file whose bytes are file, shown from top, one string per line with its
// terminating NUL left off (the test checks the NUL separately).
std::vector<std::string> PageLines(const std::vector<unsigned char>& file, FileOffset top, const PageGeometry& g,
                                   int radix)
{
    std::vector<unsigned char> data(size_t(g.pageBytes), 0);
    for (int j = 0; j < g.pageBytes && size_t(top) + size_t(j) < file.size(); ++j)
        data[size_t(j)] = file[size_t(top) + size_t(j)];
    std::vector<char> text(size_t(g.lineLength) * size_t(g.rows), 'x');
    const auto table = CharTable(1);
    FormatPage(text.data(), data.data(), top, FileOffset(file.size()), g, radix, table.data());
    std::vector<std::string> lines;
    for (int r = 0; r < g.rows; ++r) {
        const char* line = text.data() + size_t(r) * size_t(g.lineLength);
        EXPECT_EQ(line[g.lineLength - 1], '\0') << "line " << r;
        lines.emplace_back(line, size_t(g.lineLength - 1));
    }
    return lines;
}

std::vector<unsigned char> Counting(int n, int first = 0)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[size_t(i)] = static_cast<unsigned char>(first + i);
    return bytes;
}

}  // namespace

// --- Page text ---------------------------------------------------------------------------

TEST(PageText, HexExampleOfFortyBytes)
{
    const PageGeometry g = ComputeLayout(632, 48, 8, 16, 2);
    ASSERT_EQ(g.bytesPerLine, 16);
    ASSERT_EQ(g.rows, 3);
    ASSERT_EQ(g.lineLength, 77);
    const auto lines = PageLines(Counting(40, 0x41), 0, g, 3);
    EXPECT_EQ(lines[0], "00000000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP");
    EXPECT_EQ(lines[1], "00000010: 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F 60   QRSTUVWXYZ[\\]^_`");
    EXPECT_EQ(lines[2], "00000020: 61 62 63 64 65 66 67 68                           abcdefgh        ");
}

TEST(PageText, BinExampleWithCyrillicAndAZeroByte)
{
    const PageGeometry g = ComputeLayout(632, 32, 8, 16, 8);
    ASSERT_EQ(g.bytesPerLine, 6);
    ASSERT_EQ(g.lineLength, 73);
    const auto lines = PageLines({0x48, 0x69, 0x21, 0x00, 0xC0, 0xFF}, 0, g, 0);
    EXPECT_EQ(lines[0], "00000000: 01001000 01101001 00100001 00000000 11000000 11111111   Hi! \xC0\xFF");
    EXPECT_EQ(lines[1], std::string(72, ' '));
}

TEST(PageText, APageOffTheLineGridShowsItsOwnAddresses)
{
    const PageGeometry g = ComputeLayout(632, 48, 8, 16, 2);
    const auto lines = PageLines(Counting(1000), 1, g, 3);
    EXPECT_EQ(lines[0], "00000001: 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10   \x01\x02\x03\x04\x05\x06\x07\x08\x09"
                        "\x0A\x0B\x0C\x0D\x0E\x0F\x10");
    EXPECT_EQ(lines[1].substr(0, 12), "00000011: 11");
    EXPECT_EQ(lines[2].substr(0, 12), "00000021: 21");
}

TEST(PageText, LinesWithoutBytesAreBlankAndBytesBeyondTheEndAreNotShown)
{
    const PageGeometry g = ComputeLayout(632, 48, 8, 16, 2);
    // The page buffer holds bytes past the file's end; they must not show.
    std::vector<unsigned char> data(size_t(g.pageBytes), 0x77);
    std::vector<char> text(size_t(g.lineLength) * size_t(g.rows), 'x');
    const auto table = CharTable(1);
    FormatPage(text.data(), data.data(), 0, 17, g, 3, table.data());
    EXPECT_EQ(std::string(text.data() + 77, 76),
              "00000010: 77" + std::string(48, ' ') + "w" + std::string(15, ' '));
    EXPECT_EQ(std::string(text.data() + 154, 76), std::string(76, ' '));

    // No file, or a page at the file's end: every line is blank.
    FormatPage(text.data(), data.data(), 0, 0, g, 3, table.data());
    for (int r = 0; r < g.rows; ++r)
        EXPECT_EQ(std::string(text.data() + r * 77, 76), std::string(76, ' ')) << "line " << r;
}

// One byte formatted anew over a page gives the page FormatPage gives for the changed bytes, in
// every radix, at a line's first and last byte and on a page with a widened address column.
TEST(PageText, OneByteFormattedAnewMatchesTheWholePage)
{
    struct Case {
        int radix;
        FileOffset length;
        int index;
    };
    const Case cases[] = {{0, 100, 0}, {1, 100, 15}, {2, 100, 33}, {3, 100, 47}, {3, FileOffset(1) << 40, 20}};
    const auto table = CharTable(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radix * 1000 + c.index);
        const PageGeometry g = ComputeLayout(632, 64, 8, 16, DigitsForRadix(c.radix), AddressDigits(c.length));
        ASSERT_GT(g.pageBytes, c.index);
        std::vector<unsigned char> data(size_t(g.pageBytes));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i * 7 + 1);
        const size_t size = size_t(g.lineLength) * size_t(g.rows);
        std::vector<char> patched(size), fresh(size);
        FormatPage(patched.data(), data.data(), 0, c.length, g, c.radix, table.data());
        data[size_t(c.index)] = 0xE5;  // a digit of its own in every radix, and a character
        FormatPageByte(patched.data(), c.index, 0xE5, g, c.radix, table.data());
        FormatPage(fresh.data(), data.data(), 0, c.length, g, c.radix, table.data());
        EXPECT_EQ(std::string(patched.begin(), patched.end()), std::string(fresh.begin(), fresh.end()));
    }
}

TEST(FormatByteTest, AllRadices)
{
    struct Case {
        unsigned value;
        int radix;
        const char* digits;
    };
    static constexpr Case kCases[] = {
        {5, 0, "00000101"}, {255, 0, "11111111"}, {0, 0, "00000000"}, {255, 1, "377"}, {8, 1, "010"},
        {7, 2, "007"},      {255, 2, "255"},      {100, 2, "100"},    {10, 3, "0A"},   {0xF0, 3, "F0"},
    };
    for (const Case& c : kCases) {
        char out[10];
        std::fill(std::begin(out), std::end(out), '#');
        FormatByte(c.value, c.radix, out);
        const int digits = DigitsForRadix(c.radix);
        EXPECT_EQ(std::string(out, size_t(digits)), c.digits) << c.value << " in radix " << c.radix;
        EXPECT_EQ(out[digits], '#') << "no terminator is written";
    }
}

// --- Layout and clamp --------------------------------------------------------------------

TEST(ComputeLayoutTest, SizesFromTinyToNormal)
{
    struct Case {
        int cx, cy, digits;
        int rows, bytesPerLine, lineLength;
    };
    // w = 8, h = 16. Two bytes need 12 + 2 (D + 2) columns; below 12 + 3 (D + 2) there are two.
    static constexpr Case kCases[] = {
        {632, 256, 2, 16, 16, 77},  // 79 columns: the worked examples' width
        {632, 256, 8, 16, 6, 73},
        {632, 256, 3, 16, 13, 78},
        {640, 260, 2, 16, 17, 81},
        {8 * 24 - 1, 47, 2, 2, 2, 21},  // one pixel short of 3 bytes, three lines
        {8 * 24, 48, 2, 3, 3, 25},
        {8 * 27 - 1, 16, 3, 2, 2, 23},
        {8 * 42 - 1, 256, 8, 16, 2, 33},
        {8 * 42, 256, 8, 16, 3, 43},
        {40, 16, 2, 2, 2, 21},  // narrower than the address
        {1, 1, 8, 2, 2, 33},
        {0, 0, 2, 2, 2, 21},
    };
    for (const Case& c : kCases) {
        const PageGeometry g = ComputeLayout(c.cx, c.cy, 8, 16, c.digits);
        SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy << ", D = " << c.digits);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.bytesPerLine, c.bytesPerLine);
        EXPECT_EQ(g.pageBytes, c.rows * c.bytesPerLine);
        EXPECT_EQ(g.lineLength, c.lineLength);
    }
}

TEST(ClampPositionTest, Cases)
{
    struct Case {
        FileOffset top;
        int caret;
        FileOffset length;
        FileOffset wantTop;
        int wantCaret;
    };
    static constexpr Case kCases[] = {
        {0, 0, 0, 0, 0},          // empty file
        {300, 40, 0, 0, 0},       // empty file after a long one
        {0, 150, 100, 0, 99},     // shorter than a page: the caret on the last byte
        {40, 20, 100, 0, 20},     // shorter than a page: the page starts at 0
        {800, 10, 1000, 744, 10}, // the page may not run past the end
        {900, 300, 1000, 744, 255},
        {0, 300, 1000, 0, 255},
        {-5, -3, 1000, 0, 0},
        {744, 255, 1000, 744, 255}, // in range: unchanged
        {0, 255, 256, 0, 255},      // exactly one page
        {0, 5, 1, 0, 0},
        // Files beyond 32 bits, up to the largest: no difference may wrap.
        {FileOffset(1) << 40, 300, FileOffset(1) << 40, (FileOffset(1) << 40) - 256, 255},
        {(FileOffset(1) << 40) - 100, 10, FileOffset(1) << 40, (FileOffset(1) << 40) - 256, 10},
        {-(FileOffset(1) << 62), 7, FileOffset(1) << 40, 0, 7},
        {INT64_MIN, 7, INT64_MAX, 0, 7},
        {INT64_MAX, 0, INT64_MAX, INT64_MAX - 256, 0},
    };
    for (const Case& c : kCases) {
        FileOffset top = c.top;
        int caret = c.caret;
        ClampPosition(top, caret, c.length, 256);
        EXPECT_EQ(top, c.wantTop) << c.top << "/" << c.caret << " in " << c.length;
        EXPECT_EQ(caret, c.wantCaret) << c.top << "/" << c.caret << " in " << c.length;
    }
}

// --- Code-page tables --------------------------------------------------------------------

TEST(CharTableTest, DosSpotValues)
{
    const auto dos = CharTable(0);
    static constexpr std::pair<int, int> kSpots[] = {
        {0x00, 0x20}, {0x41, 0x41}, {0x80, 0xC0}, {0xAF, 0xEF}, {0xB0, 0xB0}, {0xBF, 0xBF},
        {0xC0, 0x80}, {0xDF, 0x9F}, {0xE0, 0xF0}, {0xEF, 0xFF}, {0xF0, 0xA8}, {0xF9, 0x95},
        {0xFB, 0x5F}, {0xFC, 0xB9}, {0xFE, 0x5F}, {0xFF, 0x5F},
    };
    for (const auto& [byte, shown] : kSpots)
        EXPECT_EQ(int(dos[size_t(byte)]), shown) << "byte " << byte;
    for (int i = 0; i < 256; ++i)
        EXPECT_NE(dos[size_t(i)], 0) << "byte " << i << ": a NUL would end the line";
}

TEST(CharTableTest, DosThenWindowsIsTheWindowsTable)
{
    std::array<unsigned char, 256> table{};
    BuildCharTable(table.data(), 0);
    BuildCharTable(table.data(), 1);
    std::array<unsigned char, 256> windows{};
    windows[0] = 0x20;
    for (int i = 1; i < 256; ++i)
        windows[size_t(i)] = static_cast<unsigned char>(i);
    EXPECT_EQ(table, windows);
    EXPECT_EQ(CharTable(1), windows);
    // Rebuilt from the identity each time: DOS twice is still the DOS table.
    BuildCharTable(table.data(), 0);
    BuildCharTable(table.data(), 0);
    EXPECT_EQ(table, CharTable(0));
}

// --- Status texts and scroll scale -------------------------------------------------------

TEST(FormatByteInfoTest, Panes)
{
    struct Case {
        unsigned value;
        FileOffset offset;
        std::array<const char*, 6> panes;
    };
    static const Case kCases[] = {
        {0x00, 0, {"00000000", "000", "000", "00", "00000000", "0000000000"}},
        {0xFF, 2147483646, {"11111111", "377", "255", "FF", "7FFFFFFE", "2147483646"}},
        {0x05, 5, {"00000101", "005", "005", "05", "00000005", "0000000005"}},
        {0x0A, 26, {"00001010", "012", "010", "0A", "0000001A", "0000000026"}},
    };
    for (const Case& c : kCases) {
        const auto panes = FormatByteInfo(c.value, c.offset);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(panes[size_t(i)], QLatin1String(c.panes[size_t(i)])) << "byte " << c.value << ", pane " << i + 1;
    }
}

TEST(ScrollScaleTest, PageAndPosition)
{
    struct Case {
        int pageBytes;
        FileOffset length;
        FileOffset top;
        int page;
        int position;
    };
    static constexpr Case kCases[] = {
        {256, 1000, 744, 8388, 24378},
        {256, 1000, 0, 8388, 0},
        {256, 10'000'000, 5'000'000, 1, 16383},
        {256, 256, 0, 32767, 0},                       // exactly one page
        {256, 2147483647, 2147483391, 1, 32766},       // the largest file, its last page
        {96, 2147483647, 1'073'741'823, 1, 16383},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ScrollPageSize(c.pageBytes, c.length), c.page) << c.pageBytes << " of " << c.length;
        EXPECT_EQ(ScrollPosition(c.top, c.length), c.position) << c.top << " of " << c.length;
    }
}

TEST(ScrollScaleTest, TrackedThumbGivesALineStart)
{
    EXPECT_EQ(TrackedTopOffset(16384, 1000, 16), 496);
    EXPECT_EQ(TrackedTopOffset(24380, 1000, 16), 736);  // the thumb's lowest place with a page of 8388
    EXPECT_EQ(TrackedTopOffset(0, 1000, 16), 0);
    EXPECT_EQ(TrackedTopOffset(32767, 2147483647, 16), 2147483632);
    EXPECT_EQ(TrackedTopOffset(16385, 2147483647, 13), 1073840118);
}

// --- Key steps ---------------------------------------------------------------------------

class ApplyKeyTest : public testing::TestWithParam<KeyCase>
{
};

TEST_P(ApplyKeyTest, Step)
{
    const KeyCase& c = GetParam();
    const KeyStep step = ApplyKey(c.vk, c.ctrl, c.top, c.caret, c.length, kCasePageBytes, kCaseBytesPerLine);
    EXPECT_EQ(step.top, c.wantTop);
    EXPECT_EQ(step.caret, c.wantCaret);
}

INSTANTIATE_TEST_SUITE_P(Keys, ApplyKeyTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(ApplyKeyEdges, EmptyFileStaysAtTheStart)
{
    for (unsigned vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT}) {
        for (bool ctrl : {false, true}) {
            const KeyStep step = ApplyKey(vk, ctrl, 0, 0, 0, 256, 16);
            EXPECT_EQ(step.top, 0) << vk << (ctrl ? " with Ctrl" : "");
            EXPECT_EQ(step.caret, 0) << vk << (ctrl ? " with Ctrl" : "");
        }
    }
}

TEST(ApplyKeyEdges, StepsNearTheLargestFileDoNotWrap)
{
    const FileOffset n = 2147483647;
    const FileOffset last = n - 256;
    KeyStep step = ApplyKey(VK_NEXT, false, last - 10, 3, n, 256, 16);
    EXPECT_EQ(step.top, last);
    EXPECT_EQ(step.caret, 255);
    step = ApplyKey(VK_RIGHT, true, last, 7, n, 256, 16);
    EXPECT_EQ(step.top, last);
    EXPECT_EQ(step.caret, 255);
    step = ApplyKey(VK_END, true, 0, 0, n, 256, 16);
    EXPECT_EQ(step.top, last);
    EXPECT_EQ(step.caret, 255);
}

// --- Files beyond 2 GiB ------------------------------------------------------------------

namespace {

constexpr FileOffset kTiB = FileOffset(1) << 40;

// One HEX line of the file's last byte (0x41), at 80 columns of 8 pixels and four rows: the
// address width sets how many bytes a line holds, and every column after the address moves with it.
TEST(LargeFileLayout, AddressWidthAndLineFollowTheLastOffset)
{
    struct Case {
        FileOffset length;
        int addressDigits;
        int bytesPerLine;
        int lineLength;
        const char* address;  // of the last byte, also status pane 5
        const char* decimal;  // status pane 6
    };
    static constexpr Case kCases[] = {
        {INT32_MAX, 8, 17, 81, "7FFFFFFE", "2147483646"},
        {FileOffset(1) << 31, 8, 17, 81, "7FFFFFFF", "2147483647"},
        {(FileOffset(1) << 32) - 1, 8, 17, 81, "FFFFFFFE", "4294967294"},
        {FileOffset(1) << 32, 8, 17, 81, "FFFFFFFF", "4294967295"},
        {(FileOffset(1) << 32) + 1, 9, 16, 78, "100000000", "4294967296"},
        {kTiB, 10, 16, 79, "FFFFFFFFFF", "1099511627775"},
        {INT64_MAX, 16, 15, 81, "7FFFFFFFFFFFFFFE", "9223372036854775806"},
    };
    const auto table = CharTable(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        const int A = AddressDigits(c.length);
        ASSERT_EQ(A, c.addressDigits);
        const PageGeometry g = ComputeLayout(640, 64, 8, 16, 2, A);
        EXPECT_EQ(g.bytesPerLine, c.bytesPerLine);
        EXPECT_EQ(g.lineLength, c.lineLength);
        EXPECT_EQ(NumericColumn(g), A + 2);

        std::vector<unsigned char> data(size_t(g.pageBytes), 0x41);
        std::vector<char> text(size_t(g.lineLength) * size_t(g.rows), 'x');
        FormatPage(text.data(), data.data(), c.length - 1, c.length, g, 3, table.data());
        std::string want(size_t(g.lineLength - 1), ' ');
        want.replace(0, size_t(A), c.address);
        want[size_t(A)] = ':';
        want.replace(size_t(A + 2), 2, "41");
        want[size_t(g.lineLength - g.bytesPerLine - 1)] = 'A';
        EXPECT_EQ(std::string(text.data(), size_t(g.lineLength - 1)), want);
        EXPECT_EQ(std::string(text.data() + g.lineLength, size_t(g.lineLength - 1)),
                  std::string(size_t(g.lineLength - 1), ' '));

        const auto panes = FormatByteInfo(0x41, c.length - 1, c.length);
        EXPECT_EQ(panes[4], QLatin1String(c.address));
        EXPECT_EQ(panes[5], QLatin1String(c.decimal));
        // The first byte's panes are as wide as the last one's, so the bar does not grow under way.
        const auto first = FormatByteInfo(0, 0, c.length);
        EXPECT_EQ(first[4], QString(A, QLatin1Char('0')));
        EXPECT_EQ(first[5].size(), qsizetype(std::strlen(c.decimal)));
    }
}

// The addresses of a page across 2^32 keep all their digits: none may wrap to 32 bits.
TEST(LargeFileLayout, APageAcrossFourGibibytesShowsFullAddresses)
{
    const FileOffset length = (FileOffset(1) << 32) + 100;
    const PageGeometry g = ComputeLayout(78 * 8, 32, 8, 16, 2, AddressDigits(length));
    ASSERT_EQ(g.bytesPerLine, 16);
    std::vector<unsigned char> data(size_t(g.pageBytes), 0);
    std::vector<char> text(size_t(g.lineLength) * size_t(g.rows), 'x');
    const auto table = CharTable(1);
    FormatPage(text.data(), data.data(), 0xFFFFFFF8, length, g, 3, table.data());
    EXPECT_EQ(std::string(text.data(), 10), "0FFFFFFF8:");
    EXPECT_EQ(std::string(text.data() + g.lineLength, 10), "100000008:");
}

TEST(LargeFileLayout, KeyStepsNearTheEndOfATebibyte)
{
    const FileOffset last = kTiB - 256;
    const FileOffset g4 = FileOffset(1) << 32;
    const KeyCase kCases[] = {
        {"CtrlEnd", kTiB, 0, 0, VK_END, true, last, 255, Repaint::Page},
        {"PageDownOntoTheLastPage", kTiB, last - 10, 3, VK_NEXT, false, last, 255, Repaint::Page},
        {"PageDownOnTheLastPage", kTiB, last, 3, VK_NEXT, false, last, 255, Repaint::Caret},
        {"RightOnTheLastByte", kTiB, last, 255, VK_RIGHT, false, last, 255, Repaint::None},
        {"DownOnTheLastLine", kTiB, last, 250, VK_DOWN, false, last, 255, Repaint::Caret},
        {"CtrlRightOnTheLastPage", kTiB, last, 7, VK_RIGHT, true, last, 255, Repaint::Caret},
        {"PageUpFromTheEnd", kTiB, last, 5, VK_PRIOR, false, last - 256, 5, Repaint::Page},
        {"CtrlHome", kTiB, last, 200, VK_HOME, true, 0, 0, Repaint::Page},
        {"UpAcrossFourGibibytes", kTiB, g4, 0, VK_UP, false, g4 - 16, 0, Repaint::Page},
        {"LeftAcrossFourGibibytes", kTiB, g4, 0, VK_LEFT, false, g4 - 16, 15, Repaint::Page},
        {"CtrlEndOfTheLargestFile", INT64_MAX, 0, 0, VK_END, true, INT64_MAX - 256, 255, Repaint::Page},
        {"PageDownAtTheLargestFile", INT64_MAX, INT64_MAX - 256, 0, VK_NEXT, false, INT64_MAX - 256, 255,
         Repaint::Caret},
    };
    for (const KeyCase& c : kCases) {
        const KeyStep step = ApplyKey(c.vk, c.ctrl, c.top, c.caret, c.length, 256, 16);
        EXPECT_EQ(step.top, c.wantTop) << c.name;
        EXPECT_EQ(step.caret, c.wantCaret) << c.name;
    }
}

// A page of four lines of 16 bytes (address of 10 digits, so the line is 79 columns).
TEST(LargeFileLayout, HitTestNearTheEndOfATebibyte)
{
    const PageGeometry g = ComputeLayout(640, 64, 8, 16, 2, AddressDigits(kTiB));
    ASSERT_EQ(g.bytesPerLine, 16);
    ASSERT_EQ(g.lineLength, 79);
    struct Case {
        int column, row;
        FileOffset top;
        bool hit;
        int index, pane;
    };
    const Case kCases[] = {
        {11, 3, kTiB - 64, false, 0, 0},  // the space after the colon
        {12, 3, kTiB - 64, true, 48, 0},  // the first digit of the line's first byte
        {59, 3, kTiB - 64, true, 63, 0},  // the space after the last byte's digits
        {60, 0, kTiB - 64, false, 0, 0},  // the separator's gap
        {62, 0, kTiB - 64, true, 0, 1},   // the first character
        {77, 3, kTiB - 64, true, 63, 1},  // the file's last byte
        {78, 3, kTiB - 64, false, 0, 0},  // the terminator's column
        {21, 0, kTiB - 4, true, 3, 0},    // a short page: its last byte
        {24, 0, kTiB - 4, false, 0, 0},   // and one past the end of the file
    };
    for (const Case& c : kCases) {
        const HitResult r = HitTestPoint(c.column * 8 + 3, c.row * 16 + 5, g, 2, 8, 16, c.top, kTiB);
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", row " << c.row);
        EXPECT_EQ(r.hit, c.hit);
        if (r.hit && c.hit) {
            EXPECT_EQ(r.index, c.index);
            EXPECT_EQ(r.pane, c.pane);
        }
    }
}

// Both ends and the middle of the scale, a page of 256 bytes, 16 bytes per line. The tracked
// offset at the bottom is the file's length itself, which the view's clamp turns into the last
// page; the products need more than 64 bits only for the largest file.
TEST(LargeFileLayout, ScrollScale)
{
    struct Case {
        FileOffset length;
        int lastPagePosition;
        FileOffset trackedMiddle;
        FileOffset trackedBottom;
        FileOffset trackedBelowBottom;
    };
    static constexpr Case kCases[] = {
        {FileOffset(1) << 31, 32766, 1073774592, FileOffset(1) << 31, 2147418096},
        {FileOffset(1) << 32, 32766, 2147549184, FileOffset(1) << 32, 4294836208},
        {kTiB, 32766, 549772591616, kTiB, 1099478072304},
        {INT64_MAX, 32766, 4611826760210841600, 9223372036854775792, 9223090553287868400},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        EXPECT_EQ(ScrollPageSize(256, c.length), 1);
        EXPECT_EQ(ScrollPosition(0, c.length), 0);
        EXPECT_EQ(ScrollPosition(c.length / 2, c.length), 16383);
        EXPECT_EQ(ScrollPosition(c.length - 256, c.length), c.lastPagePosition);
        EXPECT_EQ(TrackedTopOffset(0, c.length, 16), 0);
        EXPECT_EQ(TrackedTopOffset(16384, c.length, 16), c.trackedMiddle);
        EXPECT_EQ(TrackedTopOffset(kScrollMax, c.length, 16), c.trackedBottom);
        EXPECT_EQ(TrackedTopOffset(kScrollMax - 1, c.length, 16), c.trackedBelowBottom);

        FileOffset top = TrackedTopOffset(kScrollMax, c.length, 16);
        int caret = 0;
        ClampPosition(top, caret, c.length, 256);
        EXPECT_EQ(top, c.length - 256);
    }
}

}  // namespace
