// Case-blind search in UTF-8 and UTF-16LE: letters whose cases differ in more than one byte
// (the UTF-8 lead byte of "Р" is D0, of "р" D1), against Qt's own case-blind comparison of
// the decoded text at every start, and over a file with a match across a block's edge.

#include "search/CaseBlindMatcher.h"
#include "search/FileSearch.h"
#include "search/SearchPattern.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Encoded(TextEncoding e, const QString& text)
{
    const TextBytes b = EncodeText(e, text);
    EXPECT_TRUE(b.ok());
    return b.bytes;
}

QString Decoded(TextEncoding e, const unsigned char* p, size_t n)
{
    if (e == TextEncoding::Utf8)
        return QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), qsizetype(n / 2));
}

// The reference: a start matches where the bytes there decode without fault to a text that Qt
// calls equal to the pattern's, case aside, character for character of the same lengths.
std::vector<std::int64_t> AllMatches(TextEncoding e, const Bytes& hay, const QString& pattern, size_t m)
{
    std::vector<std::int64_t> starts;
    for (size_t s = 0; s + m <= hay.size(); ++s) {
        if (e == TextEncoding::Utf16le && s % 2)
            continue;  // the alphabet below is of whole units: an odd start is never a match
        const QString text = Decoded(e, hay.data() + s, m);
        if (text.contains(QChar::ReplacementCharacter) || Encoded(e, text) != Bytes(hay.begin() + s, hay.begin() + s + m))
            continue;
        if (text.compare(pattern, Qt::CaseInsensitive) == 0)
            starts.push_back(std::int64_t(s));
    }
    return starts;
}

TEST(CaseBlindText, AgreesWithQtsComparisonAtEveryStart)
{
    // Letters in both cases with both UTF-8 lead bytes of Cyrillic, a Latin-1 letter, a letter
    // that shares its lead and last byte with another case of the pattern's letters ("Ѐ" D0 80
    // against "р" D1 80), and a character that is no letter.
    const QString alphabet = QStringLiteral("AaРрПпЀѐÉé-");
    std::mt19937 random(31);
    for (const TextEncoding e : {TextEncoding::Utf8, TextEncoding::Utf16le}) {
        for (int trial = 0; trial < 300; ++trial) {
            QString hayText, patternText;
            const int length = int(random() % 40);
            for (int i = 0; i < length; ++i)
                hayText += alphabet.at(qsizetype(random() % alphabet.size()));
            const int m = 1 + int(random() % 4);
            for (int i = 0; i < m; ++i)
                patternText += alphabet.at(qsizetype(random() % alphabet.size()));
            const Bytes hay = Encoded(e, hayText);
            const SearchPattern p = MakeSearchPattern(Encoded(e, patternText), true, e);
            const std::vector<std::int64_t> all = AllMatches(e, hay, patternText, p.bytes.size());
            SCOPED_TRACE(::testing::Message() << EncodingName(e).toStdString() << " «" << patternText.toStdString()
                                              << "» in «" << hayText.toStdString() << "»");
            CaseBlindMatcher matcher(p);
            EXPECT_EQ(matcher.First(hay.data(), std::int64_t(hay.size())), all.empty() ? -1 : all.front());
            EXPECT_EQ(matcher.Last(hay.data(), std::int64_t(hay.size())), all.empty() ? -1 : all.back());
        }
    }
}

struct FindCase {
    const char* what;
    TextEncoding encoding;
    QString hay;
    QString pattern;
    qsizetype at;  // the match's character index in hay; -1 for none
};

TEST(CaseBlindText, FindsLettersOfBothLeadBytes)
{
    const FindCase cases[] = {
        {"a word in capitals", TextEncoding::Utf8, QStringLiteral("xx ПРИВЕТ мир"), QStringLiteral("привет"), 3},
        {"lead D0 sought, D1 found", TextEncoding::Utf8, QStringLiteral("-ррр"), QStringLiteral("РРР"), 1},
        {"a false friend of the same last byte", TextEncoding::Utf8, QStringLiteral("Ѐ р"), QStringLiteral("Р"), 2},
        {"Latin", TextEncoding::Utf8, QStringLiteral("say HeLLo"), QStringLiteral("hello"), 4},
        {"nothing", TextEncoding::Utf8, QStringLiteral("Ѐѐ"), QStringLiteral("р"), -1},
        {"UTF-16LE Cyrillic", TextEncoding::Utf16le, QStringLiteral("ab Мир"), QStringLiteral("МИР"), 3},
        {"UTF-16LE Latin", TextEncoding::Utf16le, QStringLiteral("HELLO"), QStringLiteral("hello"), 0},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes hay = Encoded(c.encoding, c.hay);
        const SearchPattern p = MakeSearchPattern(Encoded(c.encoding, c.pattern), true, c.encoding);
        const std::int64_t expected =
            c.at < 0 ? -1 : std::int64_t(Encoded(c.encoding, c.hay.left(c.at)).size());
        CaseBlindMatcher matcher(p);
        EXPECT_EQ(matcher.First(hay.data(), std::int64_t(hay.size())), expected);
        const SearchPattern exact = MakeSearchPattern(Encoded(c.encoding, c.pattern), false, c.encoding);
        EXPECT_TRUE(exact.units.empty());
    }
}

TEST(CaseBlindText, AMatchAcrossABlocksEdgeIsFoundBothWays)
{
    CTempDir dir;
    const QByteArray path = dir.File("f");
    const Bytes word = Encoded(TextEncoding::Utf8, QStringLiteral("ПРИВЕТ"));
    const std::int64_t at = (1 << 16) - 5;
    Bytes content(1 << 17, 'x');
    std::copy(word.begin(), word.end(), content.begin() + at);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0), ssize_t(content.size()));
    const SearchPattern p = MakeSearchPattern(Encoded(TextEncoding::Utf8, QStringLiteral("привет")), true,
                                              TextEncoding::Utf8);
    SearchControl control;
    control.blockSize = 1 << 16;
    const std::int64_t length = std::int64_t(content.size());
    for (const SearchDirection d : {SearchDirection::Forward, SearchDirection::Backward}) {
        const SearchResult r =
            SearchFile(fd, {p, d, d == SearchDirection::Forward ? 0 : length, length}, control);
        EXPECT_EQ(r.outcome, SearchResult::Found);
        EXPECT_EQ(r.offset, at);
    }
    ::close(fd);
}

}  // namespace
