// Selecting with the keyboard and the mouse: the caret moves as it would without Shift, the
// selected bytes are marked in both panes and counted in pane 0, and a change of the file from
// outside clips what is selected.

#include "../unit/KeyCases.h"
#include "ViewFixture.h"

#include "res/Resource.h"

#include <QMouseEvent>

#include <algorithm>
#include <map>
#include <vector>

namespace {

std::vector<KeyCase> CaretKeyCases()
{
    std::vector<KeyCase> cases;
    std::copy_if(std::begin(kKeyCases), std::end(kKeyCases), std::back_inserter(cases),
                 [](const KeyCase& c) { return IsCaretKey(c.vk); });
    return cases;
}

}  // namespace

class SelectionTest : public ViewFixture
{
protected:
    const Selection& Sel() const { return view()->Page().GetSelection(); }

    // The middle of byte index's cell in a pane, in the viewport's pixels.
    QPoint CellCentre(int index, int pane) const
    {
        const CTolvaneView* v = view();
        const int B = v->Page().BytesPerLine();
        const int column = pane == 0 ? NumericColumn({v->Page().Rows(), B, v->Page().PageBytes(), v->Page().LineLength(),
                                                      v->Page().AddressDigits()}) +
                                           (index % B) * (v->Page().Digits() + 1)
                                     : v->Page().LineLength() - B - 1 + index % B;
        return QPoint(column * v->Page().CharWidth() + v->Page().CharWidth() / 2, (index / B) * v->Page().LineHeight() + 8);
    }

    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, mods, p);
        Settle();
    }

    // A drag with the left button: pressed at from, moved through the points, released at the last.
    void Drag(QPoint from, std::initializer_list<QPoint> through)
    {
        QWidget* port = view()->viewport();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
        QPoint last = from;
        for (const QPoint p : through) {
            QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
            last = p;
        }
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, last);
        Settle();
    }

    QString Pane0() const { return frame()->GetMessageText(); }
};

// --- Keys --------------------------------------------------------------------------------

class ShiftKeyTest : public SelectionTest, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(ShiftKeyTest, MovesTheCaretAsWithoutShiftAndSelectsFromWhereItWas)
{
    const KeyCase& c = GetParam();
    StartOn(Counting(int(c.length)));
    PutAt(c.top, c.caret);

    Key(QtKeyFor(c.vk), (c.ctrl ? Qt::ControlModifier : Qt::NoModifier) | Qt::ShiftModifier);
    Settle();

    EXPECT_EQ(view()->Page().Top(), c.wantTop);
    EXPECT_EQ(view()->Page().Caret(), c.wantCaret);
    const FileOffset from = c.top + c.caret;
    const FileOffset to = c.wantTop + c.wantCaret;
    // A key that leaves the caret where it was selects nothing.
    ASSERT_EQ(Sel().IsActive(), from != to);
    if (from != to) {
        EXPECT_EQ(Sel().anchor, from);
        EXPECT_EQ(Sel().caret, to);
        EXPECT_EQ(Sel().Length(), std::max(from, to) - std::min(from, to) + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ShiftKeyTest, testing::ValuesIn(CaretKeyCases()),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(SelectionTest, FurtherShiftKeysKeepTheAnchorAndAPlainMoveEndsIt)
{
    StartOn(Counting(1000));
    PutAt(0, 20);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Sel().Start(), 20);
    EXPECT_EQ(Sel().End(), 39);
    // Back over the anchor: the selection runs the other way from the same byte.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Sel().Start(), 7);
    EXPECT_EQ(Sel().End(), 20);
    EXPECT_EQ(Pane0(), QStringLiteral("Выделено: 14 байт (0x00000007–0x00000014)"));
    // Tab moves no caret: the selection stays.
    Key(Qt::Key_Tab);
    EXPECT_TRUE(Sel().IsActive());
    Key(Qt::Key_Right);
    EXPECT_FALSE(Sel().IsActive());
    EXPECT_EQ(CaretOffset(), 8);
    EXPECT_EQ(Pane0(), QStringLiteral("Готово"));
}

TEST_F(SelectionTest, ShiftCtrlEndSelectsToTheEndInTheAddressColumnsDigits)
{
    StartOn(Counting(1000));
    PutAt(0, 10);
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Sel().Start(), 10);
    EXPECT_EQ(Sel().End(), 999);
    EXPECT_EQ(Pane0(), QStringLiteral("Выделено: 990 байт (0x0000000A–0x000003E7)"));
}

// --- Mouse -------------------------------------------------------------------------------

TEST_F(SelectionTest, ShiftClickSelectsFromTheCaretAndAPlainClickEndsIt)
{
    StartOn(Counting(1000));
    PutAt(0, 5);
    Click(CellCentre(40, 1), Qt::ShiftModifier);
    EXPECT_EQ(Sel().Start(), 5);
    EXPECT_EQ(Sel().End(), 40);
    EXPECT_EQ(CaretOffset(), 40);
    EXPECT_EQ(view()->Page().Pane(), 1);
    // A second Shift+click moves the caret end only.
    Click(CellCentre(2, 0), Qt::ShiftModifier);
    EXPECT_EQ(Sel().Start(), 2);
    EXPECT_EQ(Sel().End(), 5);
    Click(CellCentre(100, 0));
    EXPECT_FALSE(Sel().IsActive());
    EXPECT_EQ(CaretOffset(), 100);
}

TEST_F(SelectionTest, ADragSelectsFromTheBytePressedAndIgnoresPointsOffTheBytes)
{
    StartOn(Counting(100));
    PutAt(0, 0);
    // Through a byte, past the file's end (nothing there), and back onto a byte.
    Drag(CellCentre(17, 0), {CellCentre(30, 0), QPoint(CellCentre(0, 0).x(), 15 * 16 + 8), CellCentre(52, 0)});
    EXPECT_EQ(Sel().anchor, 17);
    EXPECT_EQ(Sel().caret, 52);
    EXPECT_EQ(CaretOffset(), 52);
    // A press and release on one byte selects nothing.
    Drag(CellCentre(60, 1), {CellCentre(60, 1)});
    EXPECT_FALSE(Sel().IsActive());
    EXPECT_EQ(CaretOffset(), 60);
}

// --- Another file, and changes from outside ----------------------------------------------

TEST_F(SelectionTest, AnotherFileEndsTheSelection)
{
    StartOn(Counting(1000));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(Sel().IsActive());
    ASSERT_TRUE(app->OpenDocumentFile(MakeFile(QStringLiteral("other.bin"), Counting(10))));
    Settle();
    EXPECT_FALSE(Sel().IsActive());
    EXPECT_EQ(Pane0(), QStringLiteral("Готово"));
}

TEST_F(SelectionTest, ATruncationFromOutsideClipsTheSelectionOrEndsIt)
{
    StartOn(Counting(1000));
    PutAt(0, 100);
    Click(CellCentre(200, 0), Qt::ShiftModifier);
    ASSERT_EQ(Sel().End(), 200);
    ASSERT_EQ(::truncate(path.constData(), 150), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == 150; }, 5000));
    EXPECT_EQ(Sel().Start(), 100);
    EXPECT_EQ(Sel().End(), 149);
    EXPECT_EQ(Pane0(), QStringLiteral("Выделено: 50 байт (0x00000064–0x00000095)"));
    ASSERT_EQ(::truncate(path.constData(), 100), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == 100; }, 5000));
    EXPECT_FALSE(Sel().IsActive());
    EXPECT_EQ(Pane0(), QStringLiteral("Готово"));
}

// --- The page ----------------------------------------------------------------------------

class SelectionPaintTest : public SelectionTest
{
protected:
    QImage Page() const
    {
        Settle();
        return view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The colour most pixels of a cell of one column have: its paper.
    static QRgb Paper(const QImage& img, QRect cell)
    {
        std::map<QRgb, int> counts;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x)
                ++counts[img.pixel(x, y) & 0xFFFFFF];
        }
        return std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })->first;
    }
    QRect ColumnCell(QPoint centre) const { return QRect(centre.x() - 4, centre.y() - 8, 8, 16); }
    QRgb Colour(QPalette::ColorRole role) const { return view()->palette().color(role).rgb() & 0xFFFFFF; }
};

TEST_F(SelectionPaintTest, SelectedBytesAreHighlightedInBothPanesWithTheCaretInvertedOnTop)
{
    StartOn(Counting(1000));
    PutAt(0, 14);
    view()->HideCaret();
    const QImage before = Page();
    view()->ShowCaret();
    // Bytes 14..18: the end of line 0 and the start of line 1.
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(Sel().End(), 18);
    const QImage page = Page();
    const QRgb highlight = Colour(QPalette::Highlight);
    const QRgb base = Colour(QPalette::Base);
    ASSERT_NE(highlight, base);
    for (int i : {14, 15, 16, 17}) {
        SCOPED_TRACE(i);
        // The byte's two digits and the space after it, and its character.
        const QPoint digit = CellCentre(i, 0);
        EXPECT_EQ(Paper(page, ColumnCell(digit)), highlight);
        EXPECT_EQ(Paper(page, ColumnCell(digit + QPoint(8, 0))), highlight);
        EXPECT_EQ(Paper(page, ColumnCell(CellCentre(i, 1))), highlight);
        if (i != 15) {
            EXPECT_EQ(Paper(page, ColumnCell(digit + QPoint(16, 0))), highlight) << "the space between two selected bytes";
        }
    }
    // The space after a line's last byte and after the selection's last byte is no part of it.
    EXPECT_EQ(Paper(page, ColumnCell(CellCentre(15, 0) + QPoint(16, 0))), base);
    EXPECT_EQ(Paper(page, ColumnCell(CellCentre(18, 0) + QPoint(16, 0))), base);
    for (int i : {13, 19}) {
        EXPECT_EQ(Paper(page, ColumnCell(CellCentre(i, 0))), base) << i;
        EXPECT_EQ(Paper(page, ColumnCell(CellCentre(i, 1))), base) << i;
    }
    // The caret on byte 18 inverts the highlight under it.
    ASSERT_TRUE(view()->IsCaretVisible());
    EXPECT_EQ(view()->GetCaretRect().topLeft(), QPoint(CellCentre(18, 0).x() - 4, 16));
    EXPECT_EQ(Paper(page, ColumnCell(CellCentre(18, 0))), ~highlight & 0xFFFFFF);

    // Ended, the page is drawn as it was before, pixel for pixel.
    Key(Qt::Key_Left);
    PutAt(0, 14);
    view()->HideCaret();
    EXPECT_EQ(Page(), before);
}

TEST_F(SelectionPaintTest, TheComposedSelectionIsThePictureGlyphRunsDraw)
{
    StartOn(Counting(1000));
    PutAt(0, 3);
    Click(CellCentre(70, 0), Qt::ShiftModifier);
    view()->HideCaret();
    const QImage composed = Page();
    ViewProbes::SetDrawGlyphRuns(true);
    view()->Invalidate();
    const QImage runs = Page();
    ViewProbes::SetDrawGlyphRuns(false);
    ASSERT_EQ(composed.size(), runs.size());
    // The cells are the glyphs as Qt draws them, on either paper: at most a rounding apart.
    int worst = 0;
    for (int y = 0; y < runs.height(); ++y) {
        for (int x = 0; x < runs.width(); ++x) {
            const QRgb a = composed.pixel(x, y), b = runs.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 2);
}
