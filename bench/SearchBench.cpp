// The search's figures, as rows of the benchmark table: the block matcher against the plainest
// C loop that does the same work (1 MiB preads and memmem over the same cached file), both run
// alternately so that both see the same load, the median of each; one text searched for exactly
// and case-blind, side by side; the peak memory a search adds; and a 1 TiB sparse file whose one
// target lies near its end.
//
// A second file of Russian UTF-8 text (1 GiB unless --text-mib says otherwise) gives the row of a
// Cyrillic word searched for case-blind against the same word searched for exactly.
//
// search_bench --dir DIR [--runs N] [--mib M] [--text-mib T]
// prints the rows; exit status 0 when every target is met, 2 when one is missed.

#include "search/FileSearch.h"
#include "search/SearchPattern.h"
#include "text/CodePages.h"

#include "BenchSupport.h"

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

using bench::CreateRandomFile;
using bench::Fmt;
using bench::Median;
using bench::PeakRssKiB;
using bench::PrintRows;
using bench::Row;

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "search_bench: %s\n", what.c_str());
    std::exit(1);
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

}  // namespace

int main(int argc, char** argv)
{
    std::string dir;
    int runs = 5;
    std::int64_t mib = 256;
    std::int64_t textMib = 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--dir")
            dir = argv[i + 1];
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--mib")
            mib = std::max<std::int64_t>(1, std::atoll(argv[i + 1]));
        else if (key == "--text-mib")
            textMib = std::max<std::int64_t>(4, std::atoll(argv[i + 1]));
        else
            Fail("unknown option " + key);
    }
    if (dir.empty())
        Fail("usage: search_bench --dir DIR [--runs N] [--mib M]");

    // A file of random bytes written a MiB at a time (this process never holds it), read once so
    // that every run finds it in the page cache.
    const std::string dense = dir + "/search-dense.bin";
    const int fd = CreateRandomFile(dense, mib, 42, Fail);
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

    // Russian words in UTF-8, a quarter of them capitalised, written as the same 4 MiB of text
    // again and again; the word sought is not among them, only words that begin or end as it does.
    const std::string russian = dir + "/search-russian.txt";
    const int tfd = ::open(russian.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (tfd < 0)
        Fail("cannot create " + russian);
    {
        const char* const words[] = {"Москва", "город", "река", "кварта", "карта", "вагон", "нога", "привет",
                                     "сегодня", "работа", "книга", "вопрос", "жизнь", "время", "слово",
                                     "человек", "дело", "рука", "дом", "глаз", "лицо", "дверь", "агат", "квас"};
        const char* const capital[] = {"МОСКВА", "Город", "Река", "Кварта", "КАРТА", "Вагон", "НОГА", "Привет",
                                       "Сегодня", "РАБОТА", "Книга", "Вопрос", "ЖИЗНЬ", "Время", "Слово",
                                       "Человек", "ДЕЛО", "Рука", "Дом", "ГЛАЗ", "Лицо", "Дверь", "Агат", "КВАС"};
        std::mt19937 random(7);
        std::string chunk;
        const size_t chunkSize = size_t(4) << 20;
        while (chunk.size() + 32 < chunkSize) {
            const size_t w = random() % std::size(words);
            chunk += random() % 4 == 0 ? capital[w] : words[w];
            chunk += random() % 12 == 0 ? ",\n" : " ";
        }
        chunk.resize(chunkSize, ' ');
        for (std::int64_t at = 0; at < (textMib << 20); at += std::int64_t(chunkSize)) {
            if (::pwrite(tfd, chunk.data(), chunkSize, off_t(at)) != ssize_t(chunkSize))
                Fail("cannot write " + russian);
        }
    }
    const std::int64_t textLength = (textMib << 20) / std::int64_t(4 << 20) * std::int64_t(4 << 20);
    const std::string sought = "квагга";
    const std::vector<unsigned char> soughtBytes(sought.begin(), sought.end());
    const SearchPattern utf8Exact = MakeSearchPattern(soughtBytes, false, TextEncoding::Utf8);
    const SearchPattern utf8Blind = MakeSearchPattern(soughtBytes, true, TextEncoding::Utf8);
    std::vector<double> utf8ExactMs, utf8BlindMs;
    for (int r = 0; r < runs; ++r) {
        utf8ExactMs.push_back(timed([&] {
            if (SearchFile(tfd, {utf8Exact, SearchDirection::Forward, 0, textLength}).outcome != SearchResult::NotFound)
                Fail("the UTF-8 search did not run to the end");
        }));
        utf8BlindMs.push_back(timed([&] {
            if (SearchFile(tfd, {utf8Blind, SearchDirection::Forward, 0, textLength}).outcome != SearchResult::NotFound)
                Fail("the case-blind UTF-8 search did not run to the end");
        }));
    }
    ::close(tfd);
    ::unlink(russian.c_str());

    const double mibD = double(mib);
    auto speed = [&](double ms) { return mibD / (ms / 1000.0); };
    const double p = Median(plain), f = Median(forward), b = Median(backward), t = Median(text);
    const double c = Median(caseBlind);
    const double blindRatio = c / t;
    const double s = Median(sparseMs);
    const double ratio = f / p;
    const double rssGrowthMiB = double(rssAfter - rssBefore) / 1024.0;
    const std::string size = std::to_string(mib) + " MiB cached";
    const double ue = Median(utf8ExactMs), ub = Median(utf8BlindMs);
    const double utf8Speed = ue / ub;  // the case-blind search's speed as a share of the exact one's
    auto textSpeed = [&](double ms) { return double(textLength >> 20) / (ms / 1000.0); };
    const std::string textSize = std::to_string(textLength >> 20) + " MiB cached";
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
        {"search " + textSize + " Russian UTF-8, word, exact", Fmt("%.1f ms, %.0f MiB/s", ue, textSpeed(ue)),
         "(figure only)", "-", "-"},
        {"search " + textSize + " Russian UTF-8, word, case-blind", Fmt("%.1f ms, %.0f MiB/s", ub, textSpeed(ub)),
         ">= 0.5 x exact speed", Fmt("%.2f", utf8Speed), utf8Speed >= 0.5 ? "yes" : "NO"},
    };
    PrintRows(rows);
    const bool all = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.met != "NO"; });
    return all ? 0 : 2;
}
