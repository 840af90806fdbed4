// A search on its own thread: its outcome once it has ended, its word to the owner exactly once,
// and its end when the owner goes first.

#include "search/SearchJob.h"
#include "search/SearchJobSeam.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

SearchPattern Plain(const std::string& s)
{
    SearchPattern p;
    p.bytes.assign(s.begin(), s.end());
    return p;
}

class SearchJobTest : public ::testing::Test
{
protected:
    // A file of n bytes of 'x' with "target" at its end, open for reading.
    void Make(std::int64_t n)
    {
        const QByteArray path = dir.File("f");
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string body(size_t(n), 'x');
        ASSERT_EQ(::pwrite(fd, body.data(), body.size(), 0), ssize_t(body.size()));
        ASSERT_EQ(::pwrite(fd, "target", 6, off_t(n - 6)), 6);
        length = n;
    }
    void TearDown() override
    {
        SearchJobSeam::SetBlockSize(0);
        if (fd >= 0)
            ::close(fd);
    }

    CTempDir dir;
    int fd = -1;
    std::int64_t length = 0;
};

TEST_F(SearchJobTest, ReportsItsOutcomeOnceThroughItsOwnDescriptor)
{
    Make(3 << 20);
    std::atomic<int> calls{0};
    {
        SearchJob job([&] { ++calls; });
        ASSERT_TRUE(job.Start(fd, {Plain("target"), SearchDirection::Forward, 0, length}));
        // The caller's descriptor may go at once: the job reads through its own.
        ::close(fd);
        fd = -1;
        ASSERT_TRUE(job.WaitFor(10s));
        EXPECT_TRUE(job.IsFinished());
        EXPECT_EQ(job.Result().outcome, SearchResult::Found);
        EXPECT_EQ(job.Result().offset, length - 6);
    }
    // Said once, by the time the job is gone (the word may follow the end by a moment).
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(SearchJobTest, AJobDestroyedWhileRunningStopsAndIsWaitedFor)
{
    Make(4 << 20);
    std::atomic<int> calls{0};
    {
        SearchJobSeam::SetBlockSize(1);  // millions of reads: far longer than this test waits
        SearchJob job([&] { ++calls; });
        ASSERT_TRUE(job.Start(fd, {Plain("target"), SearchDirection::Forward, 0, length}));
        EXPECT_FALSE(job.WaitFor(20ms));
        EXPECT_LT(job.Progress(), 1.0);
    }
    // The destructor returned only once the thread had ended, having said so.
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(SearchJobTest, CancelEndsItAsCancelled)
{
    Make(4 << 20);
    SearchJobSeam::SetBlockSize(1);
    SearchJob job;
    ASSERT_TRUE(job.Start(fd, {Plain("target"), SearchDirection::Forward, 0, length}));
    job.Cancel();
    ASSERT_TRUE(job.WaitFor(10s));
    EXPECT_EQ(job.Result().outcome, SearchResult::Cancelled);
}

TEST_F(SearchJobTest, ABadDescriptorIsRefusedWithItsError)
{
    SearchJob job;
    errno = 0;
    EXPECT_FALSE(job.Start(-1, {Plain("x"), SearchDirection::Forward, 0, 10}));
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(job.WaitFor(1ms));
}

}  // namespace
