// What the benchmark programs share: the median of runs, a figure of /proc/self/status, a timed
// call, and the rows of the table they print (the same columns as bench_report's).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// The middle run (the upper one of an even count); 0 when there were none.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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
