// A search on its own thread: its outcome once it has ended, its word to the owner exactly once,
// and its end when the owner goes first.

#include "search/SearchJob.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <thread>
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

// An endless search: /dev/zero reads as zeros at any offset, so a search for a byte that is
// not zero through 2^63 - 1 of them never ends on its own.
class EndlessSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
        if (zero < 0)
            GTEST_SKIP() << "no /dev/zero here";
    }
    void TearDown() override
    {
        if (zero >= 0)
            ::close(zero);
    }
    bool Start(SearchJob& job) const { return job.Start(zero, {Plain("x"), SearchDirection::Forward, 0, INT64_MAX}); }
    // Waits until the job has read something, so that it is surely running.
    static bool Running(const SearchJob& job)
    {
        for (int i = 0; i < 2000 && job.Progress() == 0 && !job.IsFinished(); ++i)
            std::this_thread::sleep_for(5ms);
        return job.Progress() > 0 && !job.IsFinished();
    }

    int zero = -1;
};

TEST_F(EndlessSearchTest, AJobDestroyedWhileRunningStopsAndIsWaitedFor)
{
    std::atomic<int> calls{0};
    auto job = std::make_unique<SearchJob>([&] { ++calls; });
    ASSERT_TRUE(Start(*job));
    ASSERT_TRUE(Running(*job));
    SearchJob* const running = job.get();
    std::promise<void> destroyed;
    std::future<void> gone = destroyed.get_future();
    std::thread owner([&] {
        job.reset();
        destroyed.set_value();
    });
    const bool stopped = gone.wait_for(10s) == std::future_status::ready;
    EXPECT_TRUE(stopped) << "the destructor waited for a search that was never told to stop";
    if (!stopped)
        running->Cancel();  // lets the waiting destructor return, so that the run goes on
    owner.join();
    // The destructor returned only once the thread had ended, having said so.
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(EndlessSearchTest, CancelEndsItAsCancelled)
{
    SearchJob job;
    ASSERT_TRUE(Start(job));
    ASSERT_TRUE(Running(job));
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
