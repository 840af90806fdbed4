// Files of 2 GiB and far beyond on the real program: sparse files, so that a tebibyte costs no
// room on disk. The keys, the thumb, the go-to dialog and the byte dialog are driven as the
// user drives them, and the file is read back from disk.

#include "DialogProbe.h"
#include "ViewFixture.h"

#include "res/Resource.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr FileOffset kTiB = FileOffset(1) << 40;
constexpr FileOffset k4GiB = FileOffset(1) << 32;

const QString kLargeRange = QStringLiteral("Please enter an integer between 0 and 9223372036854775807.");
const QString kAddressRange = QStringLiteral("Please enter an integer between 0 and 2147483647.");
const QString kSizeMessage = QStringLiteral("Введённый адрес превышает размер файла");

}  // namespace

class LargeFileTest : public ViewFixture
{
protected:
    // Opens a sparse file of `length` bytes whose last byte is 0x5A in the 79-column client, in
    // the scratch folder or in `folder`.
    void OpenSparse(FileOffset length, const QTemporaryDir* folder = nullptr)
    {
        const QString name = QStringLiteral("large%1.bin").arg(length);
        path = folder ? QFile::encodeName(folder->filePath(name)) : MakeFile(name, {});
        if (folder)
            QFile(folder->filePath(name)).open(QIODevice::WriteOnly);
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            GTEST_SKIP() << "no file can be made at " << path.constData();
        const char last = 0x5A;
        const bool made = ::ftruncate(fd, off_t(length)) == 0 && ::pwrite(fd, &last, 1, off_t(length - 1)) == 1;
        ::close(fd);
        if (!made)
            GTEST_SKIP() << "this file system has no sparse file of " << length << " bytes";
        if (!app) {
            ASSERT_TRUE(Start());
        }
        ASSERT_EQ(view()->Page().CharWidth(), 8) << "the tests' pixel geometry needs Liberation Mono";
        SetClientSize(kHexClient);
        ASSERT_TRUE(app->OpenDocumentFile(path));
        ASSERT_EQ(view()->Page().FileLength(), length);
        Settle();
    }

    // Types text in the go-to dialog in DEC or HEX and presses OK; returns the refusal shown, if any.
    QString GoTo(int radio, const QString& text)
    {
        boxes.clear();
        QString refusal;
        WithDialog([&] { frame()->ExecuteCommand(ID_GOTO_ADDRESS); },
                   [&](CDialog& d) {
                       ClickRadio(d, radio);
                       Type(d, IDC_ADDRESS, text);
                       d.ClickButton(IDOK);
                       if (!d.IsEnded() && !boxes.empty())
                           refusal = boxes.back().text;
                   });
        return refusal;
    }

    QByteArray PageLine(int row) const
    {
        const int L = view()->Page().LineLength();
        return QByteArray(view()->Page().Text() + row * L, L - 1);
    }
};

// The boundaries of the address column on a window of 79 columns: 8 digits up to 4 GiB, then as
// many as the last offset needs; the line, the caret and the mouse follow the address's width.
TEST_F(LargeFileTest, TheLineFollowsTheAddressWidth)
{
    struct Case {
        FileOffset length;
        int addressDigits;
        int lineLength;
        const char* lastLine;  // the start of the last page's last line
        const char* offsetPane;
    };
    const Case kCases[] = {
        {k4GiB, 8, 77, "FFFFFFF0: 00 00", "FFFFFFFF"},
        {k4GiB + 1, 9, 78, "0FFFFFFF1: 00 00", "100000000"},
        {kTiB, 10, 79, "FFFFFFFFF0: 00 00", "FFFFFFFFFF"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length);
        OpenSparse(c.length);
        if (IsSkipped())
            return;
        EXPECT_EQ(view()->Page().AddressDigits(), c.addressDigits);
        EXPECT_EQ(view()->Page().BytesPerLine(), 16);
        EXPECT_EQ(view()->Page().LineLength(), c.lineLength);
        EXPECT_EQ(PageLine(0).left(c.addressDigits + 1), QByteArray(c.addressDigits, '0') + ':');
        EXPECT_EQ(pane(7), QString::number(c.length));

        Key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(CaretOffset(), c.length - 1);
        EXPECT_TRUE(PageLine(15).startsWith(c.lastLine)) << PageLine(15).toStdString();
        EXPECT_EQ(pane(5), QLatin1String(c.offsetPane));
        EXPECT_EQ(pane(4), QStringLiteral("5A"));
        EXPECT_EQ(pane(6), QString::number(c.length - 1).rightJustified(10, QLatin1Char('0')));
        // The offset and length panes show every digit.
        for (int i : {5, 6, 7}) {
            const QLabel* label = frame()->m_wndStatusBar.GetPane(i);
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << "pane " << i;
        }
        // The caret on the last byte's digits, then on its character.
        const int A = c.addressDigits;
        EXPECT_EQ(view()->GetCaretRect().topLeft(), QPoint((A + 2 + 15 * 3) * 8, 15 * 16));
        Key(Qt::Key_Tab);
        EXPECT_EQ(view()->GetCaretRect().topLeft(), QPoint((c.lineLength - 2) * 8, 15 * 16));
        Key(Qt::Key_Tab);

        // A click lands on the byte under the pointer in either pane, and not on the address.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint((A + 2 + 3 * 3) * 8 + 2, 2 * 16 + 2));
        EXPECT_EQ(view()->Page().Caret(), 35);
        EXPECT_EQ(view()->Page().Pane(), 0);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint((c.lineLength - 17 + 4) * 8 + 2, 2));
        EXPECT_EQ(view()->Page().Caret(), 4);
        EXPECT_EQ(view()->Page().Pane(), 1);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint((A + 1) * 8 + 2, 2));
        EXPECT_EQ(view()->Page().Caret(), 4);
    }
}

// Ctrl+End, the thumb dragged to the middle and to the bottom: each is one page read, and the
// bottom of the bar is the last page.
TEST_F(LargeFileTest, EveryJumpThroughATebibyteReadsOnePage)
{
    OpenSparse(kTiB);
    if (IsSkipped())
        return;
    int builds = Builds();
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Builds(), builds + 1);
    EXPECT_EQ(view()->Page().Top(), kTiB - 256);
    EXPECT_EQ(Bar()->value(), 32766);

    builds = Builds();
    Bar()->setSliderPosition(16384);
    Settle();
    EXPECT_EQ(Builds(), builds + 1);
    EXPECT_EQ(view()->Page().Top(), TrackedTopOffset(16384, kTiB, 16));
    EXPECT_EQ(view()->Page().Top() % 16, 0);
    EXPECT_GT(view()->Page().Top(), kTiB / 2 - 16 * 1024 * 1024);

    builds = Builds();
    Bar()->setSliderPosition(Bar()->maximum());
    Settle();
    EXPECT_EQ(Builds(), builds + 1);
    EXPECT_EQ(view()->Page().Top(), kTiB - 256);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(view()->Page().Data()) + 255, 1), QByteArray(1, 0x5A));

    // A page step at the end stays within the file.
    Bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    Settle();
    EXPECT_EQ(view()->Page().Top(), kTiB - 256);
}

// The last byte changed through the byte dialog: exactly that byte of the file changes, and the
// file keeps its length.
TEST_F(LargeFileTest, TheLastByteOfATebibyteChangesInPlace)
{
    OpenSparse(kTiB);
    if (IsSkipped())
        return;
    Key(Qt::Key_End, Qt::ControlModifier);
    const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                  [&](CDialog& d) {
                                      EXPECT_EQ(Edit(d, IDC_VALUE)->text(), QStringLiteral("5a"));
                                      Type(d, IDC_VALUE, QStringLiteral("c3"));
                                      d.ClickButton(IDOK);
                                  });
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadAt(path, kTiB - 2, 4), QByteArray("\0\xC3", 2));
    EXPECT_EQ(ReadAt(path, (kTiB - 1) & 0xFFFFFFFF, 1), QByteArray(1, '\0'));
    EXPECT_EQ(QFileInfo(QFile::decodeName(path)).size(), kTiB);
    EXPECT_EQ(pane(4), QStringLiteral("C3"));
}

// The go-to dialog of a large file reads 63-bit offsets and refuses what they cannot hold; the
// next small file has the dialog of old again.
TEST_F(LargeFileTest, GoToTakesEveryOffsetOfALargeFile)
{
    OpenSparse(kTiB);
    if (IsSkipped())
        return;
    int builds = Builds();
    EXPECT_EQ(GoTo(IDC_DEC, QStringLiteral("549755813888")), QString());
    EXPECT_EQ(Builds(), builds + 1);
    EXPECT_EQ(view()->Page().Top(), kTiB / 2);
    EXPECT_EQ(view()->Page().Caret(), 0);
    EXPECT_TRUE(PageLine(0).startsWith("8000000000:"));

    EXPECT_EQ(GoTo(IDC_HEX, QStringLiteral("ffffffffff")), QString());
    EXPECT_EQ(CaretOffset(), kTiB - 1);
    EXPECT_TRUE(boxes.empty());

    struct Refusal {
        int radio;
        const char* text;
        const QString& message;
    };
    const Refusal kRefusals[] = {
        {IDC_DEC, "9223372036854775808", kLargeRange},
        {IDC_DEC, "-1", kLargeRange},
        {IDC_HEX, "8000000000000000", kLargeRange},
        {IDC_HEX, "10000000000000000", kLargeRange},
    };
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(GoTo(r.radio, QString::fromLatin1(r.text)), r.message);
    }
    // The largest offset is accepted and lies past the end.
    EXPECT_EQ(GoTo(IDC_DEC, QStringLiteral("9223372036854775807")), QString());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSizeMessage);
    EXPECT_EQ(CaretOffset(), kTiB - 1);

    // The edit holds 19 characters here, 10 for a file below 2 GiB.
    WithDialog([&] { frame()->ExecuteCommand(ID_GOTO_ADDRESS); },
               [&](CDialog& d) {
                   ClickRadio(d, IDC_DEC);
                   Type(d, IDC_ADDRESS, QStringLiteral("12345678901234567890"));
                   EXPECT_EQ(Edit(d, IDC_ADDRESS)->text(), QStringLiteral("1234567890123456789"));
               });
    ASSERT_NE(app->OpenDocumentFile(MakeFile(QStringLiteral("small.bin"), Counting(1000))), nullptr);
    EXPECT_EQ(view()->Page().AddressDigits(), 8);
    EXPECT_EQ(view()->Page().LineLength(), 77);
    WithDialog([&] { frame()->ExecuteCommand(ID_GOTO_ADDRESS); },
               [&](CDialog& d) {
                   Type(d, IDC_ADDRESS, QStringLiteral("12345678901234567890"));
                   EXPECT_EQ(Edit(d, IDC_ADDRESS)->text(), QStringLiteral("1234567890"));
               });
    EXPECT_EQ(GoTo(IDC_HEX, QStringLiteral("100000064")), QString());
    EXPECT_EQ(CaretOffset(), 100) << "only the last eight digits count below 2 GiB";
    EXPECT_EQ(GoTo(IDC_HEX, QStringLiteral("80000000")), kAddressRange);
}

// A file of exactly 2^31 bytes, named on the command line, opens without a word and keeps the
// eight-digit address; its go-to dialog already takes 63-bit offsets.
TEST_F(LargeFileTest, TwoGibibytesOpenFromTheCommandLine)
{
    const FileOffset length = FileOffset(1) << 31;
    path = MakeFile(QStringLiteral("two.bin"), {});
    if (::truncate(path.constData(), off_t(length)) != 0)
        GTEST_SKIP() << "this file system has no sparse file of 2 GiB";
    ASSERT_TRUE(Start({path}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("two.bin - Tolvane"));
    EXPECT_EQ(view()->Page().FileLength(), length);
    EXPECT_EQ(view()->Page().AddressDigits(), 8);
    EXPECT_EQ(pane(7), QStringLiteral("2147483648"));
    EXPECT_EQ(GoTo(IDC_HEX, QStringLiteral("7fffffff")), QString());
    EXPECT_EQ(CaretOffset(), length - 1);
    EXPECT_EQ(pane(5), QStringLiteral("7FFFFFFF"));
    EXPECT_TRUE(boxes.empty());
}

// The largest file there can be, 2^63 - 1 bytes: ext4 stops at 16 TiB, but tmpfs holds it. Its
// last offset needs all 16 address digits, and every offset still lands on its own byte.
TEST_F(LargeFileTest, TheLargestFileWorksToItsLastByte)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/tolvane-test-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm here";
    OpenSparse(INT64_MAX, &shm);
    if (IsSkipped())
        return;
    EXPECT_EQ(view()->Page().AddressDigits(), 16);
    EXPECT_EQ(view()->Page().BytesPerLine(), 14);  // (79 - 20) / 4
    EXPECT_EQ(pane(7), QStringLiteral("9223372036854775807"));
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CaretOffset(), INT64_MAX - 1);
    EXPECT_EQ(pane(5), QStringLiteral("7FFFFFFFFFFFFFFE"));
    EXPECT_EQ(pane(6), QStringLiteral("9223372036854775806"));
    EXPECT_EQ(pane(4), QStringLiteral("5A"));
    // Steps past the end stay on the last byte.
    Key(Qt::Key_PageDown);
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_Down);
    EXPECT_EQ(CaretOffset(), INT64_MAX - 1);
    Bar()->setSliderPosition(Bar()->maximum());
    Settle();
    EXPECT_EQ(view()->Page().Top(), INT64_MAX - view()->Page().PageBytes());

    EXPECT_EQ(GoTo(IDC_HEX, QStringLiteral("7ffffffffffffffd")), QString());
    EXPECT_EQ(CaretOffset(), INT64_MAX - 2);
    EXPECT_TRUE(boxes.empty());
    const int opened = WithDialog([&] { frame()->ExecuteCommand(ID_CHANGE_VALUE); },
                                  [&](CDialog& d) {
                                      Type(d, IDC_VALUE, QStringLiteral("e7"));
                                      d.ClickButton(IDOK);
                                  });
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(boxes.empty());
    // The system refuses a read whose end would pass 2^63 - 1, so read up to it exactly.
    EXPECT_EQ(ReadAt(path, INT64_MAX - 3, 3), QByteArray("\0\xE7\x5A", 3));
    EXPECT_EQ(QFileInfo(QFile::decodeName(path)).size(), INT64_MAX);
    Stop();
}

// Another program grows the shown file past 4 GiB, then cuts it back: the address column widens
// and narrows with it, and every address keeps all its digits.
TEST_F(LargeFileTest, AnOutsideChangeAcrossFourGibibytesResizesTheAddressColumn)
{
    OpenSparse(k4GiB);
    if (IsSkipped())
        return;
    Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(view()->Page().AddressDigits(), 8);
    const FileOffset caret = CaretOffset();

    ASSERT_EQ(::truncate(path.constData(), off_t(k4GiB + 16)), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == k4GiB + 16; }, 5000));
    EXPECT_EQ(view()->Page().AddressDigits(), 9);
    EXPECT_EQ(view()->Page().LineLength(), 78);
    EXPECT_EQ(CaretOffset(), caret) << "the caret keeps its byte";
    EXPECT_TRUE(PageLine(0).startsWith(QByteArray::number(view()->Page().Top(), 16).toUpper().rightJustified(9, '0') + ':'))
        << PageLine(0).toStdString();
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(PageLine(15).startsWith("100000000:")) << PageLine(15).toStdString();
    EXPECT_EQ(pane(5), QStringLiteral("10000000F"));

    ASSERT_EQ(::truncate(path.constData(), off_t(k4GiB)), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == k4GiB; }, 5000));
    EXPECT_EQ(view()->Page().AddressDigits(), 8);
    EXPECT_EQ(view()->Page().LineLength(), 77);
    EXPECT_EQ(CaretOffset(), k4GiB - 1);
    EXPECT_TRUE(PageLine(15).startsWith("FFFFFFF0:")) << PageLine(15).toStdString();
    EXPECT_TRUE(boxes.empty());
}

// The same growth in a window of 76 columns, which holds 16 bytes a line beside an address of
// 8 digits but only 15 beside one of 9: the page shrinks from 256 bytes to 240 under a caret on
// its last byte, and the caret must stay on that byte, not on the one the old index now names.
TEST_F(LargeFileTest, AFileGrowingPastFourGibibytesUnderANarrowWindowKeepsTheCaretsByte)
{
    OpenSparse(k4GiB);
    if (IsSkipped())
        return;
    SetClientSize(QSize(76 * 8, 16 * 16));
    ASSERT_EQ(view()->Page().BytesPerLine(), 16);
    ASSERT_EQ(view()->Page().PageBytes(), 256);
    // A byte of its own at the offset the caret will stand on, and others around it, so that a
    // caret one byte off shows another value.
    constexpr FileOffset kTop = 0x1000;
    constexpr FileOffset kAt = kTop + 255;
    QByteArray around(64, '\0');
    for (int i = 0; i < around.size(); ++i)
        around[i] = char(0x80 + i);
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, around.constData(), size_t(around.size()), off_t(kAt - 32)), around.size());
    ::close(fd);
    const unsigned char mine = 0x80 + 32;

    // The caret goes to the page's last byte as the user takes it there.
    ASSERT_EQ(GoTo(IDC_HEX, QStringLiteral("1000")), QString());
    Key(Qt::Key_End);
    for (int i = 0; i < 15; ++i)
        Key(Qt::Key_Down);
    ASSERT_EQ(view()->Page().Top(), kTop);
    ASSERT_EQ(CaretOffset(), kAt);
    ASSERT_EQ(pane(4), QString::number(mine, 16).toUpper());

    ASSERT_EQ(::truncate(path.constData(), off_t(k4GiB + 1)), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == k4GiB + 1; }, 5000));
    ASSERT_EQ(view()->Page().AddressDigits(), 9);
    ASSERT_EQ(view()->Page().BytesPerLine(), 15) << "the wider address takes a byte from every line";

    // Where the caret's byte must now be shown: the page still holds it, and the caret, the
    // page text and the readout all name it.
    const FileOffset top = view()->Page().Top();
    ASSERT_LE(top, kAt);
    ASSERT_LT(kAt, top + 15 * 16);
    const int index = int(kAt - top);
    EXPECT_EQ(CaretOffset(), kAt);
    EXPECT_EQ(view()->GetCaretRect().topLeft(), QPoint((9 + 2 + (index % 15) * 3) * 8, (index / 15) * 16));
    EXPECT_EQ(PageLine(index / 15).mid(9 + 2 + (index % 15) * 3, 2), QByteArray::number(mine, 16).toUpper());
    EXPECT_EQ(pane(4), QString::number(mine, 16).toUpper());
    EXPECT_EQ(pane(5), QString::number(kAt, 16).toUpper().rightJustified(9, QLatin1Char('0')));
    EXPECT_EQ(pane(6), QString::number(kAt).rightJustified(10, QLatin1Char('0')));
    EXPECT_TRUE(boxes.empty());
}
