#pragma once

// Where a byte's two cells stand on a line that FormatPage laid out: the first column of its
// digits in the numeric pane and the column of its character in the character pane. The caret,
// the selection's marks and the repaint of one typed byte all place a byte by these.

#include "view/PageLayout.h"

// index: the byte's place in the page; digits: the radix's digits per byte (DigitsForRadix).
inline int DigitColumn(const PageGeometry& g, int digits, int index)
{
    return NumericColumn(g) + (index % g.bytesPerLine) * (digits + 1);
}

inline int CharColumn(const PageGeometry& g, int index)
{
    return g.lineLength - g.bytesPerLine - 1 + index % g.bytesPerLine;
}
