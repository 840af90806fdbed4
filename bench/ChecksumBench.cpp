// The checksums' figures, as rows of the benchmark table: each algorithm alone over a cached
// file of random bytes, against the fastest tool on the machine for it (openssl dgst, the
// coreutils sums, b2sum, xxhsum, and a one-line zlib program for CRC-32 and Adler-32), each
// tool's answer checked against ours; CRC-32, MD5, SHA-1 and SHA-256 in one pass against the
// slowest of them alone; CRC-32 of a 1 TiB sparse file with one block of data; and the peak
// memory of a pass, which must not grow with the file.
//
// checksum_bench --dir DIR --zlib-tool PATH [--runs N] [--mib M] [--block-kib K] [--in-flight N] [--readers N]
//                [--only KEY,KEY...]
// (--block-kib, --in-flight and --readers set the pass's own; --only keeps the rows of those algorithms.)
// prints the rows; exit status 0 when every target is met, 2 when one is missed.

#include "checksum/ChecksumCatalog.h"
#include "checksum/RangeChecksums.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::CreateRandomFile;
using bench::Fmt;
using bench::Median;
using bench::PeakRssKiB;
using bench::PrintHeader;
using bench::PrintRow;
using bench::Row;
using bench::Timed;

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "checksum_bench: %s\n", what.c_str());
    std::exit(1);
}

// The pass's block size and blocks in flight, when the command line sets them (0: the pass's own).
std::size_t g_block = 0;
int g_inFlight = 0;
int g_readers = 0;

ChecksumResult Pass(int fd, std::int64_t length, std::vector<ChecksumId> ids)
{
    ChecksumRequest r;
    r.algorithms = std::move(ids);
    r.length = length;
    ChecksumControl control;
    if (g_block)
        control.blockSize = g_block;
    if (g_inFlight)
        control.blocksInFlight = g_inFlight;
    if (g_readers)
        control.readers = g_readers;
    ChecksumResult result = ComputeChecksums(fd, r, control);
    if (result.outcome != ChecksumResult::Done)
        Fail("a pass did not end with its values");
    return result;
}

// Runs a tool with its output captured; false when it cannot be run here.
bool RunTool(const std::vector<std::string>& argv, std::string& out)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        Fail("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    out.clear();
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Tool {
    ChecksumId id;
    std::vector<std::string> argv;  // the file's path is added last
};

// The peak memory a pass adds, in KiB, measured in a fresh process of this program (one that
// never held the buffers of an earlier pass) running one pass over the first length bytes.
long PassPeakKiB(const std::string& path, std::int64_t length, const std::string& keys)
{
    std::string out;
    if (!RunTool({"/proc/self/exe", "--probe", path, std::to_string(length), keys}, out))
        Fail("the memory probe failed");
    return std::strtol(out.c_str(), nullptr, 10);
}

int Probe(const std::string& path, std::int64_t length, const std::string& keys)
{
    std::vector<ChecksumId> ids;
    for (const ChecksumInfo& info : ChecksumCatalog()) {
        if (("," + keys + ",").find("," + std::string(info.key) + ",") != std::string::npos)
            ids.push_back(info.id);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    const long before = PeakRssKiB();
    Pass(fd, length, ids);
    std::printf("%ld\n", PeakRssKiB() - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--probe") == 0)
        return Probe(argv[2], std::atoll(argv[3]), argv[4]);
    std::string dir, zlibTool, only;
    int runs = 5;
    std::int64_t mib = 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--dir")
            dir = argv[i + 1];
        else if (key == "--zlib-tool")
            zlibTool = argv[i + 1];
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--mib")
            mib = std::max<std::int64_t>(1, std::atoll(argv[i + 1]));
        else if (key == "--block-kib")
            g_block = std::size_t(std::max(1, std::atoi(argv[i + 1]))) << 10;
        else if (key == "--in-flight")
            g_inFlight = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--readers")
            g_readers = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--only")
            only = argv[i + 1];
        else
            Fail("unknown option " + key);
    }
    if (dir.empty() || zlibTool.empty())
        Fail("usage: checksum_bench --dir DIR --zlib-tool PATH [--runs N] [--mib M]");

    // Random bytes, written a MiB at a time and then in the page cache for every run.
    const std::string dense = dir + "/checksum-dense.bin";
    const int fd = CreateRandomFile(dense, mib, 7, Fail);
    const std::int64_t length = mib << 20;
    Pass(fd, length, {ChecksumId::Sum8});  // read once, into the cache

    const std::vector<Tool> tools = {
        {ChecksumId::Crc32, {zlibTool}},
        {ChecksumId::Adler32, {zlibTool, "--adler"}},
        {ChecksumId::Md5, {"openssl", "dgst", "-md5"}},
        {ChecksumId::Md5, {"md5sum"}},
        {ChecksumId::Sha1, {"openssl", "dgst", "-sha1"}},
        {ChecksumId::Sha1, {"sha1sum"}},
        {ChecksumId::Sha224, {"openssl", "dgst", "-sha224"}},
        {ChecksumId::Sha224, {"sha224sum"}},
        {ChecksumId::Sha256, {"openssl", "dgst", "-sha256"}},
        {ChecksumId::Sha256, {"sha256sum"}},
        {ChecksumId::Sha384, {"openssl", "dgst", "-sha384"}},
        {ChecksumId::Sha384, {"sha384sum"}},
        {ChecksumId::Sha512, {"openssl", "dgst", "-sha512"}},
        {ChecksumId::Sha512, {"sha512sum"}},
        {ChecksumId::Sha3_256, {"openssl", "dgst", "-sha3-256"}},
        {ChecksumId::Sha3_512, {"openssl", "dgst", "-sha3-512"}},
        {ChecksumId::Blake2b512, {"openssl", "dgst", "-blake2b512"}},
        {ChecksumId::Blake2b512, {"b2sum"}},
        {ChecksumId::Xxh64, {"xxhsum", "-H1"}},
        {ChecksumId::Xxh3_64, {"xxhsum", "-H3"}},
    };

    std::vector<Row> rows;
    bool allMet = true;
    const double mibD = double(mib);
    std::vector<double> alone(ChecksumCatalog().size());
    PrintHeader();
    for (std::size_t k = 0; k < ChecksumCatalog().size(); ++k) {
        const ChecksumInfo& info = ChecksumCatalog()[k];
        if (!only.empty() && only.find(info.key) == std::string::npos) {
            alone[k] = 0;
            continue;
        }
        // The tools that run here and agree with us; an answer that differs is a fault.
        const std::string ours = Pass(fd, length, {info.id}).values[0].value;
        std::vector<std::vector<std::string>> usable;
        for (const Tool& t : tools) {
            if (t.id != info.id)
                continue;
            std::vector<std::string> a = t.argv;
            a.push_back(dense);
            std::string out;
            if (!RunTool(a, out))
                continue;
            if (out.find(ours) == std::string::npos)
                Fail(a[0] + " disagrees with " + info.name + ": " + out);
            usable.push_back(a);
        }
        std::vector<double> mine;
        std::vector<std::vector<double>> theirs(usable.size());
        for (int r = 0; r < runs; ++r) {
            mine.push_back(Timed([&] { Pass(fd, length, {info.id}); }));
            std::string out;
            for (std::size_t t = 0; t < usable.size(); ++t)
                theirs[t].push_back(Timed([&] { RunTool(usable[t], out); }));
        }
        const double m = Median(mine);
        alone[k] = m;
        Row row;
        row.figure = std::string(info.name) + " alone, " + std::to_string(mib) + " MiB cached";
        row.value = Fmt("%.0f ms (%.0f MiB/s)", m, mibD / (m / 1000.0));
        if (usable.empty()) {
            row.target = "(figure only: no tool here)";
            row.ratio = row.met = "-";
        } else {
            std::size_t best = 0;
            for (std::size_t t = 1; t < usable.size(); ++t) {
                if (Median(theirs[t]) < Median(theirs[best]))
                    best = t;
            }
            const double b = Median(theirs[best]);
            std::string name = usable[best][0] == zlibTool ? "zlib one-liner" : usable[best][0];
            if (usable[best].size() > 2)
                name += " " + usable[best][usable[best].size() - 2];
            row.value += Fmt(" (%.0f ms, ", b) + name + ")";
            // At least 0.9 x the tool's speed: at most 1/0.9 of its time.
            const double speed = b / m;
            row.target = ">= 0.9 x tool speed";
            row.ratio = Fmt("%.2f", speed);
            row.met = speed >= 0.9 ? "yes" : "NO";
            allMet = allMet && speed >= 0.9;
        }
        PrintRow(row);
        std::fflush(stdout);
    }

    // The four together.
    const std::vector<ChecksumId> four = {ChecksumId::Crc32, ChecksumId::Md5, ChecksumId::Sha1, ChecksumId::Sha256};
    std::vector<double> together;
    for (int r = 0; r < runs; ++r)
        together.push_back(Timed([&] { Pass(fd, length, four); }));
    double slowest = 0;
    for (ChecksumId id : four) {
        for (std::size_t k = 0; k < ChecksumCatalog().size(); ++k) {
            if (ChecksumCatalog()[k].id == id)
                slowest = std::max(slowest, alone[k]);
        }
    }
    const double t4 = Median(together);
    {
        const double ratio = t4 / slowest;
        allMet = allMet && ratio <= 1.2;
        std::printf("| CRC-32 + MD5 + SHA-1 + SHA-256 in one pass | %s | <= 1.2 x slowest alone | %.2f | %s |\n",
                    Fmt("%.0f ms (slowest alone %.0f ms)", t4, slowest).c_str(), ratio, ratio <= 1.2 ? "yes" : "NO");
    }

    // 1 TiB of hole around one block of data.
    const std::string sparse = dir + "/checksum-sparse.bin";
    const int sfd = ::open(sparse.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::int64_t tib = std::int64_t(1) << 40;
    std::vector<unsigned char> block(4096, 0xA5);
    if (sfd < 0 || ::ftruncate(sfd, off_t(tib)) != 0 || ::pwrite(sfd, block.data(), block.size(), off_t(tib / 2)) != 4096)
        Fail("cannot make the sparse file (is there a file system that takes 1 TiB?)");
    std::vector<double> sparseMs;
    for (int r = 0; r < runs; ++r)
        sparseMs.push_back(Timed([&] { Pass(sfd, tib, {ChecksumId::Crc32}); }));
    const double s = Median(sparseMs);
    allMet = allMet && s < 100;
    std::printf("| CRC-32 of a 1 TiB sparse file, one data block | %.2f ms | < 100 ms | - | %s |\n", s, s < 100 ? "yes" : "NO");
    ::close(sfd);

    // The memory of a pass: the same whatever the file's length.
    const std::int64_t small = std::min<std::int64_t>(length, std::int64_t(64) << 20);
    const long peakSmall = PassPeakKiB(dense, small, "crc32,md5,sha1,sha256");
    const long peakLarge = PassPeakKiB(dense, length, "crc32,md5,sha1,sha256");
    const long peakSparse = PassPeakKiB(sparse, tib, "crc32,adler32,sum32le,crc64xz");
    const double growth = double(std::max(peakLarge, peakSparse) - peakSmall) / 1024.0;
    allMet = allMet && growth <= 1.0;
    std::printf("| peak RSS a pass adds: %lld MiB, %lld MiB, 1 TiB sparse | %s | growth <= +1 MiB | %+.2f MiB | %s |\n",
                (long long)(small >> 20), (long long)mib,
                Fmt("%.1f, %.1f, %.1f MiB", double(peakSmall) / 1024, double(peakLarge) / 1024, double(peakSparse) / 1024).c_str(),
                growth, growth <= 1.0 ? "yes" : "NO");
    ::unlink(sparse.c_str());
    ::close(fd);
    ::unlink(dense.c_str());
    return allMet ? 0 : 2;
}
