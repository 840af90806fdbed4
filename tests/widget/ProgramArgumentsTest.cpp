// The built program on its own command line: after "--" every argument is a file name, Qt's own
// options included, and a logout, kill or Ctrl+C ends it as File > Exit does. Each case runs
// the binary on the offscreen platform, asks the system which file it holds, and ends it with
// a signal; the recent-file list it writes on the way out tells what it opened.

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
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

QString Program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tolvane");
}

// The regular files process `pid` holds open, as the system lists them.
QStringList OpenFiles(qint64 pid)
{
    QStringList files;
    const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* folder = ::opendir(fds.constData());
    if (!folder)
        return files;
    while (const dirent* entry = ::readdir(folder)) {
        char target[PATH_MAX];
        const QByteArray link = fds + '/' + entry->d_name;
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        struct stat st;
        if (n > 0 && ::stat(link.constData(), &st) == 0 && S_ISREG(st.st_mode))
            files << QFile::decodeName(QByteArray(target, n));
    }
    ::closedir(folder);
    return files;
}

}  // namespace

namespace {

class ProgramArgumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(Program()).isExecutable())
            GTEST_SKIP() << "the program itself is not built beside the tests";
        folder = QDir(dir.path()).canonicalPath();
    }

    QString Settings() const { return config.path() + QStringLiteral("/Pemu/Tolvane.conf"); }

    QString MakeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        return path;
    }

    // Starts the program in the scratch folder; stderr goes with stdout.
    void StartProgram(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Program(), args);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // Waits until the program holds `path` open; false when it ends first or never does.
    bool WaitUntilItHolds(const QString& path)
    {
        for (int i = 0; i < 500 && process.state() == QProcess::Running; ++i) {
            if (OpenFiles(process.processId()).contains(path))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // Sends the signal, then expects the orderly end: status 0.
    void EndWith(int signalNumber)
    {
        ASSERT_EQ(::kill(pid_t(process.processId()), signalNumber), 0);
        ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAll().toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }

    QString RecentFile(int n) const
    {
        QSettings settings(Settings(), QSettings::IniFormat);
        return settings.value(QStringLiteral("Recent File List/File%1").arg(n)).toString();
    }

    QTemporaryDir dir;
    QTemporaryDir config;
    QString folder;
    QProcess process;
};

struct QtOptionCase {
    const char* option;
};

// Qt's options, with a value and without; Qt also takes them with two dashes.
constexpr QtOptionCase kQtOptions[] = {
    {"-reverse"},    {"-style"},      {"-stylesheet"},  {"-platform"},          {"-platformpluginpath"},
    {"-platformtheme"}, {"-plugin"},  {"-session"},     {"-widgetcount"},       {"-qmljsdebugger"},
    {"-geometry"},   {"-qwindowgeometry"}, {"-title"},  {"-qwindowtitle"},      {"-icon"},
    {"-qwindowicon"}, {"-display"},   {"-name"},        {"-testability"},       {"-nograb"},
    {"-dograb"},     {"--reverse"},   {"--style"},      {"--platform"},
};

class QtOptionAsFileNameTest : public ProgramArgumentsTest, public ::testing::WithParamInterface<QtOptionCase>
{
};

// "tolvane -- OPTION decoy" opens the file named OPTION; had Qt taken the option (and the next
// argument as its value), the program would open the decoy, nothing, or not start at all.
TEST_P(QtOptionAsFileNameTest, OpensTheFileOfThatName)
{
    const QString option = QString::fromLatin1(GetParam().option);
    const QString named = MakeFile(option, "named");
    MakeFile(QStringLiteral("decoy"), "decoy");
    StartProgram({QStringLiteral("--"), option, QStringLiteral("decoy")});
    ASSERT_TRUE(WaitUntilItHolds(named)) << "the program does not hold " << named.toStdString() << "; it holds "
                                         << OpenFiles(process.processId()).join(u' ').toStdString() << "\n"
                                         << process.readAll().toStdString();
    EXPECT_FALSE(OpenFiles(process.processId()).contains(folder + QStringLiteral("/decoy")));
    EndWith(SIGTERM);
    EXPECT_EQ(RecentFile(1), named);
    EXPECT_EQ(RecentFile(2), QString());
}

INSTANTIATE_TEST_SUITE_P(, QtOptionAsFileNameTest, ::testing::ValuesIn(kQtOptions), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.option; *c; ++c)
        name += *c == '-' ? std::string("Dash") : std::string(1, *c);
    return name;
});

// Before "--" Qt's options are still Qt's: the program starts on the file after them.
TEST_F(ProgramArgumentsTest, QtOptionsBeforeTheDoubleDashStillWork)
{
    const QString file = MakeFile(QStringLiteral("data.bin"), "data");
    StartProgram({QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--"), QStringLiteral("data.bin")});
    ASSERT_TRUE(WaitUntilItHolds(file)) << process.readAll().toStdString();
    EndWith(SIGTERM);
    EXPECT_EQ(RecentFile(1), file);
}

}  // namespace
