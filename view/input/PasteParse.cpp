#include "view/input/PasteParse.h"

#include "res/Resource.h"

#include "platform/Plural.h"
#include "search/SearchPattern.h"

#include "platform/Resources.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

int Base(int radix)
{
    static constexpr int kBases[] = {2, 8, 10};
    return radix >= 0 && radix <= 2 ? kBases[radix] : 16;
}

PasteParse Failure(PasteError error, qsizetype position, QString fault)
{
    PasteParse p;
    p.error = error;
    p.position = position;
    p.fault = std::move(fault);
    return p;
}

// A number as the message quotes it: a runaway one is cut short.
QString Quoted(const QString& text, qsizetype from, qsizetype length)
{
    constexpr qsizetype kShown = 20;
    if (length <= kShown)
        return text.mid(from, length);
    return text.mid(from, kShown) + QChar(u'…');
}

// The character at i, both halves of a surrogate pair together.
QString CharacterAt(const QString& text, qsizetype i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return text.mid(i, 2);
    return text.mid(i, 1);
}

PasteParse FromPattern(const PatternParse& parsed, const QString& text)
{
    switch (parsed.error) {
    case PatternError::None: break;
    case PatternError::Empty: return Failure(PasteError::Empty, -1, {});
    case PatternError::LoneDigit: return Failure(PasteError::LoneDigit, parsed.position, CharacterAt(text, parsed.position));
    case PatternError::BadCharacter:
        return Failure(PasteError::BadCharacter, parsed.position, CharacterAt(text, parsed.position));
    case PatternError::NotInCodePage:
        return Failure(PasteError::NotInCodePage, parsed.position, CharacterAt(text, parsed.position));
    }
    PasteParse p;
    p.bytes = parsed.bytes;
    return p;
}

// The value of a HEX digit among the ASCII characters; -1 for every other character.
constexpr std::array<signed char, 128> kHexValues = [] {
    std::array<signed char, 128> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        t[std::size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        t[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        t[std::size_t(c)] = static_cast<signed char>(c - 'A' + 10);
    return t;
}();

int HexValue(char16_t c)
{
    return c < 128 ? kHexValues[c] : -1;
}

bool IsBlankUnit(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

#if defined(__SSE2__)

// Sixteen UTF-16 units as sixteen bytes. A unit of 256 or more saturates to 0 or 255, and
// neither is a HEX digit or a space, so it fails every test below as the unit itself would.
__m128i LoadUnits(const char16_t* p)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    return _mm_packus_epi16(low, high);
}

// Each byte's low four bits, plus 9 where it is a letter: the digit's value in each byte that
// holds a HEX digit, and below 16 in every byte, so that a byte shifted left by four stays
// within its own byte. hex marks the digits. The ranges are tested as signed bytes, moved so that
// each range starts at -128: one addition and one comparison a range.
__m128i HexNibbles(__m128i b, __m128i& hex)
{
    const __m128i isDigit = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 10), _mm_add_epi8(b, _mm_set1_epi8(char(-128 - '0'))));
    // Setting bit 5 makes a capital letter small, and makes no other byte a letter.
    const __m128i small = _mm_or_si128(b, _mm_set1_epi8(0x20));
    const __m128i isLetter = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 6), _mm_add_epi8(small, _mm_set1_epi8(char(-128 - 'a'))));
    hex = _mm_or_si128(isDigit, isLetter);
    return _mm_add_epi8(_mm_and_si128(b, _mm_set1_epi8(0x0F)), _mm_and_si128(isLetter, _mm_set1_epi8(9)));
}

// How many units of p hold a run of HEX digits, up to 32: the index of the first that is not one.
// Pairs from p on go to out, 16 bytes always written; the run's whole pairs are the valid ones.
unsigned ContinuousBlock(const char16_t* p, unsigned char* out)
{
    __m128i hex0, hex1;
    const __m128i v0 = HexNibbles(LoadUnits(p), hex0);
    const __m128i v1 = HexNibbles(LoadUnits(p + 16), hex1);
    // Each 16-bit lane holds a pair: its first digit in the low byte, its second in the high one.
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i b0 = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(v0, 4), _mm_srli_epi16(v0, 8)), lowByte);
    const __m128i b1 = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(v1, 4), _mm_srli_epi16(v1, 8)), lowByte);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(b0, b1));
    const std::uint64_t good = unsigned(_mm_movemask_epi8(hex0)) | std::uint64_t(unsigned(_mm_movemask_epi8(hex1))) << 16;
    return unsigned(std::countr_zero(~good));
}

// The same for 16 pairs each followed by one space, what hex editors copy: the index of the
// first of the 48 units that breaks that pattern (48 when none does).
unsigned SpacedBlock(const char16_t* p, unsigned char* out)
{
    // Units 2, 5, 8, ... are the spaces; 48 units are three vectors, each with its own mask.
    const __m128i space0 = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
    const __m128i space1 = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
    const __m128i space2 = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1);
    const __m128i spaces = _mm_set1_epi8(' ');
    __m128i hex0, hex1, hex2;
    const __m128i u0 = LoadUnits(p), u1 = LoadUnits(p + 16), u2 = LoadUnits(p + 32);
    const __m128i v0 = HexNibbles(u0, hex0), v1 = HexNibbles(u1, hex1), v2 = HexNibbles(u2, hex2);
    auto goodMask = [&](__m128i u, __m128i hex, __m128i space) {
        const __m128i good = _mm_or_si128(_mm_andnot_si128(space, hex), _mm_and_si128(space, _mm_cmpeq_epi8(u, spaces)));
        return std::uint64_t(unsigned(_mm_movemask_epi8(good)));
    };
    const std::uint64_t good = goodMask(u0, hex0, space0) | goodMask(u1, hex1, space1) << 16 | goodMask(u2, hex2, space2) << 32;

    // Every byte as the first digit of a pair with the byte after it as the second. The pairs
    // start at units 0, 3, 6, ...: in the first vector at lanes 0 mod 3, in the second at lanes
    // 2 mod 3 (18 = 16 + 2), in the third at lanes 1 mod 3 (33 = 32 + 1), so one vector holds all
    // sixteen, pair j at lane 3j mod 16. The pair in the first vector's last lane takes its
    // second digit from the second vector; the others stay within their own vector.
    const __m128i next0 = _mm_or_si128(_mm_srli_si128(v0, 1), _mm_slli_si128(v1, 15));
    const __m128i pairs0 = _mm_or_si128(_mm_slli_epi16(v0, 4), next0);
    const __m128i pairs1 = _mm_or_si128(_mm_slli_epi16(v1, 4), _mm_srli_si128(v1, 1));
    const __m128i pairs2 = _mm_or_si128(_mm_slli_epi16(v2, 4), _mm_srli_si128(v2, 1));
    const __m128i starts0 = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1);
    const __m128i starts1 = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
    const __m128i starts2 = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
    const __m128i mixed = _mm_or_si128(_mm_or_si128(_mm_and_si128(pairs0, starts0), _mm_and_si128(pairs1, starts1)),
                                       _mm_and_si128(pairs2, starts2));

    // Lane 3j mod 16 to lane j. 3j keeps j's parity, so the even lanes move among themselves as
    // 16-bit lanes e -> 3e mod 8, and the odd ones as e -> 3e + 1 mod 8: one lane's rotation
    // more. Rotating the odd bytes by one lane first lets one shuffle of 16-bit lanes place both.
    const __m128i rotated = _mm_or_si128(_mm_srli_si128(mixed, 2), _mm_slli_si128(mixed, 14));
    const __m128i joined = _mm_or_si128(_mm_and_si128(mixed, _mm_set1_epi16(0x00FF)),
                                        _mm_and_si128(rotated, _mm_set1_epi16(-256)));
    // Lane a takes lane 3a mod 8: 0 3 6 1 4 7 2 5. Within each half all but lanes 2 and 6 come
    // from their own half; those two are swapped between the halves.
    const __m128i inHalves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(joined, _MM_SHUFFLE(1, 2, 3, 0)), _MM_SHUFFLE(1, 2, 3, 0));
    const __m128i swapped = _mm_shuffle_epi32(inHalves, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128i lanes26 = _mm_setr_epi16(0, 0, -1, 0, 0, 0, -1, 0);
    const __m128i ordered = _mm_or_si128(_mm_andnot_si128(lanes26, inHalves), _mm_and_si128(lanes26, swapped));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ordered);
    return unsigned(std::countr_zero(~good | std::uint64_t(1) << 48));
}

// Runs of digits, 32 units to a block.
struct ContinuousBlocks {
    static constexpr unsigned kUnits = 32;
    static unsigned Read(const char16_t* p, unsigned char* out) { return ContinuousBlock(p, out); }
    static unsigned Pairs(unsigned run) { return run / 2; }
    static unsigned Taken(unsigned run) { return run & ~1u; }
};

// Pairs each followed by a space, 48 units to a block. Pair j's digits are units 3j and 3j + 1,
// its space 3j + 2; where only a pair's first digit is good, the pair is left for what follows.
struct SpacedBlocks {
    static constexpr unsigned kUnits = 48;
    static unsigned Read(const char16_t* p, unsigned char* out) { return SpacedBlock(p, out); }
    static unsigned Pairs(unsigned run) { return (run + 1) / 3; }
    static unsigned Taken(unsigned run) { return std::min(run, 3 * Pairs(run)); }
};

// How a line of the text ends, learnt from its first line: where the block that meets the line
// break stops, and how many blanks the break is (LF, CRLF, a space and LF).
struct LineEnd {
    unsigned run = ~0u;  // none learnt yet
    unsigned pairs = 0;
    unsigned taken = 0;
    unsigned blanks = 0;
};

// Reads blocks from p while they hold their pattern, and line breaks between them once learnt.
// A block that meets a line break stops early, and where the next block starts would depend on
// what this one found: the next block's loads would wait for this block's whole work. Each line
// of a text is mostly as long as the last, so a block that stops where the learnt line ending
// did moves on by the learnt amounts, which do not wait for anything; only the test that the
// units it skips are blanks does, and the branch on it is predicted. Returns at the first block
// that matches neither, with p and n past the good pairs.
template <class Blocks>
void ReadBlocks(const char16_t*& p, const char16_t* end, unsigned char* out, std::size_t capacity, std::size_t& n,
                LineEnd& line)
{
    std::size_t lineFrom = n;
    while (end - p >= Blocks::kUnits && capacity - n >= 16) {
        const unsigned run = Blocks::Read(p, out + n);
        if (run == Blocks::kUnits) {
            p += Blocks::kUnits;
            n += 16;
            continue;
        }
        if (run == line.run) {
            const char16_t* const next = p + line.taken;
            if (end - next >= line.blanks && IsBlankUnit(next[0]) && (line.blanks == 1 || IsBlankUnit(next[1]))) {
                p = next + line.blanks;
                n += line.pairs;
                continue;
            }
        }
        n += Blocks::Pairs(run);
        p += Blocks::Taken(run);
        const char16_t* next = p;
        while (next != end && next - p < 3 && IsBlankUnit(*next))
            ++next;
        // A line of at least four pairs and a break of one or two blanks: worth learning. Text
        // that breaks the pattern every pair or two (tabs between pairs, say) is left to the
        // caller's pairwise loop, which reads it faster than a block per pair would.
        const unsigned blanks = unsigned(next - p);
        if (n - lineFrom < 4 || blanks == 0 || blanks > 2)
            return;
        line = {run, Blocks::Pairs(run), Blocks::Taken(run), blanks};
        p = next;
        lineFrom = n;
    }
}

#endif

// HEX pairs with blanks (line breaks too) between them, read in one pass over the characters: the
// common paste, of up to megabytes. False where the text holds anything else, a pair broken by a
// blank, a lone digit or more than capacity bytes: the find dialog's parser then finds the fault
// and says where it is. Runs of digits and of pairs each followed by a space go 16 pairs at a
// time, and so do lines of them; anything else, and the text's tail, a pair at a time.
bool CleanHexPairs(const char16_t* p, const char16_t* end, unsigned char* out, std::size_t capacity, std::size_t& count)
{
    std::size_t n = 0;
#if defined(__SSE2__)
    // Where blocks gave up after less than four pairs, pairs go one at a time until past what
    // they looked at, and twice as far each time they give up again, so text that keeps
    // breaking the blocks' patterns (tabs between pairs, say) costs no more than the pairwise
    // loop, and text that takes up a pattern after all soon gets blocks again.
    const char16_t* blocksFrom = p;
    std::ptrdiff_t blocksAfter = 1;
    LineEnd continuousLine, spacedLine;
#endif
    for (;;) {
        while (p != end && IsBlankUnit(*p))
            ++p;
        if (p == end)
            break;
#if defined(__SSE2__)
        if (p >= blocksFrom && end - p >= 3) {
            const char16_t* const before = p;
            const std::size_t pairsBefore = n;
            unsigned units;
            if (HexValue(p[2]) >= 0) {
                ReadBlocks<ContinuousBlocks>(p, end, out, capacity, n, continuousLine);
                units = ContinuousBlocks::kUnits;
            } else {
                ReadBlocks<SpacedBlocks>(p, end, out, capacity, n, spacedLine);
                units = SpacedBlocks::kUnits;
            }
            if (n - pairsBefore < 4) {
                blocksFrom = before + blocksAfter * units;
                blocksAfter = std::min<std::ptrdiff_t>(2 * blocksAfter, 256);
            } else {
                blocksAfter = 1;
            }
            if (p != before)
                continue;
        }
#endif
        const int high = HexValue(p[0]);
        if (high < 0 || end - p < 2)
            return false;
        const int low = HexValue(p[1]);
        if (low < 0 || n == capacity)
            return false;
        out[n++] = static_cast<unsigned char>(high * 16 + low);
        p += 2;
    }
    count = n;
    return n != 0;
}

PasteParse ParseHex(const QString& text)
{
    {
        // Two characters at least make a byte.
        PasteParse p;
        p.bytes.resize(std::size_t(std::min<qsizetype>(text.size() / 2, kMaxPasteBytes)));
        const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
        std::size_t count = 0;
        if (CleanHexPairs(units, units + text.size(), p.bytes.data(), p.bytes.size(), count)) {
            p.bytes.resize(count);
            return p;
        }
    }
    // Two digits make a byte, so counting the digits bounds the bytes before any is stored.
    const qsizetype digits = std::count_if(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    if (digits / 2 > kMaxPasteBytes)
        return Failure(PasteError::TooLarge, -1, {});
    // Text copied from elsewhere comes in lines; a line break is one more blank, and one
    // character for one keeps every position the find dialog's parser reports.
    QString blanked = text;
    if (blanked.contains(u'\r') || blanked.contains(u'\n')) {
        blanked.replace(u'\r', u' ');
        blanked.replace(u'\n', u' ');
    }
    return FromPattern(ParseHexPattern(blanked), text);
}

PasteParse ParseBlankSeparated(const QString& text, int radix)
{
    const int base = Base(radix);
    PasteParse p;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Each number is a character at least and a blank parts it from the next, so this is room
    // for every byte the text can hold, and the bytes are never moved while they are stored.
    p.bytes.reserve(std::size_t(std::min<qsizetype>((n + 1) / 2, kMaxPasteBytes)));
    while (i < n) {
        if (IsBlank(text.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        int value = 0;
        for (; i < n && !IsBlank(text.at(i)); ++i) {
            const char16_t c = text.at(i).unicode();
            const int d = c >= u'0' && c <= u'9' ? c - u'0' : base;
            if (d >= base)
                return Failure(PasteError::BadCharacter, i, CharacterAt(text, i));
            // Past 255 the number only has to stay past it, however many digits follow.
            value = std::min(value * base + d, 256);
        }
        if (value > 255)
            return Failure(PasteError::ValueTooLarge, start, Quoted(text, start, i - start));
        if (qsizetype(p.bytes.size()) == kMaxPasteBytes)
            return Failure(PasteError::TooLarge, -1, {});
        p.bytes.push_back(static_cast<unsigned char>(value));
    }
    if (p.bytes.empty())
        return Failure(PasteError::Empty, -1, {});
    return p;
}

}  // namespace

PasteParse ParseNumericPaste(const QString& text, int radix)
{
    return radix >= 0 && radix <= 2 ? ParseBlankSeparated(text, radix) : ParseHex(text);
}

PasteParse ParseCharacterPaste(const QString& text, const unsigned char* charTable)
{
    // Every character is at most one byte, and one UTF-16 unit at least.
    if (text.size() > kMaxPasteBytes)
        return Failure(PasteError::TooLarge, -1, {});
    return FromPattern(EncodeTextPattern(text, charTable), text);
}

PasteParse ParseCharacterPaste(const QString& text, TextEncoding encoding)
{
    // Every character is one byte at least, and one UTF-16 unit at least; in UTF-8 and
    // UTF-16LE it may be more bytes, counted once encoded.
    if (text.size() > kMaxPasteBytes)
        return Failure(PasteError::TooLarge, -1, {});
    PasteParse p = FromPattern(EncodeTextPattern(text, encoding), text);
    if (p.ok() && qsizetype(p.bytes.size()) > kMaxPasteBytes)
        return Failure(PasteError::TooLarge, -1, {});
    return p;
}

QString PasteParseMessage(const PasteParse& parse, int radix, const QString& codePage)
{
    const QString where = QString::number(parse.position + 1);
    switch (parse.error) {
    case PasteError::None: return {};
    case PasteError::Empty: return AfxLoadString(IDS_PASTE_EMPTY);
    case PasteError::LoneDigit: return AfxLoadString(IDS_FIND_LONE_DIGIT).arg(parse.fault, where);
    case PasteError::BadCharacter: {
        static constexpr UINT kBadDigit[] = {IDS_PASTE_BAD_BIN_DIGIT, IDS_PASTE_BAD_OCT_DIGIT, IDS_PASTE_BAD_DEC_DIGIT};
        const QString text = radix >= 0 && radix <= 2 ? AfxLoadString(kBadDigit[radix]) : AfxLoadString(IDS_FIND_BAD_CHARACTER);
        return text.arg(parse.fault, where);
    }
    case PasteError::ValueTooLarge: {
        char largest[8];
        FormatByte(255, radix, largest);
        return AfxLoadString(IDS_PASTE_VALUE_TOO_LARGE)
            .arg(parse.fault, where, QString::fromLatin1(largest, DigitsForRadix(radix)));
    }
    case PasteError::NotInCodePage:
        return AfxLoadString(IDS_FIND_NOT_IN_CODE_PAGE).arg(parse.fault, where, codePage);
    case PasteError::TooLarge:
        return AfxLoadString(IDS_PASTE_TOO_LARGE).arg(CountOf(kMaxPasteBytes, AfxLoadString(IDS_BYTE_FORMS)));
    }
    return {};
}

bool PasteFits(FileOffset offset, qint64 count, FileOffset fileLength)
{
    // Compared as count <= length - offset: both sides stay in range, where offset + count
    // could pass 2^63 near the end of the largest file.
    return offset >= 0 && count >= 0 && offset <= fileLength && count <= fileLength - offset;
}

QString PasteRangeMessage(FileOffset offset, qint64 count, FileOffset fileLength)
{
    if (PasteFits(offset, count, fileLength))
        return {};
    const FileOffset room = offset >= 0 && offset <= fileLength ? fileLength - offset : 0;
    const QString address = QStringLiteral("%1").arg(std::uint64_t(std::max<FileOffset>(offset, 0)),
                                                     AddressDigits(fileLength), 16, QLatin1Char('0')).toUpper();
    const QString forms = AfxLoadString(IDS_BYTE_FORMS);
    return AfxLoadString(IDS_PASTE_PAST_END).arg(CountOf(count, forms), address, CountOf(room, forms));
}
