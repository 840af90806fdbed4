// What the benchmark programs share: the median of runs, a figure of /proc/self/status, a timed
// call, and the rows of the table they print (the same columns as bench_report's).
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

// The middle run (the upper one of an even count); 0 when there were none.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// As Median, but NAN when there were none: a figure never measured does not pass for zero.
inline double MedianOrNan(std::vector<double> v)
{
    return v.empty() ? NAN : Median(std::move(v));
}

// A line of /proc/self/status in KiB ("VmHWM:", "VmRSS:"), -1 when it cannot be read.
inline long StatusKiB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0)
            kib = std::strtol(line + n, nullptr, 10);
    }
    std::fclose(f);
    return kib;
}

// VmHWM of this process in KiB.
inline long PeakRssKiB()
{
    return StatusKiB("VmHWM:");
}

// Milliseconds f takes.
template <class F>
double Timed(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// path made afresh and filled with mib MiB of random bytes from seed, written a MiB at a time so
// that this process never holds the file; the descriptor, open for reading and writing. fail takes
// what went wrong and does not return.
template <class Fail>
int CreateRandomFile(const std::string& path, std::int64_t mib, std::uint64_t seed, Fail&& fail)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot create " + path);
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> chunk((1 << 20) / 8);
    for (std::int64_t i = 0; i < mib; ++i) {
        for (auto& w : chunk)
            w = random();
        if (::pwrite(fd, chunk.data(), 1 << 20, off_t(i) << 20) != (1 << 20))
            fail("cannot write " + path);
    }
    return fd;
}

struct Row {
    std::string figure, value, target, ratio, met;
};

inline std::string Fmt(const char* format, double a, double b = 0, double c = 0, double d = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a, b, c, d);
    return buf;
}

inline void PrintHeader()
{
    std::printf("| figure | value | target | ratio | met? |\n|---|---|---|---|---|\n");
}

inline void PrintRow(const Row& r)
{
    std::printf("| %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.value.c_str(), r.target.c_str(),
                r.ratio.c_str(), r.met.c_str());
}

inline void PrintRows(const std::vector<Row>& rows)
{
    PrintHeader();
    for (const Row& r : rows)
        PrintRow(r);
}

// The program's exit status: 0 when every target is met, 2 when one is missed.
inline int ExitStatus(const std::vector<Row>& rows)
{
    const bool all = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.met != "NO"; });
    return all ? 0 : 2;
}

}  // namespace bench
