// A move of the page by whole lines scrolls the pixels already in the window and draws only the
// lines that came into view and the caret's cells: after every such step the window shows
// exactly what a full repaint would, in a single-byte table and in UTF-8 alike.

#include "ViewFixture.h"

#include "res/Resource.h"
#include "view/ViewProbes.h"

namespace {

class ScrollStepTest : public ViewFixture
{
protected:
    // Steps the page by lines with key, each checked against a full repaint; returns the most
    // any step drew.
    long long Steps(Qt::Key key, int count)
    {
        long long most = 0;
        for (int k = 0; k < count; ++k) {
            const FileOffset top = view()->Page().Top();
            Key(key);
            Settle();
            EXPECT_NE(view()->Page().Top(), top) << "step " << k << " moved the page";
            most = std::max(most, ViewProbes::LastDrawnPixels());
            EXPECT_TRUE(ShowsWhatItWouldPaint()) << "step " << k << " of key " << key;
        }
        return most;
    }
};

}  // namespace

TEST_F(ScrollStepTest, LineStepsDrawOnlyWhatCameIntoViewAndShowTheFullPage)
{
    QByteArray russian;
    while (russian.size() < 64 * 1024)
        russian += QStringLiteral("Съешь же ещё этих мягких французских булок. ").toUtf8();
    for (const UINT encoding : {ID_CHARSET_WINDOWS, ID_CHARSET_UTF8}) {
        SCOPED_TRACE(encoding);
        StartOn(russian);
        frame()->ExecuteCommand(encoding);
        Key(Qt::Key_PageDown);
        // The caret to the page's last line, whose Down moves the page.
        while (view()->Page().Caret() < view()->Page().PageBytes() - view()->Page().BytesPerLine())
            Key(Qt::Key_Down);
        Settle();
        // The line that came into view, its neighbour, the line at the other edge, the caret.
        const QRect client = view()->GetClientRect();
        const long long lines = 3LL * view()->Page().LineHeight() * client.width();
        const long long whole = (long long)client.width() * client.height();
        ASSERT_LT(lines, whole / 2);
        EXPECT_LE(Steps(Qt::Key_Down, 12), lines + 2 * 8 * 16);
        // Up from the first line the other way.
        while (view()->Page().Caret() >= view()->Page().BytesPerLine())
            Key(Qt::Key_Up);
        Settle();
        EXPECT_LE(Steps(Qt::Key_Up, 6), lines + 2 * 8 * 16);
        // A page step and a selecting step draw the whole page, and still show it right.
        Key(Qt::Key_PageDown);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        Settle();
        EXPECT_TRUE(ShowsWhatItWouldPaint());
        Stop();
    }
}
