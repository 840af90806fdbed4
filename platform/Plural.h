#pragma once

// Russian nouns after a count: "1 байт", "4 байта", "5 байт", "11 байт", "21 байт", "22 байта".

#include <QString>

#include <cstdint>

// The noun's form for count n; forms holds the three, one for 1, one for 2-4, one for 5-20, as
// "байт|байта|байт".
QString PluralForm(std::int64_t n, const QString& forms);
// The count and its noun, a no-break space between them so that a line never parts them.
QString CountOf(std::int64_t n, const QString& forms);
