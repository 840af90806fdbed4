#pragma once

// A message box's text made to fit the screen. A path is one long word, which a label cannot
// wrap, and thousands of characters of it would make a box taller than any screen: the text is
// broken into lines no wider than a given width, and where it would still take more lines than
// allowed, its longest word (the path) loses its middle, so that its start and its file name stay.

#include <QString>
#include <QStringList>

class QFontMetrics;

// The lines of `text` no wider than `width` pixels: broken at spaces where it can, a word
// longer than a line after a '/' in it where it can, or else anywhere between two characters.
// Line breaks in `text` stay.
QStringList WrapMessageLines(const QString& text, const QFontMetrics& fm, int width);

// `text` with line breaks, in at most `maxLines` lines of at most `width` pixels. A text that
// fits loses nothing; one that does not has "…" in place of the middle of its longest word.
QString FitMessageText(const QString& text, const QFontMetrics& fm, int width, int maxLines);
