#pragma once

// A line too long for its room, cut at the end of a word and ended with "…", so that a reader
// never meets half a word.

#include <QFontMetrics>
#include <QString>

// text as it fits in width pixels of fm's font: whole when it fits, else its longest start that
// ends at a word and fits with "…" after it; a first word too long on its own is cut in it.
QString ElideAtWord(const QString& text, const QFontMetrics& fm, int width);
