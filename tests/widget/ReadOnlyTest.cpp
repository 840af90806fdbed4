// Files opened only to be looked at: from the command line, the File menu and the program
// itself, beside other instances that edit or look at the same file. Nothing may reach the
// file's bytes from such a window, while it still follows what other programs write.

#include "AppFixture.h"
#include "../unit/LockProbe.h"
#include "ShellProbe.h"

#include "res/Resource.h"

#include "platform/Dialog.h"
#include "platform/TestHooks.h"
#include "platform/RecentFileList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tolvane");
}

// How process `pid` holds `path` open, as the system lists it: O_RDONLY, O_WRONLY or O_RDWR, or
// nothing while it does not hold it.
std::optional<int> AccessModeOf(qint64 pid, const QByteArray& path)
{
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    DIR* folder = ::opendir((proc + "/fd").constData());
    if (!folder)
        return std::nullopt;
    std::optional<int> mode;
    while (const dirent* entry = ::readdir(folder)) {
        char target[PATH_MAX];
        const QByteArray link = proc + "/fd/" + entry->d_name;
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n <= 0 || QByteArray(target, n) != path)
            continue;
        QFile info(QFile::decodeName(proc + "/fdinfo/" + entry->d_name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("flags:"))
                mode = int(line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE);
        }
    }
    ::closedir(folder);
    return mode;
}

bool WriteAt(const QByteArray& path, off_t offset, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset) == bytes.size();
    ::close(fd);
    return ok;
}

QString Text(const char* text, const QByteArray& path)
{
    return QString::fromUtf8(text).replace(QStringLiteral("%1"), QFile::decodeName(path));
}

}  // namespace

class ReadOnlyTest : public AppFixture
{
protected:
    void TearDown() override
    {
        AfxSetDialogHook(nullptr);
        AppFixture::TearDown();
    }

    // The file's path as the program names it: folders resolved.
    QByteArray Canonical(const QByteArray& path) const { return CWinApp::CanonicalizePath(path); }

    // How many dialogs `action` opens; each is answered with OK at once, so that one that
    // could write would write.
    int DialogsOpenedBy(const std::function<void()>& action)
    {
        int opened = 0;
        AfxSetDialogHook([&](CDialog& d) {
            ++opened;
            d.ClickButton(IDOK);
        });
        action();
        AfxSetDialogHook(nullptr);
        return opened;
    }

    // The point of byte `index` of the page in pane 0 (numbers) or 1 (characters).
    QPoint BytePoint(int index, int pane) const
    {
        const int B = view()->Page().BytesPerLine();
        const int column = pane == 0 ? 10 + (index % B) * (view()->Page().Digits() + 1)
                                     : view()->Page().LineLength() - B - 1 + index % B;
        return QPoint(column * view()->Page().CharWidth() + 1, (index / B) * view()->Page().LineHeight() + 1);
    }
    void DoubleClick(QPoint p)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, p);
    }
    QString Title() const { return frame()->windowTitle(); }
};

// Every way to change a byte (the menu's command, Enter and a double click, in either pane)
// opens its dialog while the file is edited and nothing at all while it is only looked at.
TEST_F(ReadOnlyTest, NoWayToChangeAByteOpensADialogForAFileOnlyLookedAt)
{
    const struct {
        const char* name;
        std::function<void()> act;
    } ways[] = {
        {"the menu's command", [this] { frame()->ExecuteCommand(ID_CHANGE_VALUE); }},
        {"Enter in the numbers", [this] { Key(Qt::Key_Return); }},
        {"Enter in the characters",
         [this] {
             Key(Qt::Key_Tab);
             Key(Qt::Key_Return);
         }},
        {"a double click on a number", [this] { DoubleClick(BytePoint(20, 0)); }},
        {"a double click on a character", [this] { DoubleClick(BytePoint(37, 1)); }},
    };
    const QByteArray original = Counting(300);
    for (const bool readOnly : {false, true}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (readOnly ? ", looked at" : ", edited"));
            const QByteArray path = MakeFile(QStringLiteral("v.bin"), original);
            ASSERT_TRUE(readOnly ? Start({"-r", path}) : Start({path}));
            EXPECT_EQ(Title(), readOnly ? QStringLiteral("v.bin (только просмотр) - Tolvane")
                                        : QStringLiteral("v.bin - Tolvane"));
            EXPECT_EQ(doc()->IsReadOnly(), readOnly);
            EXPECT_EQ(DialogsOpenedBy(way.act), readOnly ? 0 : 1);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(ReadAll(path), original);
            Stop();
        }
    }
}

// As root, whom the kernel lets write anything, too: a file marked read-only is refused for
// editing, from the command line, File > Open and the recent-file list alike, and opens to look.
TEST_F(ReadOnlyTest, AFileMarkedReadOnlyIsRefusedForEditingAndOpensToLook)
{
    const QByteArray marked = Canonical(MakeFile(QStringLiteral("marked.bin"), Counting(100)));
    const QByteArray other = Canonical(MakeFile(QStringLiteral("other.bin"), Counting(50)));
    ASSERT_EQ(::chmod(marked.constData(), 0444), 0);
    const QString denied = Text("Access to %1 was denied.", marked);

    EXPECT_FALSE(Start({marked}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, denied);
    Stop();
    boxes.clear();

    ASSERT_TRUE(Start({other}));
    EXPECT_EQ(app->OpenDocumentFile(marked), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, denied);
    EXPECT_EQ(Title(), QStringLiteral("other.bin - Tolvane"));
    EXPECT_FALSE(doc()->IsReadOnly());
    EXPECT_FALSE(CanTakeLock(other, LOCK_SH)) << "the file edited before is no longer held alone";

    ASSERT_NE(app->OpenDocumentFile(marked, OpenMode::ReadOnly), nullptr);
    EXPECT_EQ(Title(), QStringLiteral("marked.bin (только просмотр) - Tolvane"));
    EXPECT_EQ(view()->Page().FileLength(), 100);
    EXPECT_EQ(AccessModeOf(QCoreApplication::applicationPid(), marked), O_RDONLY);
    EXPECT_TRUE(CanTakeLock(other, LOCK_EX)) << "the file edited before is still held";
    EXPECT_EQ(boxes.size(), 1u);

    // The recent-file list opens for editing: the file edited before comes back editable, the
    // marked one is refused again and the file shown stays.
    ASSERT_GE(app->GetRecentFileList()->GetSize(), 2);
    ASSERT_EQ((*app->GetRecentFileList())[1], other);
    frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(Title(), QStringLiteral("other.bin - Tolvane"));
    EXPECT_FALSE(doc()->IsReadOnly());
    ASSERT_EQ((*app->GetRecentFileList())[1], marked);
    frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, denied);
    EXPECT_EQ(Title(), QStringLiteral("other.bin - Tolvane"));
    EXPECT_EQ(ReadAll(marked), Counting(100));
}

// "Открыть для просмотра..." asks with the same Open dialog and opens the chosen file to look.
TEST_F(ReadOnlyTest, TheMenuCommandOpensTheChosenFileToLook)
{
    const QByteArray chosen = Canonical(MakeFile(QStringLiteral("chosen.bin"), Counting(40)));
    ASSERT_TRUE(Start());
    FileDialogAnswerer fileDialogs([&](QFileDialog* d) {
        ChooseInFileDialog(d, QFile::decodeName(chosen));
    });
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_OPEN_READ_ONLY));
    EXPECT_EQ(fileDialogs.titles, QStringList{"Open"});
    EXPECT_EQ(fileDialogs.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(Title(), QStringLiteral("chosen.bin (только просмотр) - Tolvane"));
    EXPECT_TRUE(doc()->IsReadOnly());
    EXPECT_EQ(AccessModeOf(QCoreApplication::applicationPid(), chosen), O_RDONLY);
    EXPECT_TRUE(boxes.empty());
}

// The live view follows a file that another program writes, as it does for a file edited.
TEST_F(ReadOnlyTest, ThePageFollowsWhatAnotherProgramWrites)
{
    const QByteArray path = MakeFile(QStringLiteral("live.bin"), Counting(300));
    ASSERT_TRUE(Start({"--read-only", path}));
    ASSERT_TRUE(doc()->IsReadOnly());
    ASSERT_EQ(view()->Page().Data()[5], 5);
    ASSERT_TRUE(WriteAt(path, 5, "\xEE"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view()->Page().Data()[5] == 0xEE; }, 5000));
    ASSERT_TRUE(WriteAt(path, 300, "tail"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == 304 && pane(7) == QStringLiteral("304"); },
                                5000));
}

// Another Tolvane, started on the command line as a user would, holds the file; this window
// then asks for it. Viewers share a file; an editor and a viewer refuse each other, and the
// file this window showed before stays.
struct SharingCase {
    const char* name;
    bool otherReadOnly;
    bool ownReadOnly;
    bool refused;
};

class ReadOnlySharingTest : public ReadOnlyTest, public ::testing::WithParamInterface<SharingCase>
{
};

TEST_P(ReadOnlySharingTest, BesideAnotherInstance)
{
    const SharingCase& c = GetParam();
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program itself is not built beside the tests";
    const QByteArray path = Canonical(MakeFile(QStringLiteral("shared.bin"), Counting(200)));
    const QByteArray kept = Canonical(MakeFile(QStringLiteral("kept.bin"), Counting(20)));

    QTemporaryDir config;
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args;
    if (c.otherReadOnly)
        args << QStringLiteral("-r");
    other.start(Program(), args << QFile::decodeName(path));
    ASSERT_TRUE(other.waitForStarted(10000));
    std::optional<int> held;
    for (int i = 0; i < 500 && !held && other.state() == QProcess::Running; ++i) {
        held = AccessModeOf(other.processId(), path);
        if (!held)
            QThread::msleep(20);
    }
    ASSERT_TRUE(held.has_value()) << "the other instance never held the file: " << other.readAll().toStdString();
    EXPECT_EQ(*held, c.otherReadOnly ? O_RDONLY : O_RDWR);

    ASSERT_TRUE(Start({kept}));
    CDocument* opened = app->OpenDocumentFile(path, c.ownReadOnly ? OpenMode::ReadOnly : OpenMode::Edit);
    if (c.refused) {
        EXPECT_EQ(opened, nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, Text("A sharing violation occurred while accessing %1.", path));
        EXPECT_EQ(Title(), QStringLiteral("kept.bin - Tolvane"));
        EXPECT_EQ(doc()->GetPathName(), kept);
    } else {
        EXPECT_NE(opened, nullptr);
        EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
        EXPECT_EQ(Title(), QStringLiteral("shared.bin (только просмотр) - Tolvane"));
        EXPECT_EQ(view()->Page().FileLength(), 200);
    }
    EXPECT_EQ(ReadAll(path), Counting(200));

    ASSERT_EQ(::kill(pid_t(other.processId()), SIGTERM), 0);
    EXPECT_TRUE(other.waitForFinished(20000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, ReadOnlySharingTest, ::testing::Values(
    SharingCase{"EditorThenViewer", false, true, true},
    SharingCase{"ViewerThenViewer", true, true, false},
    SharingCase{"ViewerThenEditor", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The help names the switch.
TEST_F(ReadOnlyTest, TheHelpNamesTheSwitch)
{
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "the program itself is not built beside the tests";
    QProcess help;
    help.start(Program(), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("-r, --read-only"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[-r]"))) << text.toStdString();
}
