#include "checksum/RangeChecksums.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// What the file looked like at the start: a change of any of these by the end means that some
// block may have been read before the change and another after it.
struct FileStamp {
    bool regular = false;
    std::int64_t size = 0;
    timespec mtime{};
    timespec ctime{};

    bool operator==(const FileStamp& o) const
    {
        return regular == o.regular && size == o.size && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

bool Stamp(int fd, FileStamp& out)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    out.regular = S_ISREG(st.st_mode);
    out.size = st.st_size;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    return true;
}

class Pass
{
public:
    Pass(int fd, const ChecksumRequest& request, const ChecksumControl& control)
        : m_fd(fd), m_req(request), m_ctl(control), m_blockSize(std::clamp<std::size_t>(control.blockSize, 1, std::size_t(1) << 28)),
          m_ring(std::size_t(std::max(control.blocksInFlight, 1))), m_readers(std::clamp(control.readers, 1, 8))
    {
    }

    ChecksumResult Run()
    {
        ChecksumResult result;
        if (m_req.algorithms.empty())
            return result;
        try {
            for (ChecksumId id : m_req.algorithms)
                m_consumers.push_back(std::make_unique<Consumer>(MakeChecksum(id, m_req.custom)));
        } catch (const std::exception& e) {
            result.outcome = ChecksumResult::Unavailable;
            result.detail = e.what();
            return result;
        }
        FileStamp before;
        if (m_req.mayHaveHoles) {
            if (!Stamp(m_fd, before))
                return ReadFailure(errno);
            if (before.regular && before.size - m_req.length < m_req.start) {
                result.outcome = ChecksumResult::Changed;
                return result;
            }
        }
        for (auto& c : m_consumers)
            c->thread = std::thread([this, raw = c.get()] { Consume(*raw); });
        m_next = m_req.start;
        m_end = m_req.start + m_req.length;
        m_dataEnd = m_req.mayHaveHoles ? m_next : m_end;  // [m_next, m_dataEnd) is known to hold data
        std::vector<std::thread> helpers;
        for (int i = 1; i < m_readers; ++i)
            helpers.emplace_back([this] { Read(false); });
        Read(true);
        for (std::thread& t : helpers)
            t.join();
        {
            std::lock_guard lock(m_mutex);
            m_readerDone = true;
        }
        m_produced.notify_all();
        WaitForConsumers();
        for (auto& c : m_consumers)
            c->thread.join();

        if (m_outcome != ChecksumResult::Done) {
            result.outcome = m_outcome;
            result.osError = m_osError;
            return result;
        }
        if (Cancelled()) {
            result.outcome = ChecksumResult::Cancelled;
            return result;
        }
        FileStamp after;
        if (ChangedMeanwhile() || (m_req.mayHaveHoles && (!Stamp(m_fd, after) || !(after == before)))) {
            result.outcome = ChecksumResult::Changed;
            return result;
        }
        for (std::size_t i = 0; i < m_consumers.size(); ++i) {
            const ChecksumId id = m_req.algorithms[i];
            result.values.push_back({id, ChecksumName(id, m_req.custom), m_consumers[i]->sum->Final()});
        }
        return result;
    }

private:
    struct Block {
        std::vector<unsigned char> bytes;
        std::size_t size = 0;
        std::uint64_t zeros = 0;  // a hole's run instead of bytes
        std::uint64_t filled = 0; // one more than the block it holds, once read; under the mutex
    };
    struct Consumer {
        explicit Consumer(std::unique_ptr<Checksum> s) : sum(std::move(s)) {}
        std::unique_ptr<Checksum> sum;
        std::uint64_t next = 0;  // the next block to take; under the pass's mutex
        bool finished = false;   // likewise
        std::atomic<std::int64_t> done{0};
        std::thread thread;
    };

    bool Cancelled() const { return m_ctl.cancel && m_ctl.cancel->load(std::memory_order_relaxed); }
    bool ChangedMeanwhile() const { return m_ctl.changed && m_ctl.changed->load(std::memory_order_acquire); }
    bool Stopping() const { return m_stop.load(std::memory_order_relaxed) || Cancelled(); }

    ChecksumResult ReadFailure(int error)
    {
        ChecksumResult r;
        r.outcome = ChecksumResult::ReadError;
        r.osError = error;
        return r;
    }

    // Ends the pass early for every thread, with the first reason given.
    void Stop(ChecksumResult::Outcome why, int osError = 0)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_outcome == ChecksumResult::Done) {
                m_outcome = why;
                m_osError = osError;
            }
        }
        m_stop.store(true, std::memory_order_relaxed);
        m_produced.notify_all();
        m_consumed.notify_all();
    }

    void Consume(Consumer& c)
    {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_produced.wait(lock, [&] { return c.next < m_count || m_readerDone || Stopping(); });
                if (Stopping() || c.next == m_count) {
                    c.finished = true;
                    break;
                }
            }
            const Block& b = m_ring[c.next % m_ring.size()];
            if (b.zeros == 0) {
                c.sum->Update(b.bytes.data(), b.size);
                c.done.fetch_add(std::int64_t(b.size), std::memory_order_relaxed);
            } else if (c.sum->CombinesZeros()) {
                c.sum->UpdateZeros(b.zeros);
                c.done.fetch_add(std::int64_t(b.zeros), std::memory_order_relaxed);
            } else {
                // A hash takes a hole's zeros like any bytes, which for a large hole is long:
                // a block at a time, so that the pass can be stopped and shows how far it is.
                for (std::uint64_t left = b.zeros; left > 0 && !Stopping();) {
                    const std::size_t n = std::size_t(std::min<std::uint64_t>(left, kZeroBlockSize));
                    c.sum->Update(ZeroBlock(), n);
                    left -= n;
                    c.done.fetch_add(std::int64_t(n), std::memory_order_relaxed);
                }
            }
            {
                std::lock_guard lock(m_mutex);
                ++c.next;
            }
            m_consumed.notify_all();
        }
        m_consumed.notify_all();
    }

    std::int64_t Done() const
    {
        std::int64_t least = m_req.length;
        for (const auto& c : m_consumers)
            least = std::min(least, c->done.load(std::memory_order_relaxed));
        return least;
    }

    void Report()
    {
        if (m_ctl.progress)
            m_ctl.progress(m_consumers.empty() ? 0 : Done(), m_req.length);
    }

    // The slowest consumer's next block, under the mutex.
    std::uint64_t Slowest() const
    {
        std::uint64_t least = m_count;
        for (const auto& c : m_consumers)
            least = std::min(least, c->next);
        return least;
    }

    // Several readers share the work, since one thread's copies out of the page cache are
    // slower than the fastest algorithms take bytes: each takes the next block (a hole's run, or
    // data up to a block's size) in order, reads it into its slot while the others read theirs,
    // and the blocks are handed to the consumers in order as they come complete.
    void Read(bool reports)
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            if (!WaitForSlot(lock, reports))
                return;
            if (m_next >= m_end)
                return;
            if (Cancelled()) {
                lock.unlock();
                Stop(ChecksumResult::Cancelled);
                return;
            }
            if (ChangedMeanwhile()) {
                lock.unlock();
                Stop(ChecksumResult::Changed);
                return;
            }
            const std::int64_t pos = m_next;
            std::int64_t zeros = 0;
            if (pos >= m_dataEnd) {
                const off_t d = ::lseek(m_fd, off_t(pos), SEEK_DATA);
                if (d < 0 && errno == ENXIO) {
                    zeros = m_end - pos;  // hole to the file's end; a shorter file shows at the end
                } else if (d < 0) {
                    m_dataEnd = m_end;  // the file system cannot tell: read everything
                } else if (d > pos) {
                    zeros = std::min<std::int64_t>(d, m_end) - pos;
                } else {
                    const off_t h = ::lseek(m_fd, off_t(pos), SEEK_HOLE);
                    m_dataEnd = h > pos ? std::min<std::int64_t>(h, m_end) : m_end;
                }
            }
            const std::uint64_t seq = m_assigned++;
            Block& b = m_ring[seq % m_ring.size()];
            std::size_t want = 0;
            if (zeros > 0) {
                m_next += zeros;
            } else {
                want = std::size_t(std::min<std::int64_t>(std::int64_t(m_blockSize), m_dataEnd - pos));
                m_next += std::int64_t(want);
            }
            lock.unlock();

            b.zeros = std::uint64_t(zeros);
            b.size = 0;
            if (zeros == 0) {
                if (b.bytes.size() < m_blockSize)
                    b.bytes.resize(m_blockSize);
                while (b.size < want) {
                    const ssize_t n = ::pread(m_fd, b.bytes.data() + b.size, want - b.size, off_t(pos + std::int64_t(b.size)));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0) {
                        Stop(ChecksumResult::ReadError, errno);
                        return;
                    }
                    if (n == 0) {
                        // The file is shorter now than the range: part of it is gone.
                        Stop(ChecksumResult::Changed);
                        return;
                    }
                    b.size += std::size_t(n);
                }
            }
            lock.lock();
            b.filled = seq + 1;
            bool published = false;
            while (m_count < m_assigned && m_ring[m_count % m_ring.size()].filled == m_count + 1) {
                ++m_count;
                published = true;
            }
            lock.unlock();
            if (published)
                m_produced.notify_all();
            if (reports)
                Report();
        }
    }

    // Waits until the next block's slot has been taken by every consumer; false when the pass
    // is stopping.
    bool WaitForSlot(std::unique_lock<std::mutex>& lock, bool reports)
    {
        while (!Stopping() && m_next < m_end && m_assigned - Slowest() >= m_ring.size()) {
            if (m_consumed.wait_for(lock, 50ms) == std::cv_status::timeout && reports) {
                lock.unlock();
                Report();
                lock.lock();
            }
        }
        return !Stopping();
    }

    void WaitForConsumers()
    {
        std::unique_lock lock(m_mutex);
        const auto allFinished = [this] {
            return std::all_of(m_consumers.begin(), m_consumers.end(), [](const auto& c) { return c->finished; });
        };
        while (!allFinished()) {
            if (m_consumed.wait_for(lock, 50ms) == std::cv_status::timeout) {
                lock.unlock();
                if (ChangedMeanwhile())
                    Stop(ChecksumResult::Changed);
                Report();
                lock.lock();
            }
        }
        lock.unlock();
        Report();
    }

    int m_fd;
    const ChecksumRequest& m_req;
    const ChecksumControl& m_ctl;
    std::size_t m_blockSize;
    std::vector<Block> m_ring;
    int m_readers;
    std::vector<std::unique_ptr<Consumer>> m_consumers;

    std::mutex m_mutex;
    std::condition_variable m_produced;  // a block was published, or the reader ended
    std::condition_variable m_consumed;  // a consumer took a block, or finished
    std::uint64_t m_count = 0;           // blocks published
    std::uint64_t m_assigned = 0;        // blocks given to a reader
    std::int64_t m_next = 0, m_end = 0, m_dataEnd = 0;  // the next block's start, the range's end
    bool m_readerDone = false;
    std::atomic<bool> m_stop{false};
    ChecksumResult::Outcome m_outcome = ChecksumResult::Done;
    int m_osError = 0;
};

}  // namespace

ChecksumResult ComputeChecksums(int fd, const ChecksumRequest& request, const ChecksumControl& control)
{
    if (request.start < 0 || request.length < 0 || request.start > kMaxFileLength - request.length)
        throw std::invalid_argument("a checksum range outside the file offsets");
    return Pass(fd, request, control).Run();
}
