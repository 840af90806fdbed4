// What a path names, measured against an open descriptor: the test the editor makes before it
// writes a byte and before it calls a path "already open".

#include "TempDir.h"

#include "platform/FileWatcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using State = CFileWatcher::PathState;

// Returns void because gtest's ASSERT macros need it. A failed one leaves only this helper, and
// the caller runs on with the failure recorded.
void MakeFile(const QByteArray& path, const char* bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes)));
    ::close(fd);
}

}  // namespace

// Each case opens dir/sub/f, changes the tree by system calls, then asks CheckPath and Names about
// the old descriptor and the old path. The expected states follow two facts: what the path leads
// to now, and whether the opened file still has a name somewhere.
TEST(FileWatcherTest, CheckPathTellsTheOpenFileFromWhatTheNameHoldsNow)
{
    struct Case {
        const char* what;
        std::function<void(const CTempDir&)> change;  // done to dir/sub/f after it was opened
        State expected;
    };
    const Case cases[] = {
        {"untouched", [](const CTempDir&) {}, State::Same},
        {"written and truncated in place",
         [](const CTempDir& d) { ASSERT_EQ(::truncate(d.File("sub/f").constData(), 1), 0); }, State::Same},
        {"given a second name", [](const CTempDir& d) {
             ASSERT_EQ(::link(d.File("sub/f").constData(), d.File("g").constData()), 0);
         }, State::Same},
        {"deleted", [](const CTempDir& d) { ASSERT_EQ(::unlink(d.File("sub/f").constData()), 0); }, State::Deleted},
        {"this name removed, another kept", [](const CTempDir& d) {
             // The link count goes from 1 to 2 and back to 1. The file lives on as g, so a path
             // that leads nowhere counts as Moved here, not Deleted.
             ASSERT_EQ(::link(d.File("sub/f").constData(), d.File("g").constData()), 0);
             ASSERT_EQ(::unlink(d.File("sub/f").constData()), 0);
         }, State::Moved},
        {"moved away", [](const CTempDir& d) {
             ASSERT_EQ(::rename(d.File("sub/f").constData(), d.File("g").constData()), 0);
         }, State::Moved},
        {"moved away, then deleted there", [](const CTempDir& d) {
             ASSERT_EQ(::rename(d.File("sub/f").constData(), d.File("g").constData()), 0);
             ASSERT_EQ(::unlink(d.File("g").constData()), 0);
         }, State::Deleted},
        {"its folder moved away", [](const CTempDir& d) {
             ASSERT_EQ(::rename(d.File("sub").constData(), d.File("other").constData()), 0);
         }, State::Moved},
        {"its folder moved away, then deleted with the file", [](const CTempDir& d) {
             // The file must go before its folder, since rmdir takes only an empty one.
             ASSERT_EQ(::rename(d.File("sub").constData(), d.File("other").constData()), 0);
             ASSERT_EQ(::unlink(d.File("other/f").constData()), 0);
             ASSERT_EQ(::rmdir(d.File("other").constData()), 0);
         }, State::Deleted},
        {"replaced by a rename", [](const CTempDir& d) {
             // The rename takes the opened file's last name, as a deletion would, but the path
             // leads to another file, so Replaced is expected over Deleted.
             MakeFile(d.File("new"), "new");
             ASSERT_EQ(::rename(d.File("new").constData(), d.File("sub/f").constData()), 0);
         }, State::Replaced},
        {"deleted and made anew", [](const CTempDir& d) {
             // Without the unlink, MakeFile would truncate the existing file, which keeps its
             // inode, and the state would be Same.
             ASSERT_EQ(::unlink(d.File("sub/f").constData()), 0);
             MakeFile(d.File("sub/f"), "new");
         }, State::Replaced},
        {"its folder now another folder", [](const CTempDir& d) {
             // The opened file survives as old/f, yet the new file at the path decides: Replaced,
             // not Moved.
             ASSERT_EQ(::rename(d.File("sub").constData(), d.File("old").constData()), 0);
             ASSERT_EQ(::mkdir(d.File("sub").constData(), 0755), 0);
             MakeFile(d.File("sub/f"), "new");
         }, State::Replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        ASSERT_EQ(::mkdir(dir.File("sub").constData(), 0755), 0);
        const QByteArray path = dir.File("sub/f");
        MakeFile(path, "bytes");
        // Opened before the change and held through both checks: an open descriptor keeps the
        // inode in use, so a file made anew cannot get its number.
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        c.change(dir);
        EXPECT_EQ(CFileWatcher::CheckPath(fd, path), c.expected);
        EXPECT_EQ(CFileWatcher::Names(fd, path), c.expected == State::Same);
        ::close(fd);
    }
}
