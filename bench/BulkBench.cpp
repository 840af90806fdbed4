// Many bytes at once, as rows of the benchmark table:
//  - the peak memory a 16 MiB copy adds (the text in the numeric pane's HEX digits beside the raw
//    bytes, put on the clipboard), against the size of what goes on the clipboard;
//  - a fill of 1 GiB with a 4-byte pattern on tmpfs through the document's bulk write, against
//    dd of the same bytes with conv=notrunc,fdatasync;
//  - "replace all" of a 4-byte pattern with 100,000 hits in a cached 1 GiB file through the
//    document (one undo step, a journal record per block of hits), against the plainest find of
//    every hit (pread of 1 MiB blocks and memmem) plus one durable write of each block with hits.
//
// bulk_bench --dir DIR [--tmpfs DIR] [--runs N]   prints the rows; exit status 0 when every
//                                                 target is met, 2 when one is missed

#include "document/TolvaneDoc.h"
#include "fill/FillRange.h"
#include "replace/ReplaceAll.h"
#include "res/Resource.h"
#include "selection/ClipboardData.h"

#include "platform/Resources.h"

#include "BenchSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::ExitStatus;
using bench::Fmt;
using bench::Median;
using bench::PrintRows;
using bench::Row;
using bench::StatusKiB;
using bench::Timed;

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bulk_bench: %s\n", what.c_str());
    std::exit(1);
}

void WriteFile(const std::string& path, std::int64_t length, const std::function<void(std::int64_t, std::vector<unsigned char>&)>& make)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot create " + path);
    std::vector<unsigned char> chunk(1 << 20);
    for (std::int64_t at = 0; at < length; at += std::int64_t(chunk.size())) {
        make(at, chunk);
        if (::pwrite(fd, chunk.data(), chunk.size(), off_t(at)) != ssize_t(chunk.size()))
            Fail("cannot write " + path);
    }
    ::fsync(fd);
    ::close(fd);
}

// The peak the copy adds, in a child process of its own so that nothing before it counts.
Row CopyPeak(const std::string& dir)
{
    const std::string path = dir + "/copy.bin";
    constexpr std::int64_t kCopy = std::int64_t(16) << 20;
    std::mt19937_64 random(7);
    WriteFile(path, kCopy, [&](std::int64_t, std::vector<unsigned char>& c) {
        for (auto& b : c)
            b = static_cast<unsigned char>(random());
    });
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        Fail("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFd[0]);
        CTolvaneDoc doc;
        if (!doc.OnOpenDocumentReadOnly(QByteArray::fromStdString(path)))
            std::_Exit(1);
        const long before = StatusKiB("VmRSS:");
        std::unique_ptr<QMimeData> data = MakeCopyData(
            [&](std::int64_t at, unsigned char* out, unsigned count) { doc.ReadBlock(at, out, count); }, 0, kCopy,
            CopyFormat::Numeric, 3, 1);
        const double onClipboard = double(data->data(QStringLiteral("text/plain")).size() +
                                          data->data(QString::fromLatin1(kRawBytesMime)).size());
        QGuiApplication::clipboard()->setMimeData(data.release());
        const long peak = StatusKiB("VmHWM:");
        const double figures[2] = {double(peak - before) / 1024.0, onClipboard / 1048576.0};
        (void)!::write(pipeFd[1], figures, sizeof figures);
        std::_Exit(0);
    }
    ::close(pipeFd[1]);
    double figures[2] = {0, 0};
    const bool got = ::read(pipeFd[0], figures, sizeof figures) == ssize_t(sizeof figures);
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::unlink(path.c_str());
    if (!got)
        Fail("the copy's child process gave no figures");
    const double ratio = figures[0] / figures[1];
    return {"copy of 16 MiB (HEX text and raw bytes), peak memory added",
            Fmt("%.0f MiB for %.0f MiB on the clipboard", figures[0], figures[1]), "<= 2 x the clipboard's bytes",
            Fmt("%.2f", ratio), ratio <= 2.0 ? "yes" : "NO"};
}

Row Fill(const std::string& tmpfs, int runs)
{
    constexpr std::int64_t kLength = std::int64_t(1) << 30;
    const std::string target = tmpfs + "/fill.bin";
    const std::string source = tmpfs + "/fill-source.bin";
    const unsigned char pattern[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    WriteFile(source, kLength, [&](std::int64_t, std::vector<unsigned char>& c) {
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] = pattern[i % 4];
    });
    WriteFile(target, kLength, [](std::int64_t, std::vector<unsigned char>& c) { std::fill(c.begin(), c.end(), 0x11); });
    std::vector<double> ours, dd;
    const std::string ddCommand = "dd if=" + source + " of=" + target + " bs=4M conv=notrunc,fdatasync status=none";
    for (int r = 0; r < runs; ++r) {
        dd.push_back(Timed([&] {
            if (std::system(ddCommand.c_str()) != 0)
                Fail("dd failed");
        }));
        CTolvaneDoc doc;
        if (!doc.OnOpenDocument(QByteArray::fromStdString(target)))
            Fail("cannot open " + target);
        ours.push_back(Timed([&] {
            auto write = doc.BeginBulkWrite(0, kLength);
            const FillResult result = FillRange(*write, pattern);
            doc.EndBulkWrite();
            if (result.outcome != FillResult::Done || result.written != kLength)
                Fail("the fill did not finish");
        }));
    }
    ::unlink(source.c_str());
    ::unlink(target.c_str());
    const double o = Median(ours), d = Median(dd);
    const double speed = d / o;  // ours as a share of dd's speed
    return {"fill of 1 GiB on tmpfs, 4-byte pattern", Fmt("%.0f ms (dd %.0f ms)", o, d), ">= 0.8 x dd's speed",
            Fmt("%.2f", speed), speed >= 0.8 ? "yes" : "NO"};
}

Row Replace(const std::string& dir, int runs)
{
    constexpr std::int64_t kLength = std::int64_t(1) << 30;
    constexpr std::int64_t kHits = 100000;
    const std::string path = dir + "/replace.bin";
    const unsigned char find[4] = {'M', 'Z', 0x90, 0x01};
    const unsigned char with[4] = {'P', 'E', 0x00, 0x02};
    // Random bytes with the pattern at kHits places spread evenly; the count is checked.
    std::vector<double> ours, baseline;
    std::int64_t found = 0;
    const std::int64_t spacing = kLength / kHits;
    for (int r = 0; r < runs; ++r) {
        std::mt19937_64 random(11);
        WriteFile(path, kLength, [&](std::int64_t at, std::vector<unsigned char>& c) {
            for (std::size_t i = 0; i + 8 <= c.size(); i += 8) {
                // Bytes below 0x80: the pattern's 0x90 never comes by chance.
                const std::uint64_t v = random() & 0x7F7F7F7F7F7F7F7FULL;
                std::memcpy(c.data() + i, &v, 8);
            }
            for (std::int64_t hit = (at + spacing - 1) / spacing * spacing; hit < kHits * spacing && hit + 4 <= at + std::int64_t(c.size()); hit += spacing)
                std::memcpy(c.data() + (hit - at), find, 4);
        });
        // Read once, so both runs find the file in the page cache.
        {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<unsigned char> buf(1 << 20);
            for (off_t at = 0; ::pread(fd, buf.data(), buf.size(), at) > 0; at += off_t(buf.size())) {
            }
            ::close(fd);
        }
        // The baseline: every hit found by pread and memmem, and each block with hits written
        // back with them replaced, durably, in one write.
        baseline.push_back(Timed([&] {
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            constexpr std::size_t kBlock = std::size_t(1) << 20;
            std::vector<unsigned char> buf(kBlock + 3);
            std::int64_t hits = 0;
            for (off_t at = 0;;) {
                const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
                if (n < 4)
                    break;
                std::int64_t first = -1, last = -1;
                for (std::size_t i = 0; i + 4 <= std::size_t(n);) {
                    const void* p = ::memmem(buf.data() + i, std::size_t(n) - i, find, 4);
                    if (!p)
                        break;
                    const std::size_t h = std::size_t(static_cast<const unsigned char*>(p) - buf.data());
                    std::memcpy(buf.data() + h, with, 4);
                    first = first < 0 ? std::int64_t(h) : first;
                    last = std::int64_t(h) + 4;
                    ++hits;
                    i = h + 4;
                }
                if (first >= 0) {
                    iovec iov{buf.data() + first, std::size_t(last - first)};
                    if (::pwritev2(fd, &iov, 1, at + first, RWF_DSYNC) != ssize_t(iov.iov_len))
                        Fail("the baseline's write failed");
                }
                if (std::size_t(n) < buf.size())
                    break;
                at += off_t(std::max<std::int64_t>(kBlock, last));
            }
            ::close(fd);
            found = hits;
        }));
        if (found != kHits)
            Fail("the baseline found " + std::to_string(found) + " hits, not " + std::to_string(kHits));
        // The file again as it was, cached.
        std::mt19937_64 again(11);
        WriteFile(path, kLength, [&](std::int64_t at, std::vector<unsigned char>& c) {
            for (std::size_t i = 0; i + 8 <= c.size(); i += 8) {
                const std::uint64_t v = again() & 0x7F7F7F7F7F7F7F7FULL;
                std::memcpy(c.data() + i, &v, 8);
            }
            for (std::int64_t hit = (at + spacing - 1) / spacing * spacing; hit < kHits * spacing && hit + 4 <= at + std::int64_t(c.size()); hit += spacing)
                std::memcpy(c.data() + (hit - at), find, 4);
        });
        CTolvaneDoc doc;
        if (!doc.OnOpenDocument(QByteArray::fromStdString(path)))
            Fail("cannot open " + path);
        ReplaceRequest request;
        request.pattern.bytes.assign(find, find + 4);
        request.replacement.assign(with, with + 4);
        request.length = kLength;
        std::int64_t count = 0;
        ours.push_back(Timed([&] {
            bool first = true;
            const ReplaceResult result = ReplaceAll(
                doc.GetFileHandle(), request,
                [&](std::vector<WritePiece>& pieces, std::int64_t) {
                    const bool ok = doc.WritePieces(pieces, first ? CTolvaneDoc::UndoStep::New : CTolvaneDoc::UndoStep::JoinLast);
                    first = false;
                    return ok;
                });
            count = result.count;
        }));
        if (count != kHits)
            Fail("replace all replaced " + std::to_string(count) + " hits, not " + std::to_string(kHits));
        if (doc.GetJournal().Chain().UndoStepSize() != std::size_t(kHits))
            Fail("replace all is not one undo step of its hits");
    }
    ::unlink(path.c_str());
    const double o = Median(ours), b = Median(baseline);
    const double ratio = o / b;
    return {"replace all, 4 bytes, 100,000 hits, 1 GiB cached", Fmt("%.0f ms (find all + a durable write a block: %.0f ms)", o, b),
            "<= 1.5 x find all + a durable write a block", Fmt("%.2f", ratio), ratio <= 1.5 ? "yes" : "NO"};
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir, tmpfs;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--dir")
            dir = argv[i + 1];
        else if (key == "--tmpfs")
            tmpfs = argv[i + 1];
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else
            Fail("unknown option " + key);
    }
    if (dir.empty())
        Fail("usage: bulk_bench --dir DIR [--tmpfs DIR] [--runs N]");
    QGuiApplication app(argc, argv);
    AfxSetResources(&TolvaneResources());
    std::vector<Row> rows;
    rows.push_back(CopyPeak(dir));
    if (!tmpfs.empty())
        rows.push_back(Fill(tmpfs, runs));
    else
        std::fprintf(stderr, "bulk_bench: no tmpfs: the fill's figure is left out\n");
    rows.push_back(Replace(dir, runs));
    PrintRows(rows);
    return ExitStatus(rows);
}
