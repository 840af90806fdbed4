#include "view/input/PasteParse.h"

#include "search/SearchPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

// The paste's parser against the one it replaced, kept here word for word as the reference: the
// fast HEX reader must give the same bytes, and for a text it refuses the same error at the same
// position with the same character, on every form of text and at every place a fault can sit
// within and across the reader's blocks of 32 and 48 characters.

namespace {

namespace reference {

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

// HEX pairs with blanks (line breaks too) between them, read in one pass over the characters: the
// common paste, of up to megabytes. Empty where the text holds anything else, a pair broken by a
// blank, a lone digit or more bytes than a paste takes: the find dialog's parser then finds the
// fault and says where it is.
std::optional<std::vector<unsigned char>> CleanHexPairs(const QString& text)
{
    static constexpr auto kKinds = [] {
        std::array<signed char, 128> t{};
        t.fill(-1);  // no digit, no blank
        for (int c = '0'; c <= '9'; ++c)
            t[std::size_t(c)] = static_cast<signed char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            t[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            t[std::size_t(c)] = static_cast<signed char>(c - 'A' + 10);
        for (char c : {' ', '\t', '\r', '\n'})
            t[std::size_t(c)] = -2;
        return t;
    }();
    std::vector<unsigned char> bytes(std::size_t(std::min<qsizetype>(text.size() / 2, kMaxPasteBytes)));
    std::size_t n = 0;
    int high = -1;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    for (const char16_t* end = p + text.size(); p != end; ++p) {
        const char16_t c = *p;
        const int kind = c < 128 ? kKinds[c] : -1;
        if (kind == -1 || (kind == -2 && high >= 0))
            return std::nullopt;
        if (kind == -2)
            continue;
        if (high < 0) {
            high = kind;
            continue;
        }
        if (n == bytes.size())
            return std::nullopt;
        bytes[n++] = static_cast<unsigned char>(high * 16 + kind);
        high = -1;
    }
    if (high >= 0 || n == 0)
        return std::nullopt;
    bytes.resize(n);
    return bytes;
}

PasteParse ParseHex(const QString& text)
{
    if (std::optional<std::vector<unsigned char>> clean = CleanHexPairs(text)) {
        PasteParse p;
        p.bytes = std::move(*clean);
        return p;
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

PasteParse ReferenceParseNumericPaste(const QString& text, int radix)
{
    return radix >= 0 && radix <= 2 ? ParseBlankSeparated(text, radix) : ParseHex(text);
}

}  // namespace reference

using reference::ReferenceParseNumericPaste;

// The text as C++ would spell it, for a failure's message; a long one by its length and its
// stretch around the place that differs.
std::string Spelled(const QString& text, qsizetype around = 0)
{
    constexpr qsizetype kShown = 160;
    const qsizetype from = text.size() <= kShown ? 0 : std::max<qsizetype>(0, around - kShown / 2);
    std::string s = "length " + std::to_string(text.size()) + (from > 0 ? ", from " + std::to_string(from) : "") + ": \"";
    for (qsizetype i = from; i < std::min(text.size(), from + kShown); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r')
            s += "\\r";
        else if (c == u'\n')
            s += "\\n";
        else if (c == u'\t')
            s += "\\t";
        else if (c >= 0x20 && c < 0x7F)
            s += char(c);
        else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", unsigned(c));
            s += code;
        }
    }
    return s + "\"";
}

// Whether the parse of text equals the reference's, field by field; a mismatch names them.
testing::AssertionResult SameAsReference(const QString& text, int radix)
{
    const PasteParse got = ParseNumericPaste(text, radix);
    const PasteParse want = ReferenceParseNumericPaste(text, radix);
    if (got.error == want.error && got.position == want.position && got.fault == want.fault && got.bytes == want.bytes)
        return testing::AssertionSuccess();
    qsizetype firstDifferent = 0;
    while (firstDifferent < qsizetype(std::min(got.bytes.size(), want.bytes.size()))
           && got.bytes[std::size_t(firstDifferent)] == want.bytes[std::size_t(firstDifferent)])
        ++firstDifferent;
    const qsizetype around = want.position >= 0 ? want.position : got.position >= 0 ? got.position : 2 * firstDifferent;
    return testing::AssertionFailure()
           << "radix " << radix << ", " << Spelled(text, around) << "\n  error " << int(got.error) << " want "
           << int(want.error) << ", position " << got.position << " want " << want.position << ", fault \""
           << got.fault.toStdString() << "\" want \"" << want.fault.toStdString() << "\", " << got.bytes.size()
           << " bytes want " << want.bytes.size() << (got.bytes.size() == want.bytes.size() ? "" : " (sizes differ)")
           << ", first different byte " << firstDifferent;
}

// How clean HEX comes: the forms people paste and some they may.
enum class HexForm {
    Continuous,    // toHex, xxd -p as one line
    Spaced,        // "4D 5A 90", what hex editors copy
    SpacedEnded,   // the same with a space after the last pair too
    LinesLf,       // continuous digits in lines of 60, xxd -p
    LinesCrLf,     // continuous digits in lines of 64, CRLF
    SpacedLines,   // 16 spaced pairs a line, CRLF
    AnyBlanks,     // runs of any blanks, or none, between pairs
    TabsThenSpaced,  // a quarter of the pairs parted by tabs, then the rest by spaces
};

constexpr HexForm kHexForms[] = {HexForm::Continuous, HexForm::Spaced,      HexForm::SpacedEnded,
                                 HexForm::LinesLf,    HexForm::LinesCrLf,   HexForm::SpacedLines,
                                 HexForm::AnyBlanks,  HexForm::TabsThenSpaced};

enum class LetterCase { Lower, Upper, Mixed };

// count random pairs in the form, their letters in the case.
QString HexText(HexForm form, LetterCase letters, int count, std::mt19937& random)
{
    static const char16_t kLower[] = u"0123456789abcdef";
    static const char16_t kUpper[] = u"0123456789ABCDEF";
    static const char16_t kBlanks[] = u" \t\r\n";
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            switch (form) {
            case HexForm::Continuous: break;
            case HexForm::Spaced:
            case HexForm::SpacedEnded: text += u' '; break;
            case HexForm::LinesLf:
                if (i % 30 == 0)
                    text += u'\n';
                break;
            case HexForm::LinesCrLf:
                if (i % 32 == 0)
                    text += u"\r\n";
                break;
            case HexForm::SpacedLines: text += i % 16 == 0 ? u"\r\n" : u" "; break;
            case HexForm::AnyBlanks:
                for (int b = int(random() % 4); b > 0; --b)
                    text += QChar(kBlanks[random() % 4]);
                break;
            case HexForm::TabsThenSpaced: text += i <= count / 4 ? u'\t' : u' '; break;
            }
        }
        for (int digit = 0; digit < 2; ++digit) {
            const bool upper = letters == LetterCase::Upper || (letters == LetterCase::Mixed && random() % 2);
            text += QChar((upper ? kUpper : kLower)[random() % 16]);
        }
    }
    if (form == HexForm::SpacedEnded && count > 0)
        text += u' ';
    return text;
}

// Characters that must stop the reader wherever they stand: next to the digits' and letters'
// ranges, control characters that setting bit 5 would make digits, the same with the high bit
// of a byte set or in a unit above 255 (whose low byte is a digit or a blank), and digits and
// letters from elsewhere in Unicode.
const std::vector<QString>& Faults()
{
    static const std::vector<QString> faults = [] {
        std::vector<QString> f;
        for (char16_t c : {u'/', u':', u'@', u'G', u'`', u'g', u'x', u'\0', u'\x10', u'\x19', u'\x7F', u'\v', u'\f',
                           u'\x80', u'\xA0', u'\xB0', u'\xC1', u'\xE6', u'\xFF', u'\u0100', u'\u0120', u'\u010A',
                           u'\u0130', u'\u0141', u'\u0166', u'\u3030', u'\u7FFF', u'\u8030', u'\uFF10', u'\uFF21',
                           u'\uFF30', u'\uFFFF'})
            f.push_back(QString(QChar(c)));
        f.push_back(QString::fromUtf16(u"\U0001F600"));  // a surrogate pair
        f.push_back(QString::fromUtf16(u"\U00010030"));  // one whose low half ends in a digit's byte
        f.push_back(QString(QChar(char16_t(0xDC30))));   // a low half alone
        return f;
    }();
    return faults;
}

// Every fault, every blank and a few digits put in place of each character of text and put in
// before it, and each character taken out. A blank is no fault between pairs and breaks a pair
// within one; a digit in a blank's place, one more or one less shifts the pairs after it.
std::vector<QString> Damaged(const QString& text)
{
    std::vector<QString> damaged;
    std::vector<QString> marks = Faults();
    for (const char16_t* mark : {u" ", u"\t", u"\r", u"\n", u"\r\n", u"0", u"a", u"F"})
        marks.push_back(QString::fromUtf16(mark));
    for (qsizetype at = 0; at <= text.size(); ++at) {
        for (const QString& mark : marks) {
            if (at < text.size())
                damaged.push_back(QString(text).replace(at, 1, mark));
            damaged.push_back(QString(text).insert(at, mark));
        }
        if (at < text.size())
            damaged.push_back(QString(text).remove(at, 1));
    }
    // A lone digit at the end, after a blank or without one.
    damaged.push_back(text + u'7');
    damaged.push_back(text + QStringLiteral(" f"));
    return damaged;
}

TEST(PasteReference, CleanHexInEveryFormCaseAndLength)
{
    std::mt19937 random(1);
    for (HexForm form : kHexForms) {
        for (LetterCase letters : {LetterCase::Lower, LetterCase::Upper, LetterCase::Mixed}) {
            // Up to 40 pairs: past two blocks of every kind, and every length of a tail.
            for (int count = 0; count <= 40; ++count) {
                const QString text = HexText(form, letters, count, random);
                SCOPED_TRACE(testing::Message() << "form " << int(form) << ", case " << int(letters));
                ASSERT_TRUE(SameAsReference(text, 3));
                if (count > 0) {
                    EXPECT_TRUE(ParseNumericPaste(text, 3).ok()) << Spelled(text);
                }
            }
        }
    }
}

TEST(PasteReference, EveryFaultAtEveryPlaceOfShortHex)
{
    std::mt19937 random(2);
    for (HexForm form : kHexForms) {
        // The case of the letters alternates with the length, so every form meets every case.
        for (int count = 1; count <= 40; ++count) {
            const QString text = HexText(form, LetterCase(count % 3), count, random);
            SCOPED_TRACE(testing::Message() << "form " << int(form) << ", clean " << Spelled(text));
            for (const QString& damaged : Damaged(text))
                ASSERT_TRUE(SameAsReference(damaged, 3));
        }
    }
}

// Long texts: the reader runs blocks after blocks and learns how lines end, so a fault deep in
// a text, just before or after a block's end or in a line unlike the others, must still count.
TEST(PasteReference, FaultsDeepInLongHex)
{
    std::mt19937 random(3);
    for (HexForm form : kHexForms) {
        const QString text = HexText(form, LetterCase::Mixed, 5000, random);
        SCOPED_TRACE(testing::Message() << "form " << int(form));
        ASSERT_TRUE(SameAsReference(text, 3));
        std::vector<qsizetype> places;
        for (qsizetype at = text.size() / 2; at < text.size() / 2 + 100; ++at)
            places.push_back(at);
        for (qsizetype at = text.size() - 100; at < text.size(); ++at)
            places.push_back(at);
        for (int i = 0; i < 200; ++i)
            places.push_back(qsizetype(random() % std::uint32_t(text.size())));
        const std::vector<QString>& faults = Faults();
        for (qsizetype at : places) {
            const QString& fault = faults[random() % faults.size()];
            ASSERT_TRUE(SameAsReference(QString(text).replace(at, 1, fault), 3));
            for (const char16_t* blank : {u" ", u"\n", u"\r\n", u"\t"})
                ASSERT_TRUE(SameAsReference(QString(text).insert(at, QString::fromUtf16(blank)), 3));
        }
        // One line of another length among the lines.
        ASSERT_TRUE(SameAsReference(QString(text).insert(text.size() / 3, u"0a1b\r\n"), 3));
        ASSERT_TRUE(SameAsReference(QString(text).insert(text.size() / 3, u"\n0a1b2"), 3));
    }
}

// The most a paste takes, and one byte more. The byte past the limit must be refused where it
// falls inside a block of 16, not only where it comes alone: after sixteen pairs of digits and a
// tab, the first spaced pair is read alone and the blocks of spaced pairs that follow start one
// byte past the output's 16-byte steps, so the limit falls one byte into a block.
TEST(PasteReference, AtTheSizeLimitAndOneBytePast)
{
    const QString most = QStringLiteral("a5").repeated(kMaxPasteBytes / 2) + QStringLiteral("5A").repeated(kMaxPasteBytes / 2);
    EXPECT_TRUE(SameAsReference(most, 3));
    const QString past = QStringLiteral("00").repeated(16) + u'\t' + QStringLiteral("F0 ").repeated(kMaxPasteBytes - 15);
    EXPECT_EQ(ParseNumericPaste(past, 3).error, PasteError::TooLarge);
    EXPECT_TRUE(SameAsReference(past, 3));
}

// The other radixes: numbers parted by blanks, each with faults at every place.
TEST(PasteReference, BlankSeparatedNumbers)
{
    std::mt19937 random(4);
    static const char16_t kBlanks[] = u" \t\r\n";
    const QString marks[] = {QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("a"),
                             QStringLiteral("-"), QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\u0660"),
                             QString::fromUtf16(u"\U0001F600"), QStringLiteral("0"), QStringLiteral("00000")};
    for (int radix = 0; radix <= 2; ++radix) {
        const int base = radix == 0 ? 2 : radix == 1 ? 8 : 10;
        for (int count = 0; count <= 12; ++count) {
            QString text;
            for (int i = 0; i < count; ++i) {
                for (int b = int(random() % 3) + (i > 0); b > 0; --b)
                    text += QChar(kBlanks[random() % 4]);
                // Values around the largest byte, some above it.
                text += QString::number(int(random() % 300), base);
            }
            SCOPED_TRACE(testing::Message() << "radix " << radix);
            ASSERT_TRUE(SameAsReference(text, radix));
            for (qsizetype at = 0; at <= text.size(); ++at) {
                for (const QString& mark : marks) {
                    if (at < text.size()) {
                        ASSERT_TRUE(SameAsReference(QString(text).replace(at, 1, mark), radix));
                    }
                    ASSERT_TRUE(SameAsReference(QString(text).insert(at, mark), radix));
                }
            }
        }
    }
}

}  // namespace
