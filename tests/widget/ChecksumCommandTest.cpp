// The checksum command on the real program: grey without a file; a selection made with Shift and
// the arrows, Ctrl+Shift+H and Enter, and the dialog back with the values, copied by Ctrl+C; a
// run stopped by Esc while the page goes on and writes are refused; and a run over a file that
// another program changes, which ends with a message and no values.

#include "DialogProbe.h"
#include "ViewFixture.h"

#include "checksum/ChecksumCatalog.h"
#include "checksum/ChecksumJobSeam.h"
#include "dialogs/ChecksumDlg.h"
#include "view/ChecksumCommand.h"
#include "view/SearchProgress.h"

#include "res/Resource.h"

#include <QCheckBox>
#include <QClipboard>
#include <QStatusBar>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

namespace {

class ChecksumCommandTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        AfxSetDialogHook([this](CDialog& d) {
            ++dialogs;
            QDialog* w = d.GetWindow();
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000));
            if (fill)
                fill(dynamic_cast<CChecksumDlg&>(d), dialogs);
            if (!d.IsEnded())
                d.ClickButton(IDCANCEL);
        });
    }
    void TearDown() override
    {
        ChecksumJobSeam::SetBlockSize(0);
        AfxSetDialogHook(nullptr);
        ViewFixture::TearDown();
    }

    bool Enabled() const
    {
        CCmdUI ui(ID_EDIT_CHECKSUMS);
        frame()->UpdateCommand(&ui);
        return ui.m_bEnabled;
    }
    // Ctrl+Shift+H on the page, as the keyboard gives it.
    void Shortcut() { Key(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier); }
    static void Enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }
    bool WaitForRun() const
    {
        return QTest::qWaitFor([&] { return !view()->Checksums().IsRunning(); }, 30000);
    }
    static QTreeWidget* Table(CDialog& d) { return d.GetDlgItemAs<QTreeWidget>(IDC_CHECKSUM_RESULTS); }
    CSearchProgress* Progress() const { return frame()->m_wndStatusBar.GetStatusBar()->findChild<CSearchProgress*>(); }

    // Called for each dialog with its number, counted from 1.
    std::function<void(CChecksumDlg&, int)> fill;
    int dialogs = 0;
};

TEST_F(ChecksumCommandTest, IsGreyWithoutAFile)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Enabled());
    Key(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(dialogs, 0);
    Stop();
    StartOn(QByteArray());
    // An empty file has its values too: those of no bytes.
    EXPECT_TRUE(Enabled());
}

TEST_F(ChecksumCommandTest, TheSelectionsValuesComeBackInTheDialogAndCopy)
{
    StartOn(QByteArray("ab123456789cd"));
    view()->MoveToOffset(2);
    Settle();
    for (int i = 0; i < 8; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(view()->Page().GetSelection().Length(), 9);
    fill = [&](CChecksumDlg& d, int n) {
        if (n == 1) {
            EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(IDC_CHECKSUM_SELECTION)->isChecked());
            EXPECT_EQ(d.GetDlgItemText(IDC_CHECKSUM_SELECTION), QStringLiteral("Выделение: 00000002–0000000A (9 байт)"));
            EXPECT_EQ(Table(d)->topLevelItemCount(), 0);
            Enter();
            return;
        }
        // The values of "123456789", the catalogue's check input, with the range they are of.
        EXPECT_EQ(d.GetDlgItemText(IDC_CHECKSUM_SELECTION), QStringLiteral("Выделение: 00000002–0000000A (9 байт)"));
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(Table(d), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QStringLiteral("CRC-32: cbf43926\nMD5: 25f9e794323b453885f5181f1b624d0b\n"
                                 "SHA-1: f7c3bc1d808e04732adf679965ccc34ca7ae3441\n"
                                 "SHA-256: 15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"));
        QTest::keyClick(d.GetWindow(), Qt::Key_Escape);
    };
    Shortcut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs == 2; }, 10000));
    Settle();
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(boxes.empty());
}

// A run slow enough to be caught: 16 bytes a block through SHA3-512.
class SlowChecksumTest : public ChecksumCommandTest
{
protected:
    void StartSlow()
    {
        StartOn(Counting(24 << 20));
        ChecksumJobSeam::SetBlockSize(16);
        fill = [](CChecksumDlg& d, int n) {
            if (n > 1)
                return;
            ClickRadio(d, IDC_CHECKSUM_WHOLE_FILE);
            for (const ChecksumId id : {ChecksumId::Md5, ChecksumId::Sha1, ChecksumId::Sha256, ChecksumId::Sha3_512}) {
                auto* box = BoxOf(d, id);
                if (box->isChecked() != (id == ChecksumId::Sha3_512))
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            }
            Enter();
        };
        Shortcut();
        ASSERT_EQ(dialogs, 1);
        ASSERT_TRUE(view()->Checksums().IsRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Progress() != nullptr; }, 5000));
    }
    static QCheckBox* BoxOf(CDialog& d, ChecksumId id)
    {
        const auto catalog = ChecksumCatalog();
        for (std::size_t i = 0; i < catalog.size(); ++i) {
            if (catalog[i].id == id)
                return d.GetDlgItemAs<QCheckBox>(IDC_CHECKSUM_ALGORITHM + int(i));
        }
        return nullptr;
    }
};

TEST_F(SlowChecksumTest, EscStopsTheRunWhileThePageGoesOnAndNothingIsWritten)
{
    StartSlow();
    EXPECT_TRUE(Progress()->text().startsWith(QStringLiteral("Контрольные суммы: "))) << Progress()->text().toStdString();
    // The page takes keys meanwhile, but no change of the bytes being read.
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretOffset(), 1);
    CCmdUI change(ID_CHANGE_VALUE);
    frame()->UpdateCommand(&change);
    EXPECT_FALSE(change.m_bEnabled);
    EXPECT_FALSE(Enabled());
    Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(ReadAt(path, 1, 1), QByteArray(1, '\x01'));
    // Esc stops the run, not the program.
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitForRun());
    Settle();
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_EQ(pane(0), QStringLiteral("Вычисление контрольных сумм прервано"));
    EXPECT_TRUE(Enabled());
}

TEST_F(SlowChecksumTest, AFileChangedByAnotherProgramEndsTheRunWithoutValues)
{
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a byte written by another program",
         [this] {
             const int other = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(other, 0);
             ASSERT_EQ(::pwrite(other, "x", 1, 100), 1);
             ::close(other);
         }},
        // The watcher's notice alone, as it comes for a change that left the file's size and
        // times as they were: the page follows the file, and the run hears of it.
        {"the watcher's notice", [this] {
             doc()->UpdateAllViews(nullptr, CTolvaneDoc::hintContentChanged, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartSlow();
        c.change();
        ASSERT_TRUE(WaitForRun());
        Settle();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Файл изменила другая программа, пока считались контрольные суммы.\n"
                                                "Суммы не получены: запустите вычисление ещё раз."));
        EXPECT_EQ(dialogs, 1);
        boxes.clear();
        dialogs = 0;
        Stop();
    }
}

}  // namespace
