// Long texts in the message pane are cut at the end of a word, with "…".

#include "platform/ElideText.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

TEST(ElideTextTest, CutsAtAWordAndSaysSo)
{
    const QFontMetrics fm(QFont(QStringLiteral("Liberation Mono"), 10));
    const QString text = QStringLiteral("Файл открыт только для просмотра: изменение не записано");
    auto width = [&](const QString& s) { return fm.horizontalAdvance(s); };
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* room;  // the text that just fits
        const char* want;
    };
    const Case kCases[] = {
        {"Файл открыт только для просмотра: изменение не записано", "Файл открыт только для просмотра: изменение не записано"},
        {"Файл открыт только для просмотра: изменение не запис…", "Файл открыт только для просмотра: изменение не…"},
        {"Файл открыт только для просмотра: и…", "Файл открыт только для просмотра…"},
        {"Файл открыт тольк…", "Файл открыт…"},
    };
    for (const Case& c : kCases) {
        const QString got = ElideAtWord(text, fm, width(QString::fromUtf8(c.room)));
        EXPECT_EQ(got, QString::fromUtf8(c.want)) << c.room;
        EXPECT_LE(width(got), width(QString::fromUtf8(c.room)));
    }
    // A first word longer than the room is cut within it, as nothing better fits.
    const QString cut = ElideAtWord(QStringLiteral("Неразрывнаядлиннаястрока"), fm, width(QStringLiteral("Неразрыв")));
    EXPECT_TRUE(cut.endsWith(ellipsis)) << cut.toStdString();
    EXPECT_LE(width(cut), width(QStringLiteral("Неразрыв")));
}
