#include "platform/MessageText.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

const QChar kEllipsis(0x2026);

// A cut at i must not split a surrogate pair: a character outside the Basic Multilingual Plane
// would turn into two marks of a broken character.
qsizetype CutBefore(const QString& s, qsizetype i)
{
    if (i > 0 && i < s.size() && s.at(i).isLowSurrogate() && s.at(i - 1).isHighSurrogate())
        return i - 1;
    return i;
}

// How many characters from `from` on fit in `width` pixels; at least one character (or pair),
// so that a glyph wider than a line still makes progress.
qsizetype FittingLength(const QString& word, qsizetype from, const QFontMetrics& fm, int width)
{
    // Measured as a whole each time: the advances of single characters, rounded, do not add up
    // to the advance of the string.
    qsizetype n = 0;
    while (from + n < word.size()) {
        const qsizetype step = word.at(from + n).isHighSurrogate() && from + n + 1 < word.size() ? 2 : 1;
        if (n > 0 && fm.horizontalAdvance(word.mid(from, n + step)) > width)
            break;
        n += step;
    }
    return n;
}

void WrapParagraph(const QString& paragraph, const QFontMetrics& fm, int width, QStringList& out)
{
    QString line;
    const QStringList words = paragraph.split(QLatin1Char(' '));
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString& word = words[w];
        const QString joined = w == 0 ? word : line + QLatin1Char(' ') + word;
        if (fm.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        if (w > 0 && !line.isEmpty())
            out << line;
        if (fm.horizontalAdvance(word) <= width) {
            line = word;
            continue;
        }
        // A word longer than a line: pieces that fill the line, each ended after a '/' where
        // one lies in its second half, so that folder names stay whole where they can.
        qsizetype from = 0;
        for (;;) {
            qsizetype n = FittingLength(word, from, fm, width);
            if (from + n >= word.size()) {
                line = word.mid(from);
                break;
            }
            const qsizetype slash = word.lastIndexOf(QLatin1Char('/'), from + n - 1);
            if (slash >= from + n / 2)
                n = slash + 1 - from;
            out << word.mid(from, n);
            from += n;
        }
    }
    out << line;
}

// `word` in `keep` characters and an ellipsis: its start and, as far as it fits, its last part
// after a '/' (the file name) whole.
QString ElideMiddle(const QString& word, qsizetype keep)
{
    const qsizetype nameLength = word.size() - word.lastIndexOf(QLatin1Char('/'));
    const qsizetype tail = std::max(keep / 2, std::min(nameLength, keep - keep / 3));
    const qsizetype headEnd = CutBefore(word, keep - tail);
    const qsizetype tailStart = CutBefore(word, word.size() - tail);
    return word.left(headEnd) + kEllipsis + word.mid(tailStart);
}

}  // namespace

QStringList WrapMessageLines(const QString& text, const QFontMetrics& fm, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        WrapParagraph(paragraph, fm, std::max(width, 1), lines);
    return lines;
}

QString FitMessageText(const QString& input, const QFontMetrics& fm, int width, int maxLines)
{
    maxLines = std::max(maxLines, 1);
    // No box shows more than a few thousand characters; a text far longer (a damaged name, say)
    // is cut first, so that measuring it line by line cannot keep the program waiting.
    constexpr qsizetype kMostShown = 16384;
    const QString text = input.size() <= kMostShown
                             ? input
                             : input.left(CutBefore(input, kMostShown / 2)) + kEllipsis +
                                   input.mid(CutBefore(input, input.size() - kMostShown / 2));
    QStringList lines = WrapMessageLines(text, fm, width);
    if (lines.size() <= maxLines)
        return lines.join(QLatin1Char('\n'));

    // The longest word, spaces and line breaks ending words.
    qsizetype start = 0, length = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype j = i;
        while (j < text.size() && text.at(j) != QLatin1Char(' ') && text.at(j) != QLatin1Char('\n'))
            ++j;
        if (j - i > length) {
            start = i;
            length = j - i;
        }
        i = j + 1;
    }
    const QString word = text.mid(start, length);
    auto withWord = [&](qsizetype keep) {
        return text.left(start) + ElideMiddle(word, keep) + text.mid(start + length);
    };
    // The most of the word that still fits: the fewer characters kept, the fewer lines.
    qsizetype lo = 0, hi = length - 1;
    if (WrapMessageLines(withWord(lo), fm, width).size() <= maxLines) {
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo + 1) / 2;
            if (WrapMessageLines(withWord(mid), fm, width).size() <= maxLines)
                lo = mid;
            else
                hi = mid - 1;
        }
        return WrapMessageLines(withWord(lo), fm, width).join(QLatin1Char('\n'));
    }
    // Many words, none of them long: the lines that fit, and a mark that more followed.
    lines = lines.mid(0, maxLines);
    QString& last = lines.last();
    while (!last.isEmpty() && fm.horizontalAdvance(last + kEllipsis) > width)
        last.truncate(CutBefore(last, last.size() - 1));
    last += kEllipsis;
    return lines.join(QLatin1Char('\n'));
}
