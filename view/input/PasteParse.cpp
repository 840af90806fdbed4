#include "view/input/PasteParse.h"

#include "res/Resource.h"
#include "search/SearchPattern.h"

#include "platform/Resources.h"

#include <algorithm>
#include <array>
#include <optional>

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
    case PasteError::TooLarge: return AfxLoadString(IDS_PASTE_TOO_LARGE).arg(kMaxPasteBytes);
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
    return AfxLoadString(IDS_PASTE_PAST_END).arg(QString::number(count), address, QString::number(room));
}
