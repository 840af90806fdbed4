/*
 * Starts the application in-process with different command lines and checks what a user would then
 * see: window title, status panes, page contents, message boxes, the recent file list and its menu
 * items. A test usually makes files in the fixture's folder, calls Start, opens further files
 * through the app object or the File menu, and compares the results. Paths are run through
 * Canonical first, because the document and the recent list are expected to hold resolved absolute
 * names. Tests that need a second run call Stop in between, so that the settings file carries the
 * list from one run to the next.
 */
#include "AppFixture.h"
#include "ShellProbe.h"

#include "platform/PathDisplay.h"
#include "platform/RecentFileList.h"

#include <QFileInfo>
#include <climits>
#include <unistd.h>

namespace {

// The file must already exist: canonicalFilePath returns an empty string for a path that names
// nothing, so a missing file would give an empty expected value. Symbolic links and dot segments
// are resolved.
QByteArray Canonical(const QByteArray& path)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).canonicalFilePath());
}

// Gives an empty array when getcwd fails, for instance when the folder's path does not fit the
// buffer.
QByteArray CurrentDir()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? QByteArray(buf) : QByteArray();
}

// Runs the test inside another folder and comes back, however the test ends.
class ChangeDir
{
public:
    // The old folder is read in the initialiser, before chdir runs. The check is an EXPECT because
    // gtest's fatal ASSERT macros return from the function and cannot be used in a constructor.
    explicit ChangeDir(const QString& to) : m_back(CurrentDir())
    {
        EXPECT_EQ(::chdir(QFile::encodeName(to).constData()), 0);
    }
    ~ChangeDir() { (void)::chdir(m_back.constData()); }

private:
    QByteArray m_back;
};

}  // namespace

class StartupTest : public AppFixture
{
protected:
    // Copies the list slot by slot, unused slots included. With four slots and one file opened the
    // result is that path followed by three empty arrays, which is why expectations below are
    // padded with {}. Without a list the loop does not run and the result is empty.
    std::vector<QByteArray> Recent() const
    {
        std::vector<QByteArray> out;
        const CRecentFileList* list = app->GetRecentFileList();
        for (int i = 0; list && i < list->GetSize(); ++i)
            out.push_back((*list)[i]);
        return out;
    }

    std::vector<QAction*> RecentItems() { return RecentFileItems(frame()); }

    // Builds the expected label with the same AbbreviatePath the platform provides, so the tests
    // check which file an item shows and not how the shortening works. The result depends on the
    // current folder at the time of the call.
    QString MenuName(const QByteArray& path) const
    {
        return AbbreviatePath(path, CurrentDir(), 30);
    }
};

TEST_F(StartupTest, WithoutArgumentTheEmptyDocumentIsUntitled)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Untitled - Tolvane"));
    EXPECT_EQ(view()->Page().FileLength(), 0);
    EXPECT_FALSE(doc()->HasFile());
    // With no file open, panes 1 to 6 are blank and only pane 7 has text, the length 0.
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(pane(i), QString()) << "pane " << i;
    EXPECT_EQ(pane(7), QStringLiteral("0"));
    EXPECT_FALSE(view()->IsCaretVisible());
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StartupTest, OpensTheFileNamedOnTheCommandLine)
{
    const QByteArray path = MakeFile(QStringLiteral("data.bin"), Counting(1000));
    ASSERT_TRUE(Start({path}));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("data.bin - Tolvane"));
    EXPECT_EQ(view()->Page().FileLength(), 1000);
    EXPECT_EQ(pane(7), QStringLiteral("1000"));
    EXPECT_EQ(pane(5), QStringLiteral("00000000"));
    // The page text is compared over its first nine characters only: the eight-digit offset of the
    // first row and its colon.
    EXPECT_EQ(QByteArray(view()->Page().Text(), 9), QByteArray("00000000:"));
}

TEST_F(StartupTest, AQuotedPathWithSpacesOpens)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("path with spaces")));
    const QByteArray path = MakeFile(QStringLiteral("path with spaces/x.bin"), Counting(10));
    // The quotes are part of the argument itself, since no shell is there to strip them. The
    // application has to remove them before it looks for the file.
    ASSERT_TRUE(Start({'"' + path + '"'}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc()->GetPathName(), Canonical(path));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("x.bin - Tolvane"));
    EXPECT_EQ(view()->Page().FileLength(), 10);
    EXPECT_EQ(Recent().front(), Canonical(path));
}

TEST_F(StartupTest, ARelativePathIsMadeAbsoluteAgainstTheCurrentFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QByteArray path = MakeFile(QStringLiteral("sub/rel.bin"), Counting(20));
    // Must come after MakeFile and before Start, as the relative argument is resolved against the
    // folder current at that moment. It is destroyed when the test body ends, so the old folder is
    // back before the fixture's TearDown runs.
    ChangeDir into(dir.path());
    ASSERT_TRUE(Start({"sub/rel.bin"}));
    EXPECT_EQ(doc()->GetPathName(), Canonical(path));
    EXPECT_TRUE(doc()->GetPathName().startsWith('/'));
    EXPECT_EQ(Recent().front(), Canonical(path));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("rel.bin - Tolvane"));
}

TEST_F(StartupTest, ASymbolicLinkOpensItsTarget)
{
    const QByteArray target = MakeFile(QStringLiteral("target.bin"), Counting(30));
    const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("link.bin")));
    ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);
    ASSERT_TRUE(Start({link}));
    // The title, the document path and the recent entry all carry the target's name; link.bin
    // appears in none of them.
    EXPECT_EQ(doc()->GetPathName(), Canonical(target));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("target.bin - Tolvane"));
    EXPECT_EQ(Recent().front(), Canonical(target));
    // The target is read back right after the write, with no save step between, so this also shows
    // that a changed byte reaches the file on disk at once.
    doc()->WriteByte(0, 0xAB);
    EXPECT_EQ(ReadAll(target).at(0), '\xAB');
}

TEST_F(StartupTest, OfTwoArgumentsTheFirstOpensAndTheSecondIsIgnored)
{
    const QByteArray first = MakeFile(QStringLiteral("first.bin"), Counting(40));
    const QByteArray second = MakeFile(QStringLiteral("second.bin"), Counting(50));
    ASSERT_TRUE(Start({first, second}));
    EXPECT_EQ(doc()->GetPathName(), Canonical(first));
    // The two files differ in length, 40 against 50, so the length alone tells which one was
    // opened.
    EXPECT_EQ(view()->Page().FileLength(), 40);
    EXPECT_EQ(Recent(), (std::vector<QByteArray>{Canonical(first), {}, {}, {}}));
    Stop();

    // A second argument that names nothing is not even looked at.
    ASSERT_TRUE(Start({first, QFile::encodeName(dir.filePath(QStringLiteral("nothing.bin")))}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc()->GetPathName(), Canonical(first));
}

TEST_F(StartupTest, OpeningTheFileAlreadyOpenKeepsThePageAndTheCaret)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QByteArray path = MakeFile(QStringLiteral("same.bin"), Counting(5000));
    // The link sits in another folder under another name, so neither the file name nor the folder
    // matches the open path. Only resolving the link shows that it is the same file.
    const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("sub/alias.bin")));
    ASSERT_EQ(::symlink(path.constData(), link.constData()), 0);
    ASSERT_TRUE(Start({path}));
    // Moves the page and the caret away from the start. The two ASSERT_GT checks below make sure
    // of it: if both were still 0, a reopen that reset them would go unnoticed.
    Key(Qt::Key_PageDown);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    const FileOffset top = view()->Page().Top();
    const int caret = view()->Page().Caret();
    ASSERT_GT(top, 0);
    ASSERT_GT(caret, 0);
    // Taken after the key presses, so that the loop compares against a settled count. An equal
    // count later means that the page was not built again, even with identical contents.
    const int builds = ViewProbes::PageBuilds();
    const auto recent = Recent();
    CTolvaneDoc* before = doc();

    // The same file however it is spelt: as opened, through a link, with a detour.
    for (const QByteArray& spelling : {path, link, QFile::encodeName(dir.path()) + "/sub/../same.bin"}) {
        SCOPED_TRACE(spelling.toStdString());
        // Returning the same document pointer counts as success here; a null return is what a
        // failed open gives.
        EXPECT_EQ(app->OpenDocumentFile(spelling), before);
        EXPECT_EQ(view()->Page().Top(), top);
        EXPECT_EQ(view()->Page().Caret(), caret);
        EXPECT_EQ(ViewProbes::PageBuilds(), builds);
        EXPECT_EQ(Recent(), recent);
    }
    EXPECT_TRUE(boxes.empty());
}

// Linux names are case-sensitive: another spelling in another case is another file, and
// opening it must not be taken for the file already open.
TEST_F(StartupTest, AnotherCaseIsAnotherFile)
{
    const QByteArray path = MakeFile(QStringLiteral("case.bin"), Counting(100));
    ASSERT_TRUE(Start({path}));
    const QByteArray upper = QFile::encodeName(dir.filePath(QStringLiteral("CASE.bin")));
    // At this point only case.bin exists, so a lookup that ignored case would find the open file
    // and return it instead of failing.
    EXPECT_EQ(app->OpenDocumentFile(upper), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QFile::decodeName(upper) + QStringLiteral(" was not found."));

    MakeFile(QStringLiteral("CASE.bin"), Counting(7));
    ASSERT_NE(app->OpenDocumentFile(upper), nullptr);
    // Seven bytes instead of 100 proves that the second file was really loaded and not just named
    // in the title.
    EXPECT_EQ(view()->Page().FileLength(), 7);
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("CASE.bin - Tolvane"));
}

TEST_F(StartupTest, AMissingFileEndsStartUpWithItsMessage)
{
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("missing.bin")));
    EXPECT_FALSE(Start({path}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QFile::decodeName(path) + QStringLiteral(" was not found."));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Tolvane"));
    // A failed start leaves no main window behind, not even a hidden one registered with the
    // application.
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()
                || std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                                [](QWidget* w) { return w->isVisible(); }));
}

// The message names the missing file by its whole, normal path, the way the user meant it.
TEST_F(StartupTest, AMissingFileIsReportedByItsFullNormalPath)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("files")));
    ChangeDir into(dir.path());
    EXPECT_FALSE(Start({"files/../files/./nope"}));
    ASSERT_EQ(boxes.size(), 1u);
    // Canonical is applied to the folder, not to the file, because the missing file has no
    // canonical path. The argument files/../files/./nope thus becomes the resolved folder plus
    // /files/nope.
    EXPECT_EQ(boxes[0].text, QFile::decodeName(Canonical(QFile::encodeName(dir.path()))) + QStringLiteral("/files/nope was not found."));
}

TEST_F(StartupTest, FiveFilesLeaveTheLastFourNewestFirst)
{
    std::vector<QByteArray> files;
    for (int i = 1; i <= 5; ++i)
        files.push_back(Canonical(MakeFile(QStringLiteral("f%1.bin").arg(i), Counting(i))));
    ASSERT_TRUE(Start());
    for (const QByteArray& f : files)
        ASSERT_NE(app->OpenDocumentFile(f), nullptr);
    // Files are numbered from 0 here: files[4] is f5.bin, opened last. The list holds four, so
    // files[0], the oldest, has dropped out.
    EXPECT_EQ(Recent(), (std::vector<QByteArray>{files[4], files[3], files[2], files[1]}));

    // Reopening one moves it to the top without a second entry.
    ASSERT_NE(app->OpenDocumentFile(files[2]), nullptr);
    // Taking files[2] out of 4, 3, 2, 1 and putting it in front gives 2, 4, 3, 1; the others keep
    // their relative order. Reopening files[1] then gives 1, 2, 4, 3.
    EXPECT_EQ(Recent(), (std::vector<QByteArray>{files[2], files[4], files[3], files[1]}));
    ASSERT_NE(app->OpenDocumentFile(files[1]), nullptr);
    EXPECT_EQ(Recent(), (std::vector<QByteArray>{files[1], files[2], files[4], files[3]}));
}

TEST_F(StartupTest, TheListIsKeptInTheSettingsFileAcrossARestart)
{
    std::vector<QByteArray> files;
    for (int i = 1; i <= 3; ++i)
        files.push_back(Canonical(MakeFile(QStringLiteral("keep%1.bin").arg(i), Counting(i))));
    ASSERT_TRUE(Start({files[0]}));
    ASSERT_NE(app->OpenDocumentFile(files[1]), nullptr);
    ASSERT_NE(app->OpenDocumentFile(files[2]), nullptr);
    EXPECT_FALSE(QFile::exists(SettingsPath()));  // written once, at the end
    Stop();

    ASSERT_TRUE(QFile::exists(SettingsPath()));
    {
        QSettings written(SettingsPath(), QSettings::IniFormat);
        written.beginGroup(QStringLiteral("Recent File List"));
        // Three files give exactly three keys: the unused fourth slot is not written. File1 is the
        // newest entry, so the numbering runs opposite to the order of opening.
        EXPECT_EQ(written.childKeys(), (QStringList{"File1", "File2", "File3"}));
        EXPECT_EQ(written.value("File1").toString(), QFile::decodeName(files[2]));
        EXPECT_EQ(written.value("File2").toString(), QFile::decodeName(files[1]));
        EXPECT_EQ(written.value("File3").toString(), QFile::decodeName(files[0]));
    }

    // Started without an argument, so that no open alters the list and what it shows comes from
    // the settings file alone.
    ASSERT_TRUE(Start());
    EXPECT_EQ(Recent(), (std::vector<QByteArray>{files[2], files[1], files[0], {}}));
    const std::vector<QAction*> items = RecentItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&1 ") + MenuName(files[2]));
    CloseMenus();
}

// A failed start-up still writes the list back, and the list it read stays as it was. The
// settings file goes while the failure is being reported, after the list was read: only a write
// at the end brings it back.
TEST_F(StartupTest, AFailedStartKeepsTheList)
{
    const QByteArray kept = Canonical(MakeFile(QStringLiteral("kept.bin"), Counting(3)));
    ASSERT_TRUE(Start({kept}));
    Stop();
    ASSERT_TRUE(QFile::exists(SettingsPath()));
    // Takes the place of the hook that was set before, so it has to record the message in boxes
    // itself for the count below to hold.
    AfxSetMessageBoxHook([this](const MessageBoxRecord& r) {
        boxes.push_back(r);
        QFile::remove(SettingsPath());
    });
    EXPECT_FALSE(Start({QFile::encodeName(dir.filePath(QStringLiteral("gone.bin")))}));
    EXPECT_EQ(boxes.size(), 1u);
    // The application is destroyed before the settings are read, so that anything it writes on its
    // way out is included.
    app.reset();
    QSettings written(SettingsPath(), QSettings::IniFormat);
    // The kept file is still File1, so the name that failed to open did not enter the list ahead
    // of it.
    EXPECT_EQ(written.value("Recent File List/File1").toString(), QFile::decodeName(kept));
}

TEST_F(StartupTest, AFailedOpenFromTheListLeavesTheEntryAndTheFileShown)
{
    const QByteArray a = Canonical(MakeFile(QStringLiteral("a.bin"), Counting(100)));
    const QByteArray b = Canonical(MakeFile(QStringLiteral("b.bin"), Counting(200)));
    ASSERT_TRUE(Start({a}));
    ASSERT_NE(app->OpenDocumentFile(b), nullptr);
    Key(Qt::Key_Right);
    const int caret = view()->Page().Caret();
    // Removed only after b was opened, so a is in the list as the second entry but no longer on
    // disk.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(a)));

    std::vector<QAction*> items = RecentItems();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[1]->text(), QStringLiteral("&2 ") + MenuName(a));
    QMenu* file = TopMenu(frame(), 0);
    // A real click at the item's position, so the whole way from the menu to the open command is
    // exercised, not just a direct call.
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(items[1]).center());
    CloseMenus();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QFile::decodeName(a) + QStringLiteral(" was not found."));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_EQ(Recent(), (std::vector<QByteArray>{b, a, {}, {}}));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("b.bin - Tolvane"));
    EXPECT_EQ(doc()->GetPathName(), b);
    EXPECT_EQ(view()->Page().FileLength(), 200);
    EXPECT_EQ(view()->Page().Caret(), caret);
    // Shows that the document is still attached to b for writing after the failed open, not merely
    // still displayed.
    doc()->WriteByte(5, 0xEE);
    EXPECT_EQ(ReadAll(b).at(5), '\xEE');

    // The entry that works opens from the list and goes to the top.
    items = RecentItems();
    ASSERT_EQ(items.size(), 2u);
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(items[0]).center());
    CloseMenus();
    // b was already first, so the order stays b, a. The box count of 1 on the next line shows that
    // this click raised no further message.
    EXPECT_EQ(Recent(), (std::vector<QByteArray>{b, a, {}, {}}));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(StartupTest, TheFileMenuShowsThePlaceholderUntilAFileWasOpened)
{
    ASSERT_TRUE(Start());
    std::vector<QAction*> items = RecentItems();
    // The placeholder takes up one item, the same number as a single opened file, so the text and
    // the enabled state are what tell the two cases apart.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Недавно открытый файл"));
    EXPECT_FALSE(items[0]->isEnabled());
    CloseMenus();

    const QByteArray one = Canonical(MakeFile(QStringLiteral("one.bin"), Counting(1)));
    ASSERT_NE(app->OpenDocumentFile(one), nullptr);
    items = RecentItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&1 ") + MenuName(one));
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[0]->statusTip(), QStringLiteral("Открыть этот файл"));
    CloseMenus();
}

TEST_F(StartupTest, TheFileMenuShowsFourNumberedItemsAfterFiveFiles)
{
    // Deep enough that the menu must shorten the names.
    const QString deep = QStringLiteral("a folder/with a long name/and another");
    ASSERT_TRUE(QDir(dir.path()).mkpath(deep));
    std::vector<QByteArray> files;
    for (int i = 1; i <= 5; ++i)
        files.push_back(Canonical(MakeFile(deep + QStringLiteral("/file&%1.bin").arg(i), Counting(i))));
    ASSERT_TRUE(Start());
    for (const QByteArray& f : files)
        ASSERT_NE(app->OpenDocumentFile(f), nullptr);

    const std::vector<QAction*> items = RecentItems();
    ASSERT_EQ(items.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Item 0 is the newest, files[4], and item 3 is files[1]; files[0] is no longer listed.
        const QByteArray& f = files[size_t(4 - i)];
        EXPECT_EQ(items[size_t(i)]->text(), QStringLiteral("&%1 ").arg(i + 1) + MenuName(f));
        // Guards the premise of the test: the label must differ from the full path, otherwise the
        // check above would pass without any shortening.
        EXPECT_NE(MenuName(f), QFile::decodeName(f));
        EXPECT_TRUE(items[size_t(i)]->isEnabled());
    }
    const QStringList texts = MenuTexts(TopMenu(frame(), 0));
    EXPECT_EQ(texts.first(), QStringLiteral("&Открыть...\tCtrl+O"));
    EXPECT_EQ(texts.last(), QStringLiteral("В&ыход\tEsc"));
    // The two open commands, the comparison's two and the save of the selection, a separator,
    // the four files, a separator and Exit.
    EXPECT_EQ(texts.size(), 12);
    CloseMenus();
}
