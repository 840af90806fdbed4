// Copying through the real commands, read back from the clipboard: the selection, or the caret's
// byte, as the pane the caret is in shows it, in every radix and both code pages, as a C array,
// and nothing at all beyond 16 MiB.

#include "ViewFixture.h"

#include "res/Resource.h"

#include <QClipboard>

namespace {

// M, Z, a byte the two code pages show as different letters, NUL, a small letter in either, DEL.
const QByteArray kBytes("\x4D\x5A\x90\x00\xE0\x7F", 6);

struct CopyCase {
    const char* name;
    UINT radix;    // the command that sets it
    UINT charset;  // the command that sets it
    int pane;
    const char* selected;  // the whole file selected
    const char* caret;     // the caret's byte (index 2) alone
};

const CopyCase kCases[] = {
    {"HexDigits", ID_VIEW_HEX, ID_CHARSET_WINDOWS, 0, "4D 5A 90 00 E0 7F", "90"},
    {"DecDigits", ID_VIEW_DEC, ID_CHARSET_WINDOWS, 0, "077 090 144 000 224 127", "144"},
    {"OctDigits", ID_VIEW_OCT, ID_CHARSET_WINDOWS, 0, "115 132 220 000 340 177", "220"},
    {"BinDigits", ID_VIEW_BIN, ID_CHARSET_WINDOWS, 0, "01001101 01011010 10010000 00000000 11100000 01111111",
     "10010000"},
    {"WindowsCharacters", ID_VIEW_HEX, ID_CHARSET_WINDOWS, 1, "MZђ.а.", "ђ"},
    {"DosCharacters", ID_VIEW_DEC, ID_CHARSET_DOS, 1, "MZР.р.", "Р"},
};

std::ostream& operator<<(std::ostream& os, const CopyCase& c)
{
    return os << c.name;
}

}  // namespace

class CopyTest : public ViewFixture
{
protected:
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
    static void SetClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
};

class CopyFormatTest : public CopyTest, public testing::WithParamInterface<CopyCase>
{
};

TEST_P(CopyFormatTest, CtrlCCopiesAsThePaneShowsTheBytes)
{
    const CopyCase& c = GetParam();
    StartOn(kBytes);
    ASSERT_TRUE(frame()->ExecuteCommand(c.radix));
    ASSERT_TRUE(frame()->ExecuteCommand(c.charset));
    if (c.pane == 1)
        Key(Qt::Key_Tab);
    ASSERT_EQ(view()->Page().Pane(), c.pane);

    PutAt(0, 2);
    SetClipboard(QStringLiteral("before"));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QString::fromUtf8(c.caret));

    PutAt(0, 0);
    Key(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_EQ(view()->Page().GetSelection().Length(), kBytes.size());
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QString::fromUtf8(c.selected));
    // The array is the same whatever the pane and radix.
    ASSERT_TRUE(frame()->ExecuteCommand(ID_EDIT_COPY_ARRAY));
    EXPECT_EQ(Clipboard(), QStringLiteral("unsigned char data[6] = {\n    0x4D, 0x5A, 0x90, 0x00, 0xE0, 0x7F\n};"));
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(, CopyFormatTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST_F(CopyTest, SixteenMebibytesAreCopiedAndOneByteMoreIsRefusedWithAMessage)
{
    constexpr FileOffset kLimit = FileOffset(16) << 20;
    StartOn(QByteArray("A"));
    // A sparse file one byte longer than a copy may take, its first byte 'A'.
    ASSERT_EQ(::truncate(path.constData(), kLimit + 1), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == kLimit + 1; }, 5000));
    Key(Qt::Key_Tab);  // the character pane: a character a byte
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(view()->Page().GetSelection().Length(), kLimit + 1);

    SetClipboard(QStringLiteral("before"));
    Key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("16777217"))) << boxes[0].text.toStdString();
    EXPECT_EQ(Clipboard(), QStringLiteral("before")) << "nothing is copied";

    // One byte less is exactly the limit: copied whole.
    Key(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(view()->Page().GetSelection().Length(), kLimit);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(boxes.size(), 1u);
    const QString text = Clipboard();
    ASSERT_EQ(text.size(), kLimit);
    EXPECT_EQ(text.front(), u'A');
    EXPECT_EQ(text.count(u'.'), kLimit - 1) << "the holes are NULs";
}

TEST_F(CopyTest, ACopyTakesTheBytesAsTheyAreOnDiskNow)
{
    StartOn(Counting(300));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    // Another program rewrites the selected bytes; the copy does not wait for the notice.
    {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("\xAA\xBB\xCC", 3);
    }
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("AA BB CC"));
}
