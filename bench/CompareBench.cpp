// The comparison's figures, as rows of the benchmark table: the next difference across two
// cached files that differ only in their last byte, against the plainest loop that reads both
// files' 1 MiB blocks and does nothing with them, run alternately, median of each, with cmp(1)'s
// time over the same files beside it; two 1 TiB sparse files with the same data extents and one
// differing byte near the end; and the peak memory the scans add.
//
// compare_bench --dir DIR [--runs N] [--mib M]
// prints the rows; exit status 0 when every target is met, 2 when one is missed.

#include "compare/DifferenceScan.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using bench::Fmt;
using bench::Median;
using bench::PeakRssKiB;
using bench::PrintRows;
using bench::Row;
using bench::Timed;

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBlock = std::size_t(1) << 20;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "compare_bench: %s\n", what.c_str());
    std::exit(1);
}

// The least any comparison must do: both files read a block at a time, nothing compared.
void ReadBoth(int a, int b, std::int64_t length)
{
    std::vector<unsigned char> x(kBlock), y(kBlock);
    for (std::int64_t at = 0; at < length; at += std::int64_t(kBlock)) {
        if (::pread(a, x.data(), kBlock, off_t(at)) < 0 || ::pread(b, y.data(), kBlock, off_t(at)) < 0)
            Fail("pread failed");
    }
}

// cmp(1) over the same files, its output thrown away; exit status 1 (they differ) expected.
void RunCmp(const std::string& a, const std::string& b)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"cmp", a.c_str(), b.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cmp", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
        Fail("cannot run cmp");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 1)
        Fail("cmp did not find the files different");
}

int Create(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot create " + path);
    return fd;
}

CompareResult Next(int a, int b, std::int64_t length, std::int64_t from = 0)
{
    CompareRequest r;
    r.first = {a, length, true};
    r.second = {b, length, true};
    r.from = from;
    return FindDifference(r);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir;
    int runs = 5;
    std::int64_t mib = 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--dir")
            dir = argv[i + 1];
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--mib")
            mib = std::max<std::int64_t>(1, std::atoll(argv[i + 1]));
        else
            Fail("unknown option " + key);
    }
    if (dir.empty())
        Fail("usage: compare_bench --dir DIR [--runs N] [--mib M]");

    // Two files of the same random bytes but the last, written a MiB at a time (this process
    // never holds them), then read once so that every run finds them in the page cache.
    const std::int64_t length = mib << 20;
    const std::string pathA = dir + "/compare-a.bin", pathB = dir + "/compare-b.bin";
    const int a = Create(pathA), b = Create(pathB);
    {
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> chunk(kBlock / 8);
        for (std::int64_t i = 0; i < mib; ++i) {
            for (auto& w : chunk)
                w = random();
            if (::pwrite(a, chunk.data(), kBlock, off_t(i) << 20) != off_t(kBlock) ||
                ::pwrite(b, chunk.data(), kBlock, off_t(i) << 20) != off_t(kBlock))
                Fail("cannot write the dense files");
        }
        unsigned char last = 0;
        if (::pread(a, &last, 1, off_t(length - 1)) != 1)
            Fail("cannot read back");
        last ^= 0x01;
        if (::pwrite(b, &last, 1, off_t(length - 1)) != 1)
            Fail("cannot write the difference");
    }
    ReadBoth(a, b, length);

    // The scans' memory, in a process of its own that does nothing else: the peak before and
    // after the dense pair is scanned.
    long rssGrowthKiB = -1;
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            Fail("pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            const long before = PeakRssKiB();
            const CompareResult r = Next(a, b, length);
            long growth = r.outcome == CompareResult::Found ? PeakRssKiB() - before : -1;
            (void)!::write(pipeFds[1], &growth, sizeof growth);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        if (::read(pipeFds[0], &rssGrowthKiB, sizeof rssGrowthKiB) != sizeof rssGrowthKiB || rssGrowthKiB < 0)
            Fail("the memory probe failed");
        ::close(pipeFds[0]);
        ::waitpid(child, nullptr, 0);
    }

    std::vector<double> plain, scan, cmp;
    for (int r = 0; r < runs; ++r) {
        plain.push_back(Timed([&] { ReadBoth(a, b, length); }));
        scan.push_back(Timed([&] {
            const CompareResult found = Next(a, b, length);
            if (found.outcome != CompareResult::Found || found.offset != length - 1)
                Fail("the scan did not find the last byte");
        }));
        cmp.push_back(Timed([&] { RunCmp(pathA, pathB); }));
    }
    ::close(a);
    ::close(b);
    ::unlink(pathA.c_str());
    ::unlink(pathB.c_str());

    // 1 TiB each, the same few extents of data (the start, the middle, near the end) and one
    // byte apart in the last.
    const std::int64_t tib = std::int64_t(1) << 40;
    const std::int64_t target = tib - 3 * 4096 + 123;
    const std::string sparseA = dir + "/compare-sparse-a.bin", sparseB = dir + "/compare-sparse-b.bin";
    const int sa = Create(sparseA), sb = Create(sparseB);
    {
        std::vector<unsigned char> extent(64 << 10);
        std::mt19937 random(7);
        for (auto& c : extent)
            c = static_cast<unsigned char>(random());
        for (int fd : {sa, sb}) {
            if (::ftruncate(fd, off_t(tib)) != 0)
                Fail("cannot make a sparse file of 1 TiB (is there a file system that takes one?)");
            for (std::int64_t at : {std::int64_t(0), tib / 2, tib - std::int64_t(extent.size())}) {
                if (::pwrite(fd, extent.data(), extent.size(), off_t(at)) != off_t(extent.size()))
                    Fail("cannot write the sparse files' extents");
            }
        }
        const unsigned char other = static_cast<unsigned char>(~extent[size_t(target - (tib - std::int64_t(extent.size())))]);
        if (::pwrite(sb, &other, 1, off_t(target)) != 1)
            Fail("cannot write the sparse difference");
    }
    std::vector<double> sparseMs;
    for (int r = 0; r < runs; ++r) {
        sparseMs.push_back(Timed([&] {
            const CompareResult found = Next(sa, sb, tib);
            if (found.outcome != CompareResult::Found || found.offset != target)
                Fail("the sparse files' difference was not found where it is");
        }));
    }
    ::close(sa);
    ::close(sb);
    ::unlink(sparseA.c_str());
    ::unlink(sparseB.c_str());

    const double p = Median(plain), s = Median(scan), c = Median(cmp), sp = Median(sparseMs);
    const double ratio = s / p;
    const double rssGrowthMiB = double(rssGrowthKiB) / 1024.0;
    const double mibD = double(mib);
    const std::string size = std::to_string(mib) + " MiB x 2 cached";
    std::vector<Row> rows = {
        {"next difference, " + size + ", last byte",
         Fmt("%.1f ms, %.0f MiB/s", s, 2 * mibD / (s / 1000.0)) + Fmt(" (both read alone %.1f ms; cmp %.1f ms", p, c) +
             Fmt(", %.2f x cmp)", s / c),
         "<= 1.2 x both read alone", Fmt("%.2f", ratio), ratio <= 1.2 ? "yes" : "NO"},
        {"cmp, " + size + ", last byte", Fmt("%.1f ms", c), "(figure only)", "-", "-"},
        {"next difference, 1 TiB x 2 sparse, same extents", Fmt("%.2f ms", sp), "<= 100 ms", "-",
         sp <= 100.0 ? "yes" : "NO"},
        {"compare peak RSS growth, " + size, Fmt("%+.2f MiB", rssGrowthMiB), "<= +8 MiB", Fmt("%+.2f MiB", rssGrowthMiB),
         rssGrowthMiB <= 8.0 ? "yes" : "NO"},
    };
    PrintRows(rows);
    const bool all = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.met != "NO"; });
    return all ? 0 : 2;
}
