/*
 * Checks that a count picks the right one of three Russian noun forms separated by bars, and that
 * count and noun are joined unbreakably.
 */
#include "platform/Plural.h"

#include <gtest/gtest.h>

TEST(PluralTest, TheNounTakesTheFormItsCountCallsFor)
{
    const QString bytes = QStringLiteral("байт|байта|байт");
    struct Case {
        std::int64_t n;
        const char* form;
    };
    // The last two digits decide: 21 takes the first form, 22 the second, but 111 and 112 the
    // third. The sign is ignored, so -3 goes as 3.
    const Case kCases[] = {
        {0, "байт"},   {1, "байт"},    {2, "байта"},   {4, "байта"},   {5, "байт"},
        {11, "байт"},  {12, "байт"},   {14, "байт"},   {21, "байт"},   {22, "байта"},
        {25, "байт"},  {101, "байт"},  {111, "байт"},  {112, "байт"},  {1002, "байта"},
        {4294967296, "байт"}, {9223372036854775807, "байт"}, {-3, "байта"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(PluralForm(c.n, bytes), QString::fromUtf8(c.form)) << c.n;
    // For bytes the first and third forms are spelled alike; these three differ, so a mix-up
    // shows.
    const QString files = QStringLiteral("файл|файла|файлов");
    EXPECT_EQ(PluralForm(1, files), QStringLiteral("файл"));
    EXPECT_EQ(PluralForm(3, files), QStringLiteral("файла"));
    EXPECT_EQ(PluralForm(7, files), QStringLiteral("файлов"));
}

TEST(PluralTest, TheCountAndItsNounStayOnOneLine)
{
    EXPECT_EQ(CountOf(4, QStringLiteral("байт|байта|байт")), QStringLiteral("4\u00A0байта"));
    // Forms that are not three come back as given.
    EXPECT_EQ(PluralForm(4, QStringLiteral("байт")), QStringLiteral("байт"));
}
