// File names and settings that a careless program mishandles: names that are not UTF-8, that
// hold blanks, quotes, line breaks or start with '-', paths near the system's limit, and a
// settings file that is damaged, unreadable, unwritable or lists files that are gone. The right
// file must open, the caption must be readable, and the recent-file list must survive intact.

#include "AppFixture.h"
#include "ShellProbe.h"

#include "res/Resource.h"

#include "platform/RecentFileList.h"
#include "platform/Report.h"
#include "platform/WinApp.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QSettings>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCannotDropPrivileges = 77;
constexpr int kCannotRunAgain = 78;

// Writes bytes to a path given as bytes, which QFile could not name when it is not UTF-8.
void WriteRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

QByteArray ReadRaw(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<unreadable>";
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        bytes.append(buf, qsizetype(n));
    ::close(fd);
    return bytes;
}

// Bytes that differ from file to file, so that opening the wrong one shows.
QByteArray Content(const QByteArray& seed, int size)
{
    QByteArray bytes(size, '\0');
    const size_t hash = qHash(seed);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((hash >> (i % 8)) + size_t(i) * 31);
    return bytes;
}

bool HasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Runs the current test again in a child process as the user nobody, for whom file modes
// bind as they do for any user; root passes them by. Returns the child's exit status.
int RerunAsNobody()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(kCannotDropPrivileges);
        // The screen's config file may lie in a folder that nobody cannot read (a checkout under
        // /root); this test needs no particular screen.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl("/proc/self/exe", "widget_tests", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(kCannotRunAgain);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The current folder for one test.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString& path) : m_saved(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

}  // namespace

class HostileNamesTest : public AppFixture
{
protected:
    QByteArray Folder() const { return CWinApp::CanonicalizePath(QFile::encodeName(dir.path())); }

    void WriteSettings(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(SettingsPath()).path());
        WriteRaw(QFile::encodeName(SettingsPath()), bytes);
    }

    std::vector<QByteArray> RecentFiles() const
    {
        std::vector<QByteArray> list;
        CRecentFileList* recent = app->GetRecentFileList();
        for (int i = 0; i < recent->GetSize(); ++i) {
            if (!(*recent)[i].isEmpty())
                list.push_back((*recent)[i]);
        }
        return list;
    }

    // The view shows exactly the file's first bytes.
    void ExpectShows(const QByteArray& bytes)
    {
        ASSERT_EQ(view()->Page().FileLength(), bytes.size());
        const int shown = std::min<int>(view()->Page().PageBytes(), int(bytes.size()));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(view()->Page().Data()), shown), bytes.left(shown));
    }
};

struct NameCase {
    const char* label;
    const char* name;
};

class HostileNameTest : public HostileNamesTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(HostileNameTest, OpensTheRightFileWithAReadableCaption)
{
    const QByteArray name = GetParam().name;
    const QByteArray path = Folder() + '/' + name;
    const QByteArray bytes = Content(name, 700);
    WriteRaw(path, bytes);
    // A decoy beside it: a name mangled on the way would find this one, or nothing.
    WriteRaw(Folder() + "/decoy.bin", Content("decoy", 700));

    CurrentFolder here(dir.path());
    ASSERT_TRUE(Start({"--", name}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc()->GetPathName(), path);
    ExpectShows(bytes);

    const QString caption = frame()->windowTitle();
    EXPECT_TRUE(caption.endsWith(QStringLiteral(" - Tolvane"))) << caption.toStdString();
    EXPECT_FALSE(HasControlCharacter(caption)) << caption.toStdString();
    // Every character of the name that can be shown is shown as itself.
    QString expected = QFile::decodeName(name);
    for (QChar& c : expected) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    EXPECT_EQ(caption, expected + QStringLiteral(" - Tolvane"));

    // A write goes to that file and no other.
    AfxCallHandler([&] { doc()->WriteByte(0, 0x5A); });
    QByteArray changed = bytes;
    changed[0] = 0x5A;
    EXPECT_EQ(ReadRaw(path), changed);
    EXPECT_EQ(ReadRaw(Folder() + "/decoy.bin"), Content("decoy", 700));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest,
                         ::testing::Values(NameCase{"Windows1251", "\xcf\xf0\xe8\xe2\xe5\xf2.bin"},
                                           NameCase{"Spaces", "  two  spaces .bin"},
                                           NameCase{"Quotes", "it's a \"quoted\" name.bin"},
                                           NameCase{"LineBreaks", "first\nsecond\r.bin"},
                                           NameCase{"LeadingDash", "-rf"},
                                           NameCase{"LeadingDashes", "--help"},
                                           NameCase{"Percent", "%1 and %2.bin"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(HostileNamesTest, TheRecentFileListKeepsANonUtf8PathByteForByteAcrossARestart)
{
    const QByteArray path = Folder() + "/\xcf\xf0\xe8\xe2\xe5\xf2.bin";
    const QByteArray other = Folder() + "/other.bin";
    WriteRaw(path, Content(path, 300));
    WriteRaw(other, Content(other, 300));
    ASSERT_TRUE(Start({path}));
    Stop();
    ASSERT_TRUE(Start({other}));
    Stop();

    ASSERT_TRUE(Start());
    ASSERT_EQ(RecentFiles(), (std::vector<QByteArray>{other, path}));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc()->GetPathName(), path);
    ExpectShows(Content(path, 300));
    EXPECT_EQ(frame()->windowTitle(), QFile::decodeName("\xcf\xf0\xe8\xe2\xe5\xf2.bin") + QStringLiteral(" - Tolvane"));
}

TEST_F(HostileNamesTest, APathNearTheSystemLimitOpens)
{
    QByteArray path = Folder();
    const QByteArray folder(200, 'd');
    while (path.size() + 1 + folder.size() + 1 + 8 < PATH_MAX - 1) {
        path += '/' + folder;
        ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << std::strerror(errno);
    }
    path += "/" + QByteArray(PATH_MAX - 2 - path.size(), 'f');
    ASSERT_EQ(path.size(), PATH_MAX - 1);
    const QByteArray bytes = Content(path, 500);
    WriteRaw(path, bytes);

    ASSERT_TRUE(Start({path}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc()->GetPathName(), path);
    ExpectShows(bytes);
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(RecentFiles(), std::vector<QByteArray>{path});
}

TEST_F(HostileNamesTest, APathBeyondTheSystemLimitIsRefusedWithItsMessage)
{
    const QByteArray path = Folder() + '/' + QByteArray(PATH_MAX + 10, 'x');
    EXPECT_FALSE(Start({path}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QFile::decodeName(path) + QStringLiteral(" contains an invalid path."));
}

// A path with a NUL names, to the system, the file before the NUL: whichever way it comes, it is
// refused with its message, and that file is neither opened nor listed.
enum class PathSource { CommandLine, RecentFileList, OpenDialog };

std::string SourceName(PathSource source)
{
    switch (source) {
    case PathSource::CommandLine:
        return "CommandLine";
    case PathSource::RecentFileList:
        return "RecentFileList";
    case PathSource::OpenDialog:
        return "OpenDialog";
    }
    return {};
}

class NulInPathTest : public HostileNamesTest, public ::testing::WithParamInterface<PathSource>
{
};

TEST_P(NulInPathTest, IsRefusedBeforeAnythingResolvesIt)
{
    const QByteArray cut = Folder() + "/a.bin";
    const QByteArray kept = Folder() + "/kept.bin";
    WriteRaw(cut, Content(cut, 100));
    WriteRaw(kept, Content(kept, 200));
    const QByteArray hostile = cut + QByteArray("\0/etc/passwd", 12);
    const QString refused = QFile::decodeName(cut) + QChar(QChar::ReplacementCharacter)
                            + QStringLiteral("/etc/passwd contains an invalid path.");

    switch (GetParam()) {
    case PathSource::CommandLine:
        EXPECT_FALSE(Start({hostile}));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, refused);
        EXPECT_NO_THROW(CFile(cut, CFile::modeReadWrite));
        return;
    case PathSource::RecentFileList: {
        {
            QSettings settings(SettingsPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Recent File List/File1"), hostile);
        }
        ASSERT_TRUE(Start({kept}));
        ASSERT_EQ(RecentFiles(), (std::vector<QByteArray>{kept, hostile}));
        const std::vector<QAction*> items = RecentFileItems(frame());
        ASSERT_EQ(items.size(), 2u);
        QMenu* file = TopMenu(frame(), 0);
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(items[1]).center());
        CloseMenus();
        break;
    }
    case PathSource::OpenDialog: {
        ASSERT_TRUE(Start({kept}));
        // Qt's dialog answers a name it cannot find with a warning box of its own, as it does
        // for any missing file; that box is answered, and then the dialog cancelled.
        QStringList warnings;
        QTimer warningAnswerer;
        QObject::connect(&warningAnswerer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                warnings << box->text();
                box->accept();
            }
        });
        warningAnswerer.start(5);
        FileDialogAnswerer answerer([&](QFileDialog* d) {
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QFile::decodeName(hostile));
            static_cast<QDialog*>(d)->accept();
            if (d->isVisible())
                d->reject();
        });
        frame()->ExecuteCommand(ID_FILE_OPEN);
        ASSERT_EQ(answerer.titles.size(), 1);
        // Refused by the dialog or by the program, never opened as a.bin.
        EXPECT_EQ(warnings.size() + qsizetype(boxes.size()), 1) << warnings.join(u'|').toStdString();
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, refused);
        }
        EXPECT_EQ(doc()->GetPathName(), kept);
        EXPECT_NO_THROW(CFile(cut, CFile::modeReadWrite));
        return;
    }
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, refused);
    EXPECT_EQ(doc()->GetPathName(), kept);
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("kept.bin - Tolvane"));
    ExpectShows(Content(kept, 200));
    EXPECT_NO_THROW(CFile(cut, CFile::modeReadWrite));
    EXPECT_EQ(RecentFiles().front(), kept);
}

INSTANTIATE_TEST_SUITE_P(Sources, NulInPathTest,
                         ::testing::Values(PathSource::CommandLine, PathSource::RecentFileList, PathSource::OpenDialog),
                         [](const ::testing::TestParamInfo<PathSource>& info) { return SourceName(info.param); });

TEST_F(HostileNamesTest, DamagedSettingsNeitherStopTheProgramNorLoseTheReadableEntries)
{
    const QByteArray a = Folder() + "/a.bin";
    const QByteArray b = Folder() + "/b.bin";
    const QByteArray c = Folder() + "/c.bin";
    for (const QByteArray& p : {a, b, c})
        WriteRaw(p, Content(p, 100));

    // Pure garbage: nothing to keep, and the program starts all the same.
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char(i * 131 + (i >> 3));
    WriteSettings(garbage);
    ASSERT_TRUE(Start({a}));
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(RecentFiles(), std::vector<QByteArray>{a});
    Stop();

    // Garbage between good entries: the good ones stay.
    WriteSettings("[Recent%20File%20List]\nFile1=" + a + "\n\xff\xfe\x01\x02 junk\n[unclosed\nFile2=" + b + "\n");
    ASSERT_TRUE(Start({c}));
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(RecentFiles(), (std::vector<QByteArray>{c, a}));
}

TEST_F(HostileNamesTest, EntriesForMissingFilesStayAndOpeningOneIsReported)
{
    const QByteArray gone = Folder() + "/gone.bin";
    const QByteArray kept = Folder() + "/kept.bin";
    WriteRaw(kept, Content(kept, 100));
    WriteSettings("[Recent%20File%20List]\nFile1=" + gone + "\nFile2=/no/such/folder/x.bin\nFile3=" + kept + "\n");

    ASSERT_TRUE(Start());
    ASSERT_EQ(RecentFiles(), (std::vector<QByteArray>{gone, "/no/such/folder/x.bin", kept}));
    EXPECT_FALSE(frame()->ExecuteCommand(ID_FILE_MRU_FILE1) && doc()->HasFile());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QFile::decodeName(gone) + QStringLiteral(" was not found."));
    frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("/no/such/folder/x.bin contains an invalid path."));

    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 2));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(doc()->GetPathName(), kept);
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(RecentFiles(), (std::vector<QByteArray>{kept, gone, "/no/such/folder/x.bin"}));
}

// Settings that cannot be read, or cannot be written, as an ordinary user meets them: the
// program runs, and the file keeps every entry it held.
TEST_F(HostileNamesTest, UnreadableOrUnwritableSettingsNeitherStopTheProgramNorLoseEntries)
{
    if (::geteuid() == 0) {
        const int status = RerunAsNobody();
        if (status == kCannotDropPrivileges || status == kCannotRunAgain)
            GTEST_SKIP() << "cannot run the test binary as the user nobody (status " << status << ")";
        EXPECT_EQ(status, 0) << "the test failed as the user nobody; its output is above";
        return;
    }
    const QByteArray a = Folder() + "/a.bin";
    const QByteArray b = Folder() + "/b.bin";
    WriteRaw(a, Content(a, 100));
    WriteRaw(b, Content(b, 100));
    const QByteArray settings = "[Recent%20File%20List]\nFile1=" + a + "\n";
    const QByteArray settingsPath = QFile::encodeName(SettingsPath());

    for (mode_t mode : {mode_t(0), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        WriteSettings(settings);
        ASSERT_EQ(::chmod(settingsPath.constData(), mode), 0);
        ASSERT_TRUE(Start({b}));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(doc()->GetPathName(), b);
        Stop();
        ASSERT_EQ(::chmod(settingsPath.constData(), 0644), 0);
        EXPECT_EQ(ReadRaw(settingsPath), settings);
    }

    // A settings folder that cannot be written to, around a file that cannot be either.
    const QByteArray folder = QFile::encodeName(QFileInfo(SettingsPath()).path());
    WriteSettings(settings);
    ASSERT_EQ(::chmod(settingsPath.constData(), 0444), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    const bool started = Start({b});
    Stop();
    ::chmod(folder.constData(), 0755);
    EXPECT_TRUE(started);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadRaw(settingsPath), settings);
}
