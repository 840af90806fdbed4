// The encodings of the character column: byte runs against the cells they give, a run decoded
// from any of its bytes against the same run decoded from its start, KOI8-R against the
// published table, and characters and texts encoded back into bytes.

#include "text/TextEncoding.h"

#include "text/CharEncoder.h"
#include "text/PageCharacters.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

using Bytes = std::vector<unsigned char>;

// Cells written as one character each: the character itself at its first byte, "·" for each
// continuation, "¤" for each malformed byte.
std::u32string Shown(const std::vector<TextCell>& cells)
{
    std::u32string s;
    // The result has one symbol per cell, so its length is the number of bytes decoded, and a
    // comparison fails on a missing cell as well as on a wrong one. The code a continuation
    // carries is dropped here.
    for (const TextCell& c : cells)
        s += c.kind == CellKind::Character ? c.code : c.kind == CellKind::Continuation ? U'·' : U'¤';
    return s;
}

// Decodes from index first to the end of bytes. The offset is where bytes[0] lies in the file, not
// where decoding starts, and first must not exceed bytes.size(), or the unsigned subtraction
// wraps.
std::vector<TextCell> Decode(TextEncoding e, const Bytes& bytes, size_t first = 0, std::int64_t offset = 0)
{
    std::vector<TextCell> cells(bytes.size() - first);
    // The whole buffer is handed over, so the bytes before first serve as look-behind. The cells
    // run to the buffer's last byte, so a character unfinished there counts as cut by the file's
    // end.
    DecodeCells(e, bytes, first, cells.size(), offset, cells.data());
    return cells;
}

std::string Hex(const Bytes& bytes)
{
    std::string s;
    for (unsigned char b : bytes) {
        // Two hex digits, a space and the terminating zero fill the four chars exactly.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

struct RunCase {
    const char* what;
    TextEncoding encoding;
    Bytes bytes;
    size_t first;  // bytes before it are the look-behind
    // One symbol for each byte from first on: D0 A0 D0 A0 with first 1 gives three, "·Р·".
    std::u32string cells;
};

// A sequence that fails makes each of its bytes malformed, and the byte that broke it is read
// afresh: E2 82 41 gives "¤¤A". The KOI8-R row needs the s suffix, because its last cell is U+0000
// and a plain literal would end before it. The random test below also draws its files from these
// rows.
const RunCase kRuns[] = {
    {"ASCII", TextEncoding::Utf8, {'A', 'b', '1'}, 0, U"Ab1"},
    {"Cyrillic, both lead bytes", TextEncoding::Utf8, {0xD0, 0xA0, 0xD1, 0x80}, 0, U"Р·р·"},
    {"three bytes", TextEncoding::Utf8, {0xE2, 0x82, 0xAC, 'x'}, 0, U"€··x"},
    {"four bytes", TextEncoding::Utf8, {0xF0, 0x9F, 0x98, 0x80}, 0, U"😀···"},
    {"a stray continuation", TextEncoding::Utf8, {'a', 0x80, 'b'}, 0, U"a¤b"},
    {"a lead without its continuation", TextEncoding::Utf8, {0xC3, 'A'}, 0, U"¤A"},
    {"a sequence broken after two bytes", TextEncoding::Utf8, {0xE2, 0x82, 'A'}, 0, U"¤¤A"},
    {"overlong two bytes", TextEncoding::Utf8, {0xC0, 0xAF}, 0, U"¤¤"},
    {"overlong three bytes", TextEncoding::Utf8, {0xE0, 0x80, 0xAF}, 0, U"¤¤¤"},
    {"overlong four bytes", TextEncoding::Utf8, {0xF0, 0x8F, 0xBF, 0xBF}, 0, U"¤¤¤¤"},
    {"a surrogate", TextEncoding::Utf8, {0xED, 0xA0, 0x80}, 0, U"¤¤¤"},
    {"beyond U+10FFFF", TextEncoding::Utf8, {0xF4, 0x90, 0x80, 0x80}, 0, U"¤¤¤¤"},
    {"bytes that lead nothing", TextEncoding::Utf8, {0xF5, 0xFF, 0xFE}, 0, U"¤¤¤"},
    {"the largest character", TextEncoding::Utf8, {0xF4, 0x8F, 0xBF, 0xBF}, 0, U"\U0010FFFF···"},
    {"cut by the file's end after one", TextEncoding::Utf8, {'z', 0xD0}, 0, U"z¤"},
    {"cut by the file's end after three", TextEncoding::Utf8, {0xF0, 0x9F, 0x98}, 0, U"¤¤¤"},
    {"a page that starts in a Cyrillic letter", TextEncoding::Utf8, {0xD0, 0xA0, 0xD0, 0xA0}, 1, U"·Р·"},
    {"a page that starts in the last byte of four", TextEncoding::Utf8, {0xF0, 0x9F, 0x98, 0x80, 'A'}, 3, U"·A"},
    {"a page that starts in the second byte of four", TextEncoding::Utf8, {0xF0, 0x9F, 0x98, 0x80}, 1, U"···"},
    {"a page that starts in a broken sequence", TextEncoding::Utf8, {0xE2, 0x82, 'A'}, 1, U"¤A"},
    {"a page that starts after a whole character", TextEncoding::Utf8, {0xC3, 0xA9, 0x80}, 2, U"¤"},
    {"a page that starts on a stray continuation", TextEncoding::Utf8, {0x80, 0x80, 0x80, 0x80}, 3, U"¤"},
    {"UTF-16LE Latin", TextEncoding::Utf16le, {'A', 0x00, 'b', 0x00}, 0, U"A·b·"},
    {"UTF-16LE Cyrillic", TextEncoding::Utf16le, {0x20, 0x04, 0x40, 0x04}, 0, U"Р·р·"},
    {"UTF-16LE a surrogate pair", TextEncoding::Utf16le, {0x3D, 0xD8, 0x00, 0xDE}, 0, U"😀···"},
    {"UTF-16LE a lone high surrogate", TextEncoding::Utf16le, {0x3D, 0xD8, 'A', 0x00}, 0, U"¤¤A·"},
    {"UTF-16LE a lone low surrogate", TextEncoding::Utf16le, {0x00, 0xDE, 'A', 0x00}, 0, U"¤¤A·"},
    {"UTF-16LE two high surrogates and a low one", TextEncoding::Utf16le, {0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}, 0,
     U"¤¤😀···"},
    {"UTF-16LE a unit cut by the file's end", TextEncoding::Utf16le, {'A', 0x00, 'B'}, 0, U"A·¤"},
    {"UTF-16LE a pair cut by the file's end", TextEncoding::Utf16le, {0x3D, 0xD8, 0x00}, 0, U"¤¤¤"},
    {"UTF-16LE a page that starts at an odd offset", TextEncoding::Utf16le, {'A', 0x00, 0x20, 0x04}, 1, U"·Р·"},
    {"UTF-16LE a page that starts in the low surrogate", TextEncoding::Utf16le, {0x3D, 0xD8, 0x00, 0xDE, 'A', 0}, 2,
     U"··A·"},
    {"UTF-16LE a page that starts in a pair's last byte", TextEncoding::Utf16le, {0x3D, 0xD8, 0x00, 0xDE}, 3, U"·"},
    {"UTF-16LE a page that starts in a lone low surrogate", TextEncoding::Utf16le, {'A', 0, 0x00, 0xDE}, 3, U"¤"},
    {"KOI8-R", TextEncoding::Koi8r, {'A', 0xF2, 0xD2, 0xA0, 0x00}, 0, U"AРр═\0"s},
    {"WINDOWS", TextEncoding::Windows, {0xD0, 0xF0, 0xB8}, 0, U"Ррё"},
    {"DOS", TextEncoding::Dos, {0x90, 0xE0, 0xF1}, 0, U"Ррё"},
};

TEST(TextEncoding, ByteRunsGiveTheirCells)
{
    for (const RunCase& c : kRuns) {
        SCOPED_TRACE(c.what);
        // The hex dump on failure includes the look-behind, which the expected cells leave out.
        EXPECT_EQ(Shown(Decode(c.encoding, c.bytes, c.first)), c.cells) << Hex(c.bytes);
    }
}

TEST(TextEncoding, AContinuationCarriesItsCharacter)
{
    // Decoding starts at 9F, so the emoji's lead byte is seen only as look-behind, yet its three
    // continuations must still name the emoji. The cells are compared directly because Shown would
    // hide their codes.
    const std::vector<TextCell> cells = Decode(TextEncoding::Utf8, {0xF0, 0x9F, 0x98, 0x80, 0xD1, 0x80}, 1);
    const std::vector<TextCell> expected = {{U'😀', CellKind::Continuation},
                                            {U'😀', CellKind::Continuation},
                                            {U'😀', CellKind::Continuation},
                                            {U'р', CellKind::Character},
                                            {U'р', CellKind::Continuation}};
    EXPECT_EQ(cells, expected);
}

TEST(TextEncoding, ARunEndingInsideACharacterTakesItsLookAhead)
{
    // The run's last byte leads a letter whose other byte is the next line's: a character, not
    // a cut one.
    const Bytes bytes = {'a', 0xD1, 0x80};
    // Two cells for three bytes: Decode would ask for all three, and the run would no longer end
    // inside the letter. 80 is passed but gets no cell.
    std::vector<TextCell> cells(2);
    DecodeCells(TextEncoding::Utf8, bytes, 0, 2, 0, cells.data());
    EXPECT_EQ(Shown(cells), U"aр");
}

// Any byte of the file as the page's first gives the cells the file's start would give it, with
// no more than the look-behind before it: for runs of everything above, mixed at random.
TEST(TextEncoding, EveryStartDecodesAsTheFilesStart)
{
    // The seed is fixed, so a failing file comes up again on the next run.
    std::mt19937 random(31);
    // These are the encodings where a character may take several bytes, so a start can fall inside
    // one.
    for (const TextEncoding e : {TextEncoding::Utf8, TextEncoding::Utf16le}) {
        for (int trial = 0; trial < 200; ++trial) {
            Bytes file;
            while (file.size() < 40) {
                const RunCase& c = kRuns[random() % std::size(kRuns)];
                // Rows go in whatever their encoding. Those of the other encodings add malformed
                // input, and rows of odd length shift the UTF-16 units after them. The longest row
                // has 6 bytes, so a file ends up with 40 to 45.
                file.insert(file.end(), c.bytes.begin(), c.bytes.end());
            }
            const std::vector<TextCell> whole = Decode(e, file);
            for (size_t first = 0; first < file.size(); ++first) {
                // Near the file's start there are fewer bytes behind than kLookBehind, and at
                // first 0 there are none.
                const size_t behind = std::min<size_t>(first, kLookBehind);
                const Bytes tail(file.begin() + std::ptrdiff_t(first - behind), file.end());
                // UTF-16 units start at even offsets of the file, not of the tail. Without the
                // tail's own offset, a tail cut at an odd one would have its bytes paired wrongly.
                const std::vector<TextCell> cells = Decode(e, tail, behind, std::int64_t(first - behind));
                // Whole cells are compared, so the code carried by a continuation must match too,
                // not just its kind.
                ASSERT_TRUE(std::equal(cells.begin(), cells.end(), whole.begin() + std::ptrdiff_t(first)))
                    << EncodingName(e).toStdString() << " from " << first << ": " << Hex(file);
            }
        }
    }
}

TEST(TextEncoding, Koi8rIsThePublishedTable)
{
    // The character at index i belongs to byte 0x80 + i: "Я" is at index 113, which is 0xF1. The
    // no-break space of byte 0x9A is written as an escape, since it would look like a plain space
    // here.
    const std::u32string upper = U"─│┌┐└┘├┤┬┴┼▀▄█▌▐░▒▓⌠■∙√≈≤≥\u00A0⌡°²·÷═║╒ё╓╔╕╖╗╘╙╚╛╜╝╞╟╠╡Ё╢╣╤╥╦╧╨╩╪╫╬©"
                                 U"юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
    // A character lost or doubled in the literal would shift all those after it, and a short one
    // would be read past its end below.
    ASSERT_EQ(upper.size(), 128u);
    for (int b = 0x80; b < 256; ++b) {
        const char32_t published = upper[size_t(b - 0x80)];
        SCOPED_TRACE(::testing::Message() << "byte " << std::hex << b);
        EXPECT_EQ(PageCharacter(static_cast<unsigned char>(b), kKoi8rCodePage), published);
        EXPECT_TRUE(IsPageCharacterPrintable(static_cast<unsigned char>(b), kKoi8rCodePage));
        // Every character of the upper half is written back as its own byte.
        const CharBytes back = EncodeChar(TextEncoding::Koi8r, published);
        // A size of 0 means the encoding has no byte for the character, and then bytes[0] would
        // say nothing.
        ASSERT_EQ(back.size, 1);
        EXPECT_EQ(back.bytes[0], b);
        EXPECT_EQ(ByteShowing(published, kKoi8rCodePage), b);
    }
    // The control bytes and 0x7F are left out: a page may show them as something other than their
    // own code, as it shows NUL as a blank.
    for (int b = 0x20; b < 0x7F; ++b)
        EXPECT_EQ(PageCharacter(static_cast<unsigned char>(b), kKoi8rCodePage), char32_t(b));
}

struct CharCase {
    TextEncoding encoding;
    char32_t ch;
    Bytes bytes;  // empty: the encoding has none for ch
};

// For U+1F600 in UTF-16, subtracting 0x10000 leaves 0xF600. Its upper ten bits, 0x3D, give D83D
// and its lower ten, 0x200, give DE00, so the bytes are 3D D8 00 DE. Lone surrogates and values
// above U+10FFFF have no bytes even in the Unicode encodings.
const CharCase kChars[] = {
    {TextEncoding::Windows, U'Я', {0xDF}},
    {TextEncoding::Dos, U'Я', {0x9F}},
    {TextEncoding::Koi8r, U'Я', {0xF1}},
    {TextEncoding::Koi8r, U' ', {0x20}},  // not the NUL, which shows a blank too
    {TextEncoding::Koi8r, U'═', {0xA0}},
    {TextEncoding::Windows, U'═', {}},
    {TextEncoding::Koi8r, U'€', {}},
    {TextEncoding::Utf8, U'A', {0x41}},
    {TextEncoding::Utf8, U'р', {0xD1, 0x80}},
    {TextEncoding::Utf8, U'€', {0xE2, 0x82, 0xAC}},
    {TextEncoding::Utf8, U'😀', {0xF0, 0x9F, 0x98, 0x80}},
    {TextEncoding::Utf16le, U'р', {0x40, 0x04}},
    {TextEncoding::Utf16le, U'😀', {0x3D, 0xD8, 0x00, 0xDE}},
    {TextEncoding::Utf8, char32_t(0xD800), {}},
    {TextEncoding::Utf16le, char32_t(0xDC00), {}},
    {TextEncoding::Utf8, char32_t(0x110000), {}},
    {TextEncoding::Windows, U'😀', {}},
};

TEST(TextEncoding, CharactersBecomeTheirBytes)
{
    for (const CharCase& c : kChars) {
        SCOPED_TRACE(::testing::Message() << EncodingName(c.encoding).toStdString() << " U+" << std::hex
                                          << unsigned(c.ch));
        const CharBytes got = EncodeChar(c.encoding, c.ch);
        // The first size bytes are the character's. With size 0 the range is empty and equals the
        // empty list of a character that cannot be encoded.
        EXPECT_EQ(Bytes(got.bytes.begin(), got.bytes.begin() + got.size), c.bytes);
        // With no bytes there would be no cells, and cells[0] below would be out of range.
        if (c.bytes.empty())
            continue;
        // And the bytes decode to the character again.
        const std::vector<TextCell> cells = Decode(c.encoding, c.bytes);
        EXPECT_EQ(cells[0], (TextCell{c.ch, CellKind::Character}));
    }
}

TEST(TextEncoding, TextsBecomeBytesOrSayWhereTheyCannot)
{
    const QString text = QStringLiteral("Aр😀");
    EXPECT_EQ(EncodeText(TextEncoding::Utf8, text).bytes, (Bytes{0x41, 0xD1, 0x80, 0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(EncodeText(TextEncoding::Utf16le, text).bytes, (Bytes{0x41, 0, 0x40, 0x04, 0x3D, 0xD8, 0x00, 0xDE}));
    const TextBytes windows = EncodeText(TextEncoding::Windows, text);
    EXPECT_FALSE(windows.ok());
    // Windows has "A" and "р", so the failure is at index 2, where the emoji starts.
    EXPECT_EQ(windows.failAt, 2);
    QString lone = QStringLiteral("ab");
    // A low surrogate with no high one before it. UTF-16LE must refuse it as well, though the unit
    // could simply be copied.
    lone.insert(1, QChar(char16_t(0xDC00)));
    EXPECT_EQ(EncodeText(TextEncoding::Utf8, lone).failAt, 1);
    EXPECT_EQ(EncodeText(TextEncoding::Utf16le, lone).failAt, 1);
}

TEST(TextEncoding, CellsReadAsTextAsTheColumnShowsThem)
{
    // A malformed byte and an unprintable character are "."; a continuation adds nothing.
    const Bytes bytes = {'A', 0xD1, 0x80, 0x0A, 0xFF, 0xF0, 0x9F, 0x98, 0x80};
    QString text;
    for (const TextCell& c : Decode(TextEncoding::Utf8, bytes))
        AppendCellText(text, c);
    // The first dot is 0A, well formed but unprintable, and the second is FF, malformed. Nine
    // cells give five characters.
    EXPECT_EQ(text, QStringLiteral("Aр..😀"));
}

TEST(CharEncoder, WritesACharacterAsAllItsBytes)
{
    struct Case {
        TextEncoding encoding;
        char32_t ch;
        Bytes bytes;
    };
    const Case cases[] = {
        {TextEncoding::Utf8, U'р', {0xD1, 0x80}},
        {TextEncoding::Utf8, U'😀', {0xF0, 0x9F, 0x98, 0x80}},
        {TextEncoding::Utf16le, U'Я', {0x2F, 0x04}},
        {TextEncoding::Koi8r, U'я', {0xD1}},
        {TextEncoding::Windows, U'я', {0xFF}},
    };
    for (const Case& c : cases) {
        const EncodedChar e = CCharEncoder(c.encoding).Encode(c.ch);
        // The kind is Byte even when the character takes several bytes.
        ASSERT_EQ(e.kind, CharEncoding::Byte) << EncodingName(c.encoding).toStdString();
        EXPECT_EQ(Bytes(e.bytes.bytes.begin(), e.bytes.bytes.begin() + e.bytes.size), c.bytes);
        // The single byte field holds the first of them: 2F for "Я" in UTF-16LE, whose bytes are
        // 2F 04.
        EXPECT_EQ(e.byte, c.bytes[0]);
    }
    // A line feed has a UTF-8 byte, yet typing it is ignored. That differs from "€" in KOI8-R, a
    // character that could be typed but has no byte there.
    EXPECT_EQ(CCharEncoder(TextEncoding::Utf8).Encode(U'\n').kind, CharEncoding::Ignored);
    EXPECT_EQ(CCharEncoder(TextEncoding::Koi8r).Encode(U'€').kind, CharEncoding::NotInCodePage);
}

}  // namespace
