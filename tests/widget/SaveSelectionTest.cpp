// Saving the selection through the real command: the Save dialog, the new file's bytes, a sparse
// range kept sparse, the question before a file is replaced, the open file refused, and a save
// stopped or failed leaving nothing behind.

#include "ShellProbe.h"
#include "ViewFixture.h"

#include "view/SaveRangeCommand.h"

#include "res/Resource.h"

#include <QDir>
#include <QFileDialog>
#include <QStatusBar>

#include <sys/stat.h>

class SaveSelectionTest : public ViewFixture
{
protected:
    void TearDown() override
    {
        AfxSetMessageBoxAnswerHook(nullptr);
        ViewFixture::TearDown();
    }

    // Selects the bytes [start, start + length) with a Shift+Ctrl key and Shift+arrows from the
    // caret put at start.
    void Select(FileOffset start, FileOffset length)
    {
        view()->MoveToOffset(start);
        Settle();
        for (FileOffset i = 1; i < length; ++i)
            Key(Qt::Key_Right, Qt::ShiftModifier);
        ASSERT_EQ(view()->Page().GetSelection().Start(), start);
        ASSERT_EQ(view()->Page().GetSelection().Length(), length);
    }

    // Runs File > Save selection as..., answering the Save dialog with target; the dialog's
    // title and mode are kept.
    void SaveAs(const QByteArray& target)
    {
        FileDialogAnswerer answerer([&](QFileDialog* d) {
            acceptMode = d->acceptMode();
            ChooseInFileDialog(d, QFile::decodeName(target));
        });
        ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_SAVE_SELECTION));
        dialogTitles = answerer.titles;
        WaitForSave();
    }

    bool WaitForSave() const
    {
        return QTest::qWaitFor([&] { return !view()->Save().IsRunning(); }, 20000);
    }

    QByteArray Target(const char* name) const { return QFile::encodeName(dir.filePath(QString::fromLatin1(name))); }
    // What the scratch folder holds besides the open file: a temporary left behind shows here.
    QStringList Others() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("data.bin"));
        return names;
    }

    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QStringList dialogTitles;
};

TEST_F(SaveSelectionTest, TheSelectedBytesBecomeTheNewFile)
{
    StartOn(Counting(1000));
    Select(300, 40);
    SaveAs(Target("part.bin"));
    EXPECT_EQ(dialogTitles, QStringList{QStringLiteral("Сохранение выделенного")});
    EXPECT_EQ(acceptMode, QFileDialog::AcceptSave);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadAll(Target("part.bin")), Counting(1000).mid(300, 40));
    EXPECT_EQ(Others(), QStringList{QStringLiteral("part.bin")});
    // The open file is untouched.
    EXPECT_EQ(ReadAll(path), Counting(1000));
}

TEST_F(SaveSelectionTest, WithoutASelectionTheCommandIsGrey)
{
    StartOn(Counting(100));
    CCmdUI ui(ID_FILE_SAVE_SELECTION);
    frame()->UpdateCommand(&ui);
    EXPECT_FALSE(ui.m_bEnabled);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    CCmdUI selected(ID_FILE_SAVE_SELECTION);
    frame()->UpdateCommand(&selected);
    EXPECT_TRUE(selected.m_bEnabled);
}

TEST_F(SaveSelectionTest, ASparseRangeStaysSparse)
{
    StartOn(QByteArray("head"));
    // 64 MiB with four bytes at its start and four at its end: the rest is a hole.
    constexpr off_t kLength = off_t(64) << 20;
    {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(kLength));
        ASSERT_TRUE(f.seek(kLength - 4));
        f.write("tail", 4);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == kLength; }, 5000));
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(view()->Page().GetSelection().Length(), kLength);
    SaveAs(Target("sparse.bin"));
    EXPECT_TRUE(boxes.empty());
    struct stat st {};
    ASSERT_EQ(::stat(Target("sparse.bin").constData(), &st), 0);
    EXPECT_EQ(st.st_size, kLength);
    EXPECT_LT(st.st_blocks * 512, off_t(8) << 20) << "the hole was written out";
    EXPECT_EQ(ReadAt(Target("sparse.bin"), 0, 4), QByteArray("head"));
    EXPECT_EQ(ReadAt(Target("sparse.bin"), kLength - 4, 4), QByteArray("tail"));
    EXPECT_EQ(ReadAt(Target("sparse.bin"), kLength / 2, 4), QByteArray(4, '\0'));
}

TEST_F(SaveSelectionTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    StartOn(Counting(100));
    const QByteArray target = MakeFile(QStringLiteral("old.bin"), QByteArray("old contents"));
    Select(10, 5);
    bool answer = false;
    AfxSetMessageBoxAnswerHook([&](const MessageBoxRecord&) { return answer; });
    SaveAs(target);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].question);
    EXPECT_FALSE(boxes[0].defaultYes) << "Enter must not replace a file";
    EXPECT_TRUE(boxes[0].text.contains(QFile::decodeName(target))) << boxes[0].text.toStdString();
    EXPECT_EQ(ReadAll(target), QByteArray("old contents"));

    answer = true;
    SaveAs(target);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ReadAll(target), Counting(100).mid(10, 5));
    EXPECT_EQ(Others(), QStringList{QStringLiteral("old.bin")});
}

TEST_F(SaveSelectionTest, TheOpenFileItselfIsRefusedByAnyName)
{
    StartOn(Counting(100));
    const QByteArray link = Target("link.bin");
    ASSERT_EQ(::symlink(path.constData(), link.constData()), 0);
    Select(0, 10);
    AfxSetMessageBoxAnswerHook([](const MessageBoxRecord&) { return true; });
    for (const QByteArray& target : {path, link}) {
        SCOPED_TRACE(target.toStdString());
        boxes.clear();
        SaveAs(target);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_FALSE(boxes[0].question) << "refused before any question";
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("сам открытый файл"))) << boxes[0].text.toStdString();
        EXPECT_EQ(ReadAll(path), Counting(100));
    }
}

TEST_F(SaveSelectionTest, AStoppedSaveLeavesNothingAndShowsItsProgressMeanwhile)
{
    StartOn(Counting(8 << 20));
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    // Four bytes at a time, each through a buffer: two million blocks, slow enough to be stopped.
    view()->Save().m_nBlockSize = 4;
    view()->Save().m_bCopyInKernel = false;
    FileDialogAnswerer answerer([&](QFileDialog* d) {
        ChooseInFileDialog(d, QFile::decodeName(Target("stopped.bin")));
    });
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_SAVE_SELECTION));
    ASSERT_TRUE(view()->Save().IsRunning());
    // Meanwhile nothing may be written into the file being saved.
    CCmdUI change(ID_CHANGE_VALUE);
    frame()->UpdateCommand(&change);
    EXPECT_FALSE(change.m_bEnabled);
    auto* bar = frame()->m_wndStatusBar.GetStatusBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->findChild<CSearchProgress*>() != nullptr; }, 5000));
    ASSERT_TRUE(view()->Save().IsRunning());
    const QString line = bar->findChild<CSearchProgress*>()->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Сохранение «"))) << line.toStdString();
    // Esc stops the save and leaves the window open.
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitForSave());
    Settle();
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Others().isEmpty()) << Others().join(u' ').toStdString();
    EXPECT_EQ(bar->findChild<CSearchProgress*>(), nullptr);
}

TEST_F(SaveSelectionTest, AFailedSaveIsReportedOnceAndLeavesNothing)
{
    StartOn(Counting(100));
    Select(0, 10);
    SaveAs(QFile::encodeName(dir.filePath(QStringLiteral("no such folder/part.bin"))));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_TRUE(Others().isEmpty());
}
