// The built program with something other than a regular file where its settings file belongs:
// a FIFO, a device, a socket, a folder, a link that leads nowhere or round in a circle. It must
// start at once on the defaults, say so once on stderr, and end without creating, replacing or
// writing anything there, also when the path changes while it runs. A regular file, or a link to
// one (a dotfile kept elsewhere), is read and written as always, the write going to the link's
// target and the link left in place.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <map>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString Program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tolvane");
}

// Whether process `pid` holds `path` open.
bool Holds(qint64 pid, const QByteArray& path)
{
    const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* folder = ::opendir(fds.constData());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        char target[PATH_MAX];
        const QByteArray link = fds + '/' + entry->d_name;
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        found = found || (n > 0 && QByteArray(target, n) == path);
    }
    ::closedir(folder);
    return found;
}

// One name in a folder as the system sees it, without following it: kind, node, device
// number, a link's text, a regular file's bytes.
struct Entry {
    mode_t type = 0;
    ino_t inode = 0;
    dev_t rdev = 0;
    QByteArray link;
    QByteArray bytes;
    bool operator==(const Entry&) const = default;
};

// Everything under folder, by relative path, looked at without opening anything but regular files.
void Snapshot(const QByteArray& folder, const QByteArray& prefix, std::map<QByteArray, Entry>& out)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue;
        Entry e;
        e.type = st.st_mode & S_IFMT;
        e.inode = st.st_ino;
        e.rdev = st.st_rdev;
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            e.link = QByteArray(target, n > 0 ? n : 0);
        } else if (S_ISREG(st.st_mode)) {
            QFile f(QFile::decodeName(path));
            if (f.open(QIODevice::ReadOnly))
                e.bytes = f.readAll();
        }
        out[prefix + name] = e;
        if (S_ISDIR(st.st_mode))
            Snapshot(path, prefix + name + '/', out);
    }
    ::closedir(dir);
}

std::string Describe(const std::map<QByteArray, Entry>& entries)
{
    std::string s;
    for (const auto& [name, e] : entries) {
        s += name.toStdString() + " type " + std::to_string(e.type) + " inode " + std::to_string(e.inode);
        if (!e.link.isEmpty())
            s += " -> " + e.link.toStdString();
        s += "\n";
    }
    return s;
}

// The scratch space of one case: a settings folder, a folder elsewhere for the targets of
// links, and the file the program opens.
struct Scratch {
    QByteArray root;
    QByteArray settings;   // config/Pemu/Tolvane.conf
    QByteArray elsewhere;  // a folder beside config
    QByteArray opened;     // the file the program edits
    QByteArray earlier;    // a file listed by an earlier run
};

const char kEarlierList[] = "[Recent%20File%20List]\nFile1=%1\n";

QByteArray EarlierList(const Scratch& s)
{
    return QString::fromLatin1(kEarlierList).arg(QFile::decodeName(s.earlier)).toUtf8();
}

bool WriteFile(const QByteArray& path, const QByteArray& bytes)
{
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A character device that reads as nothing, like /dev/null: one of the test's own, in its own
// folder, where the system lets it be made (as root), so that a faulty write could replace only
// that; else the system's own /dev/null, which a user's write cannot replace.
QByteArray MakeDeviceNode(const Scratch& s)
{
    const QByteArray node = s.elsewhere + "/null";
    if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return node;
    return "/dev/null";
}

bool MakeSocket(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// What stands at the settings path, made by each case.
enum class Make {
    Missing,
    Plain,
    LinkToPlain,
    Fifo,
    DeviceLink,
    DeviceNode,
    Socket,
    Folder,
    DanglingLink,
    LoopingLink,
    FifoAsLock,  // a regular settings file, and a FIFO where its lock file goes
};

bool MakeAtSettingsPath(Make make, const Scratch& s)
{
    const QByteArray& at = s.settings;
    switch (make) {
    case Make::Missing:
        return true;
    case Make::Plain:
        return WriteFile(at, EarlierList(s));
    case Make::LinkToPlain:
        return WriteFile(s.elsewhere + "/dotfile.conf", EarlierList(s)) &&
               ::symlink("../../elsewhere/dotfile.conf", at.constData()) == 0;
    case Make::Fifo:
        return ::mkfifo(at.constData(), 0644) == 0;
    case Make::DeviceLink:
        return ::symlink(MakeDeviceNode(s).constData(), at.constData()) == 0;
    case Make::DeviceNode:
        return ::mknod(at.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Make::Socket:
        return MakeSocket(at);
    case Make::Folder:
        return ::mkdir(at.constData(), 0755) == 0;
    case Make::DanglingLink:
        return ::symlink("../../elsewhere/nothing-here.conf", at.constData()) == 0;
    case Make::LoopingLink:
        return ::symlink("other.conf", at.constData()) == 0 &&
               ::symlink("Tolvane.conf", (s.settings.left(s.settings.lastIndexOf('/')) + "/other.conf").constData()) == 0;
    case Make::FifoAsLock:
        return WriteFile(at, EarlierList(s)) && ::mkfifo((at + ".lock").constData(), 0644) == 0;
    }
    return false;
}

// Replaces what stands at the settings path while the program runs.
bool ReplaceAtSettingsPath(Make make, const Scratch& s)
{
    if (::unlink(s.settings.constData()) != 0)
        return false;
    return MakeAtSettingsPath(make, s);
}

struct SettingsCase {
    const char* name;
    Make before;        // at start-up
    Make whileRunning;  // put in place once the program has started; Missing: left alone
    bool used;          // read and written as usual
};

constexpr SettingsCase kCases[] = {
    {"Missing", Make::Missing, Make::Missing, true},
    {"PlainFile", Make::Plain, Make::Missing, true},
    {"LinkToAPlainFile", Make::LinkToPlain, Make::Missing, true},
    {"Fifo", Make::Fifo, Make::Missing, false},
    {"LinkToADevice", Make::DeviceLink, Make::Missing, false},
    {"DeviceNode", Make::DeviceNode, Make::Missing, false},
    {"Socket", Make::Socket, Make::Missing, false},
    {"Folder", Make::Folder, Make::Missing, false},
    {"DanglingLink", Make::DanglingLink, Make::Missing, false},
    {"LoopingLink", Make::LoopingLink, Make::Missing, false},
    {"FifoWhereTheLockGoes", Make::FifoAsLock, Make::Missing, false},
    {"FifoPutInWhileRunning", Make::Plain, Make::Fifo, false},
    {"LinkToADevicePutInWhileRunning", Make::Plain, Make::DeviceLink, false},
};

void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsFileTest : public ::testing::TestWithParam<SettingsCase>
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(Program()).isExecutable())
            GTEST_SKIP() << "the program itself is not built beside the tests";
        s.root = QFile::encodeName(QDir(dir.path()).canonicalPath());
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(s.root + "/config/Pemu")));
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(s.root + "/elsewhere")));
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(s.root + "/data")));
        s.settings = s.root + "/config/Pemu/Tolvane.conf";
        s.elsewhere = s.root + "/elsewhere";
        s.opened = s.root + "/data/opened.bin";
        s.earlier = s.root + "/data/earlier.bin";
        ASSERT_TRUE(WriteFile(s.opened, "opened"));
        ASSERT_TRUE(WriteFile(s.earlier, "earlier"));
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Starts the program on its file; an empty value in `changes` removes that variable.
    void Start(const std::map<QString, QString>& changes = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QFile::decodeName(s.root + "/config"));
        for (const auto& [name, value] : changes) {
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QFile::decodeName(s.root));
        process.start(Program(), {QFile::decodeName(s.opened)});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // The program has read its settings once it holds the file it opens.
    bool WaitUntilStarted()
    {
        for (int i = 0; i < 500 && process.state() == QProcess::Running; ++i) {
            if (Holds(process.processId(), s.opened))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    std::map<QByteArray, Entry> Now() const
    {
        std::map<QByteArray, Entry> entries;
        Snapshot(s.root + "/config", "config/", entries);
        Snapshot(s.elsewhere, "elsewhere/", entries);
        return entries;
    }

    // The lines of stderr that name the settings file or its lock.
    int LinesNamingTheSettings(const QByteArray& errors) const
    {
        int n = 0;
        for (const QByteArray& line : errors.split('\n'))
            n += line.contains(s.settings) ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    Scratch s;
    QProcess process;
};

TEST_P(SettingsFileTest, OnlyARegularFileOrALinkToOneIsReadAndWritten)
{
    const SettingsCase& c = GetParam();
    ASSERT_TRUE(MakeAtSettingsPath(c.before, s)) << std::strerror(errno);
    struct stat devNull = {};
    ASSERT_EQ(::stat("/dev/null", &devNull), 0);

    Start();
    ASSERT_TRUE(WaitUntilStarted()) << "the program did not get as far as opening its file:\n"
                                    << process.readAllStandardError().toStdString();
    if (c.whileRunning != Make::Missing) {
        ASSERT_TRUE(ReplaceAtSettingsPath(c.whileRunning, s)) << std::strerror(errno);
    }
    const std::map<QByteArray, Entry> before = Now();

    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray errors = process.readAllStandardError();
    const std::map<QByteArray, Entry> after = Now();

    if (!c.used) {
        EXPECT_EQ(LinesNamingTheSettings(errors), 1) << "stderr:\n" << errors.toStdString();
        EXPECT_EQ(after, before) << "before:\n" << Describe(before) << "after:\n" << Describe(after);
        struct stat devNullAfter = {};
        ASSERT_EQ(::stat("/dev/null", &devNullAfter), 0);
        EXPECT_TRUE(S_ISCHR(devNullAfter.st_mode));
        EXPECT_EQ(devNullAfter.st_ino, devNull.st_ino);
        return;
    }

    EXPECT_EQ(LinesNamingTheSettings(errors), 0) << "stderr:\n" << errors.toStdString();
    // The list is the file of this run above the one of the earlier run, which only a read of
    // the file could have brought back.
    QSettings written(QFile::decodeName(s.settings), QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("Recent File List/File1")).toString(), QFile::decodeName(s.opened));
    EXPECT_EQ(written.value(QStringLiteral("Recent File List/File2")).toString(),
              c.before == Make::Missing ? QString() : QFile::decodeName(s.earlier));
    if (c.before == Make::LinkToPlain) {
        const Entry link = after.at("config/Pemu/Tolvane.conf");
        EXPECT_EQ(link.type, mode_t(S_IFLNK)) << "the link was replaced by a file";
        EXPECT_EQ(link, before.at("config/Pemu/Tolvane.conf"));
        EXPECT_TRUE(after.at("elsewhere/dotfile.conf").bytes.contains(s.opened)) << "the write missed the target";
    }
    // Nothing but the settings file itself, or the target of its link, is left behind.
    for (const auto& [name, e] : after) {
        if (name == "config/Pemu" || name == "config/Pemu/Tolvane.conf" || name == "elsewhere/dotfile.conf")
            continue;
        ADD_FAILURE() << "left behind: " << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(, SettingsFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// Without XDG_CONFIG_HOME the settings are where Qt keeps a user's settings then, under the
// home folder, and are looked at there.
TEST_F(SettingsFileTest, WithoutXdgConfigHomeTheFileIsInTheHomeFolder)
{
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(s.root + "/home/.config/Pemu")));
    const QByteArray settings = s.root + "/home/.config/Pemu/Tolvane.conf";
    ASSERT_EQ(::mkfifo(settings.constData(), 0644), 0);
    Start({{QStringLiteral("HOME"), QFile::decodeName(s.root + "/home")}, {QStringLiteral("XDG_CONFIG_HOME"), QString()}});
    ASSERT_TRUE(WaitUntilStarted()) << process.readAllStandardError().toStdString();
    ASSERT_EQ(::unlink(settings.constData()), 0);
    ASSERT_TRUE(WriteFile(settings, EarlierList(s)));

    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end";
    const QByteArray errors = process.readAllStandardError();
    EXPECT_TRUE(errors.contains(settings)) << "the FIFO at the start was not reported:\n" << errors.toStdString();
    // Refused at the start, the settings are not written at the end, though the path now holds
    // a regular file.
    QFile after(QFile::decodeName(settings));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), EarlierList(s));
}

}  // namespace
