// The search's figures, as rows of the benchmark table: the block matcher against the plainest
// C loop that does the same work (1 MiB preads and memmem over the same cached file), both run
// alternately so that both see the same load, the median of each; one text searched for exactly
// and case-blind, side by side; the peak memory a search adds; and a 1 TiB sparse file whose one
// target lies near its end.
//
// search_bench --dir DIR [--runs N] [--mib M]
// prints the rows; exit status 0 when every target is met, 2 when one is missed.

#include "search/FileSearch.h"
#include "search/SearchPattern.h"
#include "text/CodePages.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "search_bench: %s\n", what.c_str());
    std::exit(1);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// VmHWM of this process in KiB.
long PeakRssKiB()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(f);
    return kib;
}

// The baseline: what a programmer would write first. Reads of 1 MiB, each overlapping the last by
// the pattern's length less one so that no match across two reads is missed, and memmem.
std::int64_t PlainLoop(int fd, const std::vector<unsigned char>& pattern)
{
    constexpr size_t kBlock = size_t(1) << 20;
    const size_t m = pattern.size();
    std::vector<unsigned char> buf(kBlock + m - 1);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n < 0)
            Fail("pread failed");
        if (size_t(n) < m)
            return -1;
        if (const void* p = ::memmem(buf.data(), size_t(n), pattern.data(), m))
            return at + (static_cast<const unsigned char*>(p) - buf.data());
        if (size_t(n) < buf.size())
            return -1;
        at += off_t(kBlock);
    }
}

struct Row {
    std::string figure, value, target, ratio, met;
};

void Print(const std::vector<Row>& rows)
{
    std::printf("| figure | value | target | ratio | met? |\n|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.value.c_str(), r.target.c_str(),
                    r.ratio.c_str(), r.met.c_str());
}

std::string Fmt(const char* format, double a, double b = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir;
    int runs = 5;
    std::int64_t mib = 256;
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
        Fail("usage: search_bench --dir DIR [--runs N] [--mib M]");

    // A file of random bytes written a MiB at a time (this process never holds it), read once so
    // that every run finds it in the page cache.
    const std::string dense = dir + "/search-dense.bin";
    const int fd = ::open(dense.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot create " + dense);
    {
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> chunk((1 << 20) / 8);
        for (std::int64_t i = 0; i < mib; ++i) {
            for (auto& w : chunk)
                w = random();
            if (::pwrite(fd, chunk.data(), 1 << 20, off_t(i) << 20) != (1 << 20))
                Fail("cannot write " + dense);
        }
    }
    const std::int64_t length = mib << 20;
    const std::vector<unsigned char> absent = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};
    if (PlainLoop(fd, absent) >= 0)
        Fail("the test pattern happens to be in the random file");

    std::array<unsigned char, 256> table{};
    BuildCharTable(table.data(), 1);
    const SearchPattern exact = MakeSearchPattern(absent, false, table.data());
    const std::string word = "Zebra-Quagga";
    const std::vector<unsigned char> wordBytes(word.begin(), word.end());
    const SearchPattern blind = MakeSearchPattern(wordBytes, true, table.data());
    const SearchPattern exactText = MakeSearchPattern(wordBytes, false, table.data());

    const long rssBefore = PeakRssKiB();
    std::vector<double> plain, forward, backward, text, caseBlind;
    auto timed = [](auto&& f) {
        const auto t0 = Clock::now();
        f();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    for (int r = 0; r < runs; ++r) {
        plain.push_back(timed([&] { (void)PlainLoop(fd, absent); }));
        forward.push_back(timed([&] {
            if (SearchFile(fd, {exact, SearchDirection::Forward, 0, length}).outcome != SearchResult::NotFound)
                Fail("forward search did not run to the end");
        }));
        backward.push_back(timed([&] { (void)SearchFile(fd, {exact, SearchDirection::Backward, length, length}); }));
        text.push_back(timed([&] {
            if (SearchFile(fd, {exactText, SearchDirection::Forward, 0, length}).outcome != SearchResult::NotFound)
                Fail("the text search did not run to the end");
        }));
        caseBlind.push_back(timed([&] {
            if (SearchFile(fd, {blind, SearchDirection::Forward, 0, length}).outcome != SearchResult::NotFound)
                Fail("the case-blind search did not run to the end");
        }));
    }
    const long rssAfter = PeakRssKiB();
    ::close(fd);
    ::unlink(dense.c_str());

    // 1 TiB, all hole but a page of data near the end with the target in it.
    const std::string sparse = dir + "/search-sparse.bin";
    const int sfd = ::open(sparse.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (sfd < 0)
        Fail("cannot create " + sparse);
    const std::int64_t tib = std::int64_t(1) << 40;
    const std::int64_t target = tib - 3 * 4096 + 123;
    if (::ftruncate(sfd, off_t(tib)) != 0 || ::pwrite(sfd, "MZ\x90", 3, off_t(target)) != 3)
        Fail("cannot make the sparse file (is there a file system that takes 1 TiB?)");
    const std::vector<unsigned char> mz = {0x4D, 0x5A, 0x90};
    const SearchPattern sparsePattern = MakeSearchPattern(mz, false, table.data());
    std::vector<double> sparseMs;
    for (int r = 0; r < runs; ++r) {
        sparseMs.push_back(timed([&] {
            const SearchResult hit = SearchFile(sfd, {sparsePattern, SearchDirection::Forward, 0, tib});
            if (hit.outcome != SearchResult::Found || hit.offset != target)
                Fail("the sparse file's target was not found where it is");
        }));
    }
    ::close(sfd);
    ::unlink(sparse.c_str());

    const double mibD = double(mib);
    auto speed = [&](double ms) { return mibD / (ms / 1000.0); };
    const double p = Median(plain), f = Median(forward), b = Median(backward), t = Median(text);
    const double c = Median(caseBlind);
    const double blindRatio = c / t;
    const double s = Median(sparseMs);
    const double ratio = f / p;
    const double rssGrowthMiB = double(rssAfter - rssBefore) / 1024.0;
    const std::string size = std::to_string(mib) + " MiB cached";
    std::vector<Row> rows = {
        {"search " + size + ", forward", Fmt("%.1f ms, %.0f MiB/s", f, speed(f)) + Fmt(" (pread+memmem %.1f ms)", p),
         "<= 1.2 x pread+memmem", Fmt("%.2f", ratio), ratio <= 1.2 ? "yes" : "NO"},
        {"search " + size + ", backward", Fmt("%.1f ms, %.0f MiB/s", b, speed(b)), "(figure only)", "-", "-"},
        {"search " + size + ", text, exact", Fmt("%.1f ms, %.0f MiB/s", t, speed(t)), "(figure only)", "-", "-"},
        {"search " + size + ", text, case-blind", Fmt("%.1f ms, %.0f MiB/s", c, speed(c)), "<= 2 x text, exact",
         Fmt("%.2f", blindRatio), blindRatio <= 2.0 ? "yes" : "NO"},
        {"search peak RSS growth, " + size, Fmt("%+.2f MiB", rssGrowthMiB), "<= +4 MiB", Fmt("%+.2f MiB", rssGrowthMiB),
         rssGrowthMiB <= 4.0 ? "yes" : "NO"},
        {"search 1 TiB sparse, target near the end", Fmt("%.2f ms", s), "<= 250 ms", "-", s <= 250.0 ? "yes" : "NO"},
    };
    Print(rows);
    const bool all = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.met != "NO"; });
    return all ? 0 : 2;
}
