// The check the document makes before every write, that its path still names the open file:
// spared while nothing happened that could change what the path names, and made again, before
// the write, after anything did. Each way of losing the name is refused at the very next write,
// with no event loop run in between, exactly as a full measure of the path refuses it.

#include "tests/unit/TempDir.h"

#include "document/TolvaneDoc.h"
#include "res/Resource.h"

#include "platform/File.h"
#include "platform/FileWatcher.h"
#include "platform/Resources.h"
#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using State = CFileWatcher::PathState;

constexpr int kLength = 256;

void PutFile(const QByteArray& path, char fill)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData() << ": " << std::strerror(errno);
    const QByteArray bytes(kLength, fill);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

void Rename(const QByteArray& from, const QByteArray& to, unsigned flags = 0)
{
    ASSERT_EQ(::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags), 0)
        << from.constData() << " -> " << to.constData() << ": " << std::strerror(errno);
}

void Link(const QByteArray& from, const QByteArray& to)
{
    ASSERT_EQ(::link(from.constData(), to.constData()), 0) << to.constData() << ": " << std::strerror(errno);
}

void Unlink(const QByteArray& path)
{
    ASSERT_EQ(::unlink(path.constData()), 0) << path.constData() << ": " << std::strerror(errno);
}

void MakeFolder(const QByteArray& path)
{
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData() << ": " << std::strerror(errno);
}

// The file at root/a/b/c/data.bin, three folders deep, so that a folder one, two and three
// levels above it can each be moved; the journal lives beside them, on the same medium.
struct Tree {
    QByteArray root;
    QByteArray In(const char* name) const { return root + '/' + name; }
    QByteArray A() const { return In("a"); }
    QByteArray B() const { return In("a/b"); }
    QByteArray C() const { return In("a/b/c"); }
    QByteArray File() const { return In("a/b/c/data.bin"); }
    // Descriptors and mounts a step leaves in place until the case ends.
    std::vector<int> held;
    std::vector<QByteArray> mounts;
};

struct Step {
    const char* what;
    std::function<void(Tree&)> change;
    State expected;  // what the path names afterwards; Same: the next write goes through
};
struct Case {
    const char* what;
    std::vector<Step> steps;
    bool mounts = false;  // needs mount(2)
};

// The refusal the document raises for a name in this state.
QString Refusal(State state, const QByteArray& path)
{
    const UINT id = CTolvaneDoc::LostNameText(state).write;
    return CFileException::WithText(CFileException::accessDenied, AfxLoadString(id), path).GetErrorMessage();
}

// The measures of the path that writes make, counted over a run in which the mount table did not
// change: a test beside this one that mounts something makes the sentinel answer once, rightly,
// and such a run says nothing. A change before the table is opened is taken by the write made
// before the count; one after it is seen by the table, and the run is made again.
unsigned long long MeasuresDuring(const std::function<void()>& warm, const std::function<void()>& writes)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int table = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(table, 0);
        warm();
        const unsigned long long before = AfxPathChecksMade();
        writes();
        const unsigned long long made = AfxPathChecksMade() - before;
        struct pollfd changed = {table, POLLPRI, 0};
        const bool quiet = ::poll(&changed, 1, 0) == 0;
        ::close(table);
        if (quiet)
            return made;
    }
    ADD_FAILURE() << "the mount table changed during every run";
    return 0;
}

QByteArray ReadHeld(int fd)
{
    QByteArray bytes(kLength, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(kLength), 0);
    bytes.resize(n < 0 ? 0 : qsizetype(n));
    return bytes;
}

class NameCheckTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::is_directory(GetParam()) || ::access(GetParam(), W_OK) != 0)
            GTEST_SKIP() << "no folder to write in at " << GetParam();
        savedState = qgetenv("XDG_STATE_HOME");
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", savedState); }

    // Opens root/a/b/c/data.bin in a document whose journal is on the same medium.
    std::unique_ptr<CTolvaneDoc> Open(const CTempDir& dir, const QByteArray& path)
    {
        qputenv("XDG_STATE_HOME", dir.File("state"));
        auto doc = std::make_unique<CTolvaneDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(path));
        return doc;
    }

    void Run(const Case& c)
    {
        SCOPED_TRACE(c.what);
        CTempDir dir(GetParam());
        Tree t;
        t.root = dir.Path();
        for (const QByteArray& folder : {t.A(), t.B(), t.C()})
            MakeFolder(folder);
        PutFile(t.File(), '\x11');
        std::unique_ptr<CTolvaneDoc> doc = Open(dir, t.File());
        ASSERT_TRUE(doc->HasFile());
        // The open file itself, held by the test as well: its bytes, whatever has its name.
        const int file = ::open(t.File().constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(file, 0);

        // Quiet at first: a write measures nothing, or the rest of the case would only show
        // the full measure at work.
        const auto write = [&] { ASSERT_TRUE(doc->WriteByte(0, 0x22)); };
        ASSERT_EQ(MeasuresDuring(write, write), 0u) << "a quiet path was measured again at a write";

        unsigned char value = 0x30;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            step.change(t);
            if (::testing::Test::HasFatalFailure())
                break;
            // The fixture does what it says: a full measure of the path finds what is expected.
            ASSERT_EQ(CFileWatcher::CheckPath(file, t.File()), step.expected);
            const QByteArray held = ReadHeld(file);
            ++value;
            if (step.expected == State::Same) {
                EXPECT_TRUE(doc->WriteByte(7, value));
                EXPECT_EQ(static_cast<unsigned char>(ReadHeld(file)[7]), value);
            } else {
                try {
                    doc->WriteByte(7, value);
                    ADD_FAILURE() << "the write went through";
                } catch (const CFileException& e) {
                    EXPECT_EQ(e.GetErrorMessage(), Refusal(step.expected, t.File()));
                }
                EXPECT_EQ(ReadHeld(file), held) << "the open file took the refused byte";
            }
            EXPECT_EQ(doc->GetPathState(), step.expected);
        }
        doc.reset();
        ::close(file);
        for (const int fd : t.held)
            ::close(fd);
        for (const QByteArray& point : t.mounts)
            ::umount2(point.constData(), MNT_DETACH);
    }

    QByteArray savedState;
};

// Another file with the same names below the folder a step puts in the place of one above.
void MakeTwin(const QByteArray& twin)
{
    MakeFolder(twin);
    MakeFolder(twin + "/c");
    PutFile(twin + "/c/data.bin", '\x77');
}

}  // namespace

TEST_P(NameCheckTest, EachWayOfLosingTheNameIsRefusedAtTheNextWrite)
{
    const Case cases[] = {
        {"the file removed", {{"rm", [](Tree& t) { Unlink(t.File()); }, State::Deleted}}},
        {"the file moved",
         {{"mv", [](Tree& t) { Rename(t.File(), t.In("a/b/c/moved.bin")); }, State::Moved},
          {"moved back", [](Tree& t) { Rename(t.In("a/b/c/moved.bin"), t.File()); }, State::Same}}},
        {"its folder moved",
         {{"mv", [](Tree& t) { Rename(t.C(), t.In("a/b/c2")); }, State::Moved},
          {"moved back", [](Tree& t) { Rename(t.In("a/b/c2"), t.C()); }, State::Same}}},
        {"the folder two levels up moved",
         {{"mv", [](Tree& t) { Rename(t.B(), t.In("a/b2")); }, State::Moved},
          {"moved back", [](Tree& t) { Rename(t.In("a/b2"), t.B()); }, State::Same}}},
        {"the folder three levels up moved",
         {{"mv", [](Tree& t) { Rename(t.A(), t.In("a2")); }, State::Moved},
          {"moved back", [](Tree& t) { Rename(t.In("a2"), t.A()); }, State::Same}}},
        {"a folder above exchanged with one that holds the same names",
         {{"exchanged",
           [](Tree& t) {
               MakeTwin(t.In("twin"));
               Rename(t.B(), t.In("twin"), RENAME_EXCHANGE);
           },
           State::Replaced},
          {"exchanged back", [](Tree& t) { Rename(t.B(), t.In("twin"), RENAME_EXCHANGE); }, State::Same}}},
        {"another file renamed over it",
         {{"renamed over",
           [](Tree& t) {
               Link(t.File(), t.In("kept.bin"));
               PutFile(t.In("new.bin"), '\x77');
               Rename(t.In("new.bin"), t.File());
           },
           State::Replaced},
          {"its other name renamed back", [](Tree& t) { Rename(t.In("kept.bin"), t.File()); }, State::Same}}},
        {"one of two names removed",
         {{"the other name removed",
           [](Tree& t) {
               Link(t.File(), t.In("second.bin"));
               Unlink(t.In("second.bin"));
           },
           State::Same}}},
        {"this of two names removed",
         {{"this name removed",
           [](Tree& t) {
               Link(t.File(), t.In("second.bin"));
               Unlink(t.File());
           },
           State::Moved},
          {"given back", [](Tree& t) { Link(t.In("second.bin"), t.File()); }, State::Same}}},
        // A removed folder tells so only once nobody uses it any more: while a shell stays in it,
        // the folder made anew in its place must be the one watched.
        {"its folder made anew around the file while the old one is in use",
         {{"made anew",
           [](Tree& t) {
               Link(t.File(), t.In("kept.bin"));
               const int inUse = ::open(t.C().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
               ASSERT_GE(inUse, 0);
               t.held.push_back(inUse);
               Unlink(t.File());
               ASSERT_EQ(::rmdir(t.C().constData()), 0);
               MakeFolder(t.C());
               Link(t.In("kept.bin"), t.File());
           },
           State::Same},
          {"the new folder moved", [](Tree& t) { Rename(t.C(), t.In("a/b/c2")); }, State::Moved},
          {"moved back", [](Tree& t) { Rename(t.In("a/b/c2"), t.C()); }, State::Same}}},
        // A link in the file's place still names it, but the link itself is no watched file.
        {"a link put in its place, then a new file in the link's place",
         {{"the link",
           [](Tree& t) {
               Rename(t.File(), t.In("a/b/c/real.bin"));
               ASSERT_EQ(::symlink("real.bin", t.File().constData()), 0);
           },
           State::Same},
          {"a new file for the link",
           [](Tree& t) {
               Unlink(t.File());
               PutFile(t.File(), '\x77');
           },
           State::Replaced},
          {"the file back",
           [](Tree& t) {
               Unlink(t.File());
               Rename(t.In("a/b/c/real.bin"), t.File());
           },
           State::Same}}},
    };
    for (const Case& c : cases)
        Run(c);
}

// What is mounted over a folder of the path changes what it names without any inotify event.
TEST_P(NameCheckTest, AFileSystemMountedOverAFolderAboveIsRefusedAtTheNextWrite)
{
    {
        CTempDir probe(GetParam());
        if (::mount("tolvane-test", probe.Path().constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount here (" << std::strerror(errno) << "); CI runs as root and can";
        ::umount2(probe.Path().constData(), MNT_DETACH);
    }
    const auto mount = [](Tree& t, const QByteArray& source, const QByteArray& point, const char* type,
                          unsigned long flags) {
        ASSERT_EQ(::mount(source.constData(), point.constData(), type, flags, type ? "size=64k" : nullptr), 0)
            << point.constData() << ": " << std::strerror(errno);
        t.mounts.push_back(point);
    };
    const auto unmount = [](Tree& t) {
        ASSERT_EQ(::umount2(t.mounts.back().constData(), 0), 0) << std::strerror(errno);
        t.mounts.pop_back();
    };
    const Case cases[] = {
        {"a tmpfs over the folder two levels up",
         {{"mounted", [&](Tree& t) { mount(t, "tolvane-test", t.B(), "tmpfs", 0); }, State::Moved},
          {"taken away", unmount, State::Same}}},
        {"another folder, with the same names, bound over the folder three levels up",
         {{"bound",
           [&](Tree& t) {
               MakeFolder(t.In("twin"));
               MakeTwin(t.In("twin/b"));
               mount(t, t.In("twin"), t.A(), nullptr, MS_BIND);
           },
           State::Replaced},
          {"taken away", unmount, State::Same}}},
    };
    for (const Case& c : cases)
        Run(c);
}

// A quiet path costs no measure at a write, wherever it can be watched; a path that cannot be
// watched is measured at every write; and after anything happened the path is measured once
// and is quiet again.
TEST_P(NameCheckTest, AQuietPathIsMeasuredOnlyWhereItCannotBeWatched)
{
    struct Case {
        const char* what;
        // Makes the file and returns the path the document opens it by.
        std::function<QByteArray(const CTempDir&)> make;
        bool watched;
    };
    const Case cases[] = {
        {"its canonical path",
         [](const CTempDir& d) {
             MakeFolder(d.File("a"));
             PutFile(d.File("a/data.bin"), 0);
             return d.File("a/data.bin");
         },
         true},
        {"through a link to its folder",
         [](const CTempDir& d) {
             MakeFolder(d.File("a"));
             PutFile(d.File("a/data.bin"), 0);
             EXPECT_EQ(::symlink("a", d.File("link").constData()), 0);
             return d.File("link/data.bin");
         },
         false},
        {"by a link to it",
         [](const CTempDir& d) {
             PutFile(d.File("data.bin"), 0);
             EXPECT_EQ(::symlink("data.bin", d.File("alias.bin").constData()), 0);
             return d.File("alias.bin");
         },
         false},
        {"with a '..' on the way",
         [](const CTempDir& d) {
             MakeFolder(d.File("a"));
             PutFile(d.File("data.bin"), 0);
             return d.File("a/../data.bin");
         },
         false},
    };
    // On a disk each write waits for two syncs: a hundred writes say as much there.
    const unsigned kWrites = std::strcmp(GetParam(), "/dev/shm") == 0 ? 1000 : 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir(GetParam());
        const QByteArray path = c.make(dir);
        std::unique_ptr<CTolvaneDoc> doc = Open(dir, path);
        ASSERT_TRUE(doc->HasFile());
        const auto warm = [&] { ASSERT_TRUE(doc->WriteByte(0, 0)); };
        const unsigned long long made = MeasuresDuring(warm, [&] {
            for (unsigned i = 0; i < kWrites; ++i)
                ASSERT_TRUE(doc->WriteByte(FileOffset(i % kLength), static_cast<unsigned char>(i)));
        });
        EXPECT_EQ(made, c.watched ? 0 : kWrites);
    }
}

// An overlay's files change in its layers too, where no event on the overlay's own inodes is
// raised: a file there is measured at every write.
TEST_P(NameCheckTest, OnAFileSystemWhoseChangesMayNotAllBeToldEveryWriteIsMeasured)
{
    CTempDir dir(GetParam());
    for (const char* folder : {"lower", "upper", "work", "merged"})
        MakeFolder(dir.File(folder));
    PutFile(dir.File("lower/data.bin"), 0);
    const QByteArray options = "lowerdir=" + dir.File("lower") + ",upperdir=" + dir.File("upper") +
                               ",workdir=" + dir.File("work");
    const QByteArray merged = dir.File("merged");
    if (::mount("tolvane-test", merged.constData(), "overlay", 0, options.constData()) != 0)
        GTEST_SKIP() << "cannot mount an overlay here (" << std::strerror(errno) << "); CI runs as root and can";
    {
        std::unique_ptr<CTolvaneDoc> doc = Open(dir, merged + "/data.bin");
        ASSERT_TRUE(doc->HasFile());
        const unsigned long long before = AfxPathChecksMade();
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(doc->WriteByte(FileOffset(i), static_cast<unsigned char>(i)));
        EXPECT_EQ(AfxPathChecksMade() - before, 100u);
    }
    ::umount2(merged.constData(), MNT_DETACH);
}

TEST_P(NameCheckTest, AfterAChangeThePathIsMeasuredOnceAndIsQuietAgain)
{
    struct Case {
        const char* what;
        std::function<void(const CTempDir&)> change;  // leaves the name as it was
    };
    const Case cases[] = {
        {"the file's mode changed", [](const CTempDir& d) { ASSERT_EQ(::chmod(d.File("a/data.bin").constData(), 0600), 0); }},
        {"its folder moved and moved back",
         [](const CTempDir& d) {
             Rename(d.File("a"), d.File("moved"));
             Rename(d.File("moved"), d.File("a"));
         }},
        {"another name given to it", [](const CTempDir& d) { Link(d.File("a/data.bin"), d.File("other.bin")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir(GetParam());
        MakeFolder(dir.File("a"));
        PutFile(dir.File("a/data.bin"), 0);
        std::unique_ptr<CTolvaneDoc> doc = Open(dir, dir.File("a/data.bin"));
        ASSERT_TRUE(doc->HasFile());
        ASSERT_TRUE(doc->WriteByte(0, 1));
        c.change(dir);
        const unsigned long long before = AfxPathChecksMade();
        ASSERT_TRUE(doc->WriteByte(1, 2));
        EXPECT_EQ(AfxPathChecksMade() - before, 1u) << "the change was not seen";
        const auto warm = [&] { ASSERT_TRUE(doc->WriteByte(2, 0)); };
        const unsigned long long made = MeasuresDuring(warm, [&] {
            for (int i = 0; i < 100; ++i)
                ASSERT_TRUE(doc->WriteByte(2, static_cast<unsigned char>(i)));
        });
        EXPECT_EQ(made, 0u) << "not quiet again after the change";
    }
}

INSTANTIATE_TEST_SUITE_P(, NameCheckTest, ::testing::Values("/tmp", "/dev/shm"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Tmp" : "DevShm"); });
