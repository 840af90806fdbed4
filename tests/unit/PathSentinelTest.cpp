// The sentinel on its own: which paths it guards, that the busy life around a path (files made,
// written and removed beside it, the file itself written and read) leaves it quiet, and that it
// fails into being unarmed, never into an error.

#include "tests/unit/TempDir.h"

#include "platform/PathSentinel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void PutFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData() << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, "bytes", 5), 5);
    ::close(fd);
}

// The lowest descriptor number free now.
int NextDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

// The system's mount table as one reader of it sees it change. Tests beside these mount file
// systems, and the sentinel rightly answers each change of the table: such an answer says nothing
// of the path.
class MountTable
{
public:
    MountTable() : m_fd(::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC)) { EXPECT_GE(m_fd, 0); }
    ~MountTable() { ::close(m_fd); }
    MountTable(const MountTable&) = delete;
    MountTable& operator=(const MountTable&) = delete;

    // Whether the table changed since it was opened or last asked.
    bool Changed() const
    {
        struct pollfd changed = {m_fd, POLLPRI, 0};
        return ::poll(&changed, 1, 0) > 0;
    }

private:
    int m_fd;
};

// Whether the sentinel is quiet, asked again where its answer may have been the mount table's.
bool QuietBarringMounts(CPathSentinel& sentinel, const MountTable& table)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (sentinel.Quiet())
            return true;
        if (!table.Changed())
            return false;
    }
    ADD_FAILURE() << "the mount table changed at every question";
    return false;
}

}  // namespace

TEST(PathSentinelTest, GuardsOnlyAPlainPathThatNamesARegularFileItself)
{
    struct Case {
        const char* what;
        // The path to guard, given the folder that holds a/data.bin (open on fd); empty to open
        // another file instead.
        std::function<QByteArray(const CTempDir&)> path;
        bool armed;
    };
    const Case cases[] = {
        {"the canonical path", [](const CTempDir& d) { return d.File("a/data.bin"); }, true},
        {"relative", [](const CTempDir&) { return QByteArray("a/data.bin"); }, false},
        {"with \"//\"", [](const CTempDir& d) { return d.Path() + "//a/data.bin"; }, false},
        {"with \"/./\"", [](const CTempDir& d) { return d.Path() + "/./a/data.bin"; }, false},
        {"with \"/../\"", [](const CTempDir& d) { return d.File("a/../a/data.bin"); }, false},
        {"through a link to a folder",
         [](const CTempDir& d) {
             EXPECT_EQ(::symlink("a", d.File("link").constData()), 0);
             return d.File("link/data.bin");
         },
         false},
        {"a link to the file",
         [](const CTempDir& d) {
             EXPECT_EQ(::symlink("data.bin", d.File("a/alias.bin").constData()), 0);
             return d.File("a/alias.bin");
         },
         false},
        {"the path of another file",
         [](const CTempDir& d) {
             PutFile(d.File("a/other.bin"));
             return d.File("a/other.bin");
         },
         false},
        {"a path that names nothing", [](const CTempDir& d) { return d.File("a/missing.bin"); }, false},
    };
    for (const char* parent : {"/tmp", "/dev/shm"}) {
        if (::access(parent, W_OK) != 0)
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(parent) + ": " + c.what);
            CTempDir dir(parent);
            ASSERT_EQ(::mkdir(dir.File("a").constData(), 0755), 0);
            PutFile(dir.File("a/data.bin"));
            const int fd = ::open(dir.File("a/data.bin").constData(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            const MountTable table;
            CPathSentinel sentinel;
            EXPECT_EQ(sentinel.Arm(fd, c.path(dir)), c.armed);
            EXPECT_EQ(sentinel.IsArmed(), c.armed);
            EXPECT_EQ(QuietBarringMounts(sentinel, table), c.armed);
            sentinel.Disarm();
            ::close(fd);
        }
    }
    // A device node, on a file system that would do: not a regular file.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    CPathSentinel sentinel;
    EXPECT_FALSE(sentinel.Arm(null, "/dev/null"));
    EXPECT_FALSE(sentinel.Quiet());
    ::close(null);
}

TEST(PathSentinelTest, StaysQuietThroughChangesBesideThePathAndAnswersOnceForAChangeOfIt)
{
    CTempDir dir;
    ASSERT_EQ(::mkdir(dir.File("a").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("a/b").constData(), 0755), 0);
    const QByteArray path = dir.File("a/b/data.bin");
    PutFile(path);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const MountTable table;
    CPathSentinel sentinel;
    ASSERT_TRUE(sentinel.Arm(fd, path));

    // Life in every folder of the path, and the file's own bytes.
    for (const QByteArray& folder : {dir.Path(), dir.File("a"), dir.File("a/b")}) {
        PutFile(folder + "/beside.bin");
        ASSERT_EQ(::rename((folder + "/beside.bin").constData(), (folder + "/renamed.bin").constData()), 0);
        ASSERT_EQ(::unlink((folder + "/renamed.bin").constData()), 0);
        ASSERT_EQ(::mkdir((folder + "/sub").constData(), 0755), 0);
        ASSERT_EQ(::rmdir((folder + "/sub").constData()), 0);
    }
    char byte = 'x';
    ASSERT_EQ(::pwrite(fd, &byte, 1, 2), 1);
    ASSERT_EQ(::fdatasync(fd), 0);
    ASSERT_EQ(::pread(fd, &byte, 1, 0), 1);
    EXPECT_TRUE(QuietBarringMounts(sentinel, table));

    // A folder of the path moved and moved back: one answer, then quiet once more, and still
    // watching the folder it is in again.
    ASSERT_EQ(::rename(dir.File("a").constData(), dir.File("moved").constData()), 0);
    ASSERT_EQ(::rename(dir.File("moved").constData(), dir.File("a").constData()), 0);
    EXPECT_FALSE(sentinel.Quiet());
    EXPECT_TRUE(QuietBarringMounts(sentinel, table));
    ASSERT_EQ(::rename(dir.File("a/b").constData(), dir.File("a/c").constData()), 0);
    EXPECT_FALSE(sentinel.Quiet());
    EXPECT_FALSE(sentinel.IsArmed()) << "armed while the path names nothing";
    EXPECT_FALSE(sentinel.Quiet());
    ASSERT_EQ(::rename(dir.File("a/c").constData(), dir.File("a/b").constData()), 0);
    EXPECT_FALSE(sentinel.Quiet());
    EXPECT_TRUE(sentinel.IsArmed()) << "not armed again once the path names the file";
    EXPECT_TRUE(QuietBarringMounts(sentinel, table));
    sentinel.Disarm();
    ::close(fd);
}

// Where descriptors run short, for its own three or for the two its walk holds at a time, it is
// simply unarmed, leaves none behind, and arms once they can be had.
TEST(PathSentinelTest, WithoutDescriptorsToSpareItIsUnarmedAndHoldsNone)
{
    CTempDir dir;
    const QByteArray path = dir.File("data.bin");
    PutFile(path);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    for (int spare = 0; spare < 5; ++spare) {
        SCOPED_TRACE(spare);
        const int next = NextDescriptor();
        struct rlimit tight = saved;
        tight.rlim_cur = rlim_t(next + spare);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        bool armed = true;
        {
            CPathSentinel sentinel;
            armed = sentinel.Arm(fd, path);
            EXPECT_FALSE(sentinel.Quiet());
        }
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_FALSE(armed);
        EXPECT_EQ(NextDescriptor(), next) << "a descriptor was left open";
    }
    CPathSentinel sentinel;
    EXPECT_TRUE(sentinel.Arm(fd, path));
    sentinel.Disarm();
    ::close(fd);
}
