// The character pane in every encoding through the real window: the pixels of a UTF-8 line (the
// dimmed dots of a character's other bytes, a glyph larger than its cell kept inside it), the
// page that starts inside a character, copy to the clipboard, typing and paste checked on disk,
// the chart, and the glyph cells kept from page to page.

#include "ViewFixture.h"
#include "DialogProbe.h"

#include "dialogs/SymbolDlg.h"
#include "res/Resource.h"
#include "view/PageCells.h"
#include "view/ViewProbes.h"

#include "platform/TestHooks.h"

#include <QClipboard>
#include <QListWidget>

namespace {

class EncodingTest : public ViewFixture
{
protected:
    void StartIn(const QByteArray& bytes, UINT encoding, QSize client = kHexClient)
    {
        StartOn(bytes, client);
        ASSERT_TRUE(frame()->ExecuteCommand(encoding));
        Settle();
    }
    // The code the character pane holds for the byte at page index i.
    unsigned char Code(int i) const
    {
        const PageModel& p = view()->Page();
        return static_cast<unsigned char>(
            p.Text()[size_t((i / p.BytesPerLine()) * p.LineLength() + CharColumn(p.Geometry(), i))]);
    }
    // What the pane shows for the byte at page index i: its character, "·" for a continuation.
    QString Shows(int i) const
    {
        const char32_t c = view()->Page().GlyphCharacters()[Code(i)];
        return QString::fromUcs4(&c, 1);
    }
    QRect Cell(int i) const
    {
        const PageModel& p = view()->Page();
        return QRect(CharColumn(p.Geometry(), i) * p.CharWidth(), (i / p.BytesPerLine()) * p.LineHeight(), p.CharWidth(),
                     p.LineHeight());
    }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
    // Input mode on (it is kept from run to run in the settings) and the caret in the character pane.
    void StartTyping()
    {
        if (!view()->Typing().IsActive())
            Key(Qt::Key_Insert);
        ASSERT_TRUE(view()->Typing().IsActive());
        Key(Qt::Key_Tab);
    }
    void TypeChar(QChar c) { QTest::sendKeyEvent(QTest::KeyAction::Click, view(), Qt::Key_unknown, QString(c), Qt::NoModifier); }
};

// The darkest channel of the pixels of rect, and how many are not the paper.
struct Ink {
    int darkest = 255;
    int pixels = 0;
    QRect box;
};
Ink InkIn(const QImage& image, const QRect& rect, QRgb paper)
{
    Ink ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb px = image.pixel(x, y);
            if ((px & 0xFFFFFF) == (paper & 0xFFFFFF))
                continue;
            ++ink.pixels;
            ink.darkest = std::min({ink.darkest, qRed(px), qGreen(px), qBlue(px)});
            ink.box |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

}  // namespace

TEST_F(EncodingTest, AUtf8LineShowsEachCharacterAtItsFirstByteAndDimDotsInItsOthers)
{
    // "A", "р" (2 bytes), "Ὕ" (3 bytes, a glyph far wider than the cell), "😀" (4 bytes), a lone
    // continuation byte, "Z".
    const QByteArray bytes = QByteArray("A\xD1\x80\xE1\xBD\x9D\xF0\x9F\x98\x80\x80Z") + QByteArray(200, ' ');
    StartIn(bytes, ID_CHARSET_UTF8);
    const QStringList expected = {"A", "р", "·", "Ὕ", "·", "·", "😀", "·", "·", "·", ".", "Z"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Shows(i), expected[i]) << "byte " << i;
    EXPECT_TRUE(ShowsWhatItWouldPaint());

    const QImage shown = Shown();
    const QRgb paper = view()->palette().color(QPalette::Base).rgb();
    // A continuation's dot: a little ink, dimmed, in the middle of its cell.
    for (const int i : {2, 4, 5, 7}) {
        SCOPED_TRACE(i);
        const Ink dot = InkIn(shown, Cell(i), paper);
        EXPECT_GT(dot.pixels, 0);
        EXPECT_LT(dot.pixels, 12) << "a thin dot";
        EXPECT_GT(dot.darkest, 80) << "dimmed, not in the text's black";
        EXPECT_LE(std::abs(dot.box.center().x() - Cell(i).center().x()), 1);
    }
    // The wide letter is larger than its cell: drawn smaller, all of it inside the cell.
    const Ink wide = InkIn(shown, Cell(3), paper);
    EXPECT_GT(wide.pixels, Cell(3).width() * Cell(3).height() / 16);
    EXPECT_LT(wide.darkest, 160);
    for (const int neighbour : {2, 4}) {
        EXPECT_GT(InkIn(shown, Cell(neighbour), paper).darkest, 80) << "no black of the letter in cell " << neighbour;
    }
    // The same line drawn by Qt's glyph runs, the reference, is the same picture.
    ViewProbes::SetDrawGlyphRuns(true);
    view()->viewport()->repaint();
    const QImage reference = Shown();
    ViewProbes::SetDrawGlyphRuns(false);
    EXPECT_EQ(reference, shown);
}

// Russian text in UTF-8 looks as it does in WINDOWS: letters whose ink reaches a pixel past their
// cell are drawn at their size, not shrunk among their neighbours.
TEST_F(EncodingTest, CyrillicLettersInUtf8LookAsInTheSingleByteTable)
{
    const QString letters = QStringLiteral("жщцбфЖЩЮ");
    StartIn(letters.toUtf8() + QByteArray(200, ' '), ID_CHARSET_UTF8);
    const QImage utf8 = Shown();
    std::vector<QRect> utf8Cells;
    for (int i = 0; i < 2 * letters.size(); i += 2)
        utf8Cells.push_back(Cell(i));
    Stop();
    // Each letter between blanks, as in UTF-8 it stands between the dots of its second byte and
    // of the letter before: nothing of a neighbour reaches into its cell.
    QByteArray cp1251;
    for (const QChar c : letters)
        cp1251 += char(0xE0 + (c.unicode() >= 0x0430 ? c.unicode() - 0x0430 : c.unicode() - 0x0410 - 0x20)) + QByteArray(" ");
    StartIn(cp1251 + QByteArray(200, ' '), ID_CHARSET_WINDOWS);
    const QImage windows = Shown();
    for (int k = 0; k < letters.size(); ++k) {
        SCOPED_TRACE(QString(letters[k]).toStdString());
        EXPECT_EQ(Shows(2 * k), QString(letters[k]));
        EXPECT_TRUE(utf8.copy(utf8Cells[size_t(k)]) == windows.copy(Cell(2 * k))) << "drawn otherwise than in WINDOWS";
    }
}

TEST_F(EncodingTest, APageStartingInsideACharacterShowsItsLastBytesAsDots)
{
    QByteArray bytes;
    while (bytes.size() < 4096)
        bytes += QStringLiteral("Привет, мир! ").toUtf8();
    StartIn(bytes, ID_CHARSET_UTF8);
    // Ctrl+Right moves the page by one byte: its first byte is the second of "П".
    Key(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(view()->Page().Top(), 1);
    EXPECT_EQ(Shows(0), QStringLiteral("·"));
    EXPECT_EQ(Shows(1), QStringLiteral("р"));
    EXPECT_TRUE(ShowsWhatItWouldPaint());
    // UTF-16LE from an odd offset alike.
    frame()->ExecuteCommand(ID_CHARSET_UTF16LE);
    EXPECT_EQ(Shows(0), QStringLiteral("·"));
}

TEST_F(EncodingTest, PagesOfTheSameLettersMakeTheGlyphCellsOnce)
{
    QByteArray bytes;
    while (bytes.size() < 64 * 1024)
        bytes += QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ").toUtf8();
    StartIn(bytes, ID_CHARSET_UTF8);
    Key(Qt::Key_PageDown);
    Settle();
    const int before = ViewProbes::CellBuilds();
    for (int i = 0; i < 5; ++i) {
        Key(Qt::Key_PageDown);
        Key(Qt::Key_Down);
    }
    Settle();
    EXPECT_EQ(ViewProbes::CellBuilds(), before) << "the letters keep their codes, the cells stay";
    EXPECT_TRUE(ShowsWhatItWouldPaint());
}

// A page of more different characters than the glyph cells have codes: those left over are
// drawn over their cells, each as the same character shows where it has a code.
TEST_F(EncodingTest, APageOfMoreCharactersThanCodesShowsThemAll)
{
    QString text;
    for (char32_t c = 0x0100; c < 0x0180; ++c)
        text += QChar(char16_t(c));
    for (char32_t c = 0x0410; c < 0x0450; ++c)
        text += QChar(char16_t(c));
    for (char32_t c = 0x00C0; c < 0x0100; ++c)
        text += QChar(char16_t(c));
    const QByteArray bytes = text.toUtf8();
    const QSize large(1000, 700);
    StartIn(bytes, ID_CHARSET_UTF8, large);
    ASSERT_GE(view()->Page().PageBytes(), bytes.size());
    const std::vector<int> unplaced = view()->Page().Unplaced();
    ASSERT_FALSE(unplaced.empty());
    EXPECT_TRUE(ShowsWhatItWouldPaint());
    const QImage many = Shown();
    Stop();
    for (const int i : {unplaced.front(), unplaced[unplaced.size() / 2], unplaced.back()}) {
        // The same character alone at the same place, where it gets a code of its own.
        QByteArray alone(bytes.size(), ' ');
        const QByteArray ch = bytes.mid(i, 2);
        alone.replace(i, 2, ch);
        StartIn(alone, ID_CHARSET_UTF8, large);
        ASSERT_TRUE(view()->Page().Unplaced().empty());
        // Inside the cell's outer columns, where the ink of a neighbour may reach on the full page.
        const QRect inside = Cell(i).adjusted(1, 0, -1, 0);
        EXPECT_EQ(Shown().copy(inside), many.copy(inside)) << "byte " << i << " " << ch.toHex().toStdString();
        Stop();
    }
}

TEST_F(EncodingTest, CopyGivesTheCharactersOfTheEncodingShown)
{
    struct Case {
        UINT encoding;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {ID_CHARSET_UTF8, QByteArray("\xD0\x9F\xD1\x80\xFF!\xE2\x82"), QStringLiteral("Пр.!..")},
        {ID_CHARSET_UTF16LE, QByteArray("\x1F\x04\x40\x04\x3D\xD8\x00\xDE", 8), QStringLiteral("Пр😀")},
        {ID_CHARSET_KOI8R, QByteArray("\xF0\xD2\xA0"), QStringLiteral("Пр═")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        StartIn(c.bytes, c.encoding);
        Key(Qt::Key_Tab);
        Key(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        Key(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), c.text);
        Stop();
    }
}

TEST_F(EncodingTest, ACharacterOfSeveralBytesIsTypedAsOneWriteAndOneUndoStep)
{
    StartIn(QByteArray(8, '.'), ID_CHARSET_UTF8);
    StartTyping();
    TypeChar(QChar(u'р'));
    TypeChar(QChar(u'я'));
    EXPECT_EQ(ReadAll(path), QByteArray("\xD1\x80\xD1\x8F...."));
    EXPECT_EQ(CaretOffset(), 4);
    EXPECT_EQ(Shows(0), QStringLiteral("р"));
    EXPECT_EQ(Shows(1), QStringLiteral("·"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), QByteArray("\xD1\x80......")) << "one step takes back both bytes of a letter";
    // "€" takes three bytes; two are left before the end: refused with a message.
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Left);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_EQ(CaretOffset(), 6);
    ASSERT_EQ(view()->Page().Pane(), 1);
    TypeChar(QChar(u'€'));
    EXPECT_EQ(ReadAll(path), QByteArray("\xD1\x80......"));
    EXPECT_TRUE(frame()->GetMessageText().contains(QStringLiteral("€")));
    Stop();

    StartIn(QByteArray(8, '.'), ID_CHARSET_UTF16LE);
    StartTyping();
    TypeChar(QChar(u'Я'));
    EXPECT_EQ(ReadAll(path), QByteArray("\x2F\x04......", 8));
    EXPECT_EQ(CaretOffset(), 2);
    // A character beyond the first 65536: a surrogate pair, four bytes.
    QTest::sendKeyEvent(QTest::KeyAction::Click, view(), Qt::Key_unknown, QStringLiteral("😀"), Qt::NoModifier);
    EXPECT_EQ(ReadAll(path), QByteArray("\x2F\x04\x3D\xD8\x00\xDE..", 8));
    EXPECT_EQ(CaretOffset(), 6);
    Stop();

    StartIn(QByteArray(2, '.'), ID_CHARSET_KOI8R);
    StartTyping();
    TypeChar(QChar(u'Я'));
    EXPECT_EQ(ReadAll(path), QByteArray("\xF1."));
}

TEST_F(EncodingTest, PasteWritesTheTextInTheEncodingShown)
{
    struct Case {
        UINT encoding;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {ID_CHARSET_UTF8, QStringLiteral("Ря"), QByteArray("\xD0\xA0\xD1\x8F..")},
        {ID_CHARSET_UTF16LE, QStringLiteral("Ря"), QByteArray("\x20\x04\x4F\x04..")},
        {ID_CHARSET_KOI8R, QStringLiteral("Ря"), QByteArray("\xF2\xD1....")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        StartIn(QByteArray(6, '.'), c.encoding);
        Key(Qt::Key_Tab);
        QGuiApplication::clipboard()->setText(c.text);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(ReadAll(path), c.bytes);
        Stop();
    }
}

TEST_F(EncodingTest, TheChartShowsKoi8rAndIsGreyForUnicode)
{
    StartIn(QByteArray("\xF1", 1), ID_CHARSET_KOI8R);
    Key(Qt::Key_Tab);
    int opened = WithDialog([&] { frame()->ExecuteCommand(ID_CHANGE_VALUE); },
                            [&](CDialog& d) {
                                auto* list = d.GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
                                EXPECT_TRUE(list->isEnabled());
                                EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Я"));
                                EXPECT_EQ(list->item(CSymbolDlg::ItemOfByte(0xA0))->text(), QStringLiteral("═"));
                            });
    EXPECT_EQ(opened, 1);
    frame()->ExecuteCommand(ID_CHARSET_UTF8);
    opened = WithDialog([&] { frame()->ExecuteCommand(ID_CHANGE_VALUE); },
                        [&](CDialog& d) {
                            auto* list = d.GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
                            EXPECT_FALSE(list->isEnabled());
                            EXPECT_TRUE(list->toolTip().contains(QStringLiteral("UTF-8")));
                        });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ReadAll(path), QByteArray("\xF1", 1));
}
