/*
 * Tries cuts at the blanks from the end backwards, measuring each with its ellipsis, and falls
 * back on Qt's own eliding.
 */
#include "platform/ElideText.h"

QString ElideAtWord(const QString& text, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // The start before each blank, longest first; the blanks before the cut go.
    for (qsizetype i = text.size() - 1; i > 0; --i) {
        if (!text[i].isSpace())
            continue;
        QString start = text.left(i);
        // Cut at its blank, "Size, type" gives "Size…" and not "Size,…".
        while (!start.isEmpty() && (start.back().isSpace() || start.back() == QLatin1Char(',') ||
                                    start.back() == QLatin1Char(':') || start.back() == QLatin1Char(';')))
            start.chop(1);
        // Leading blanks can leave an empty start, which would return a bare ellipsis.
        if (!start.isEmpty() && fm.horizontalAdvance(start + ellipsis) <= width)
            return start + ellipsis;
    }
    return fm.elidedText(text, Qt::ElideRight, width);
}
