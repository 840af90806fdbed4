// The undo journal's figures, as rows of the benchmark table:
//  - an edit through the document (its refusals, the journal's durable append, the file's write
//    and sync) against a bare pwrite + fdatasync of the same byte, alternating in batches, on the
//    disk and on tmpfs, the journal on the same medium as the file;
//  - opening a file whose journal holds 10,000 records against opening one without a journal;
//  - 10,000 undos in a row in the program's window (1920 x 1080, offscreen), each step against a
//    Page Down step in the same window plus one durable write on the same medium.
//
// journal_bench --disk DIR [--tmpfs DIR] [--runs N]   prints the rows; exit status 0 when every
//                                                     target is met, 2 when one is missed
// journal_bench --prepare FILE                        fills FILE's journal (in $XDG_STATE_HOME)
//                                                     with 10,000 edits, for the first paint

#include "app/TolvaneApp.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "journal/JournalSystemCalls.h"
#include "res/Resource.h"
#include "view/ViewProbes.h"
#include "view/TolvaneView.h"

#include "platform/TestHooks.h"
#include "platform/File.h"

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::ExitStatus;
using bench::Fmt;
using bench::PrintRow;
using bench::Row;
using bench::ViewSizedTo;

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "journal_bench: %s\n", what.c_str());
    std::exit(1);
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}
double Median(std::vector<double> v)
{
    return Percentile(std::move(v), 0.5);
}

double MicrosSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

void MakeFile(const std::string& path, int size)
{
    std::vector<char> bytes(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[std::size_t(i)] = char((i * 131 + 17) & 0xFF);
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.data(), size) != size)
        Fail("cannot write " + path);
}

QByteArray ReadAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Syncs that cost nothing, while a journal of 10,000 records is made: the records are the
// program's own, only faster to make.
int NoSync(int)
{
    return 0;
}
ssize_t UnsyncedPwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    return ::pwritev2(fd, iov, iovcnt, offset, flags & ~RWF_DSYNC);
}
const JournalSystemCalls kUnsyncedJournal = {::pwrite, NoSync, ::ftruncate, UnsyncedPwritev2};
const FileSystemCalls kUnsyncedFile = {::pread, ::pwrite, NoSync, UnsyncedPwritev2};

// Makes `edits` one-byte edits of path through the document, at offsets spread over the file.
void FillJournal(const std::string& path, int edits)
{
    SetJournalSystemCallsForTesting(&kUnsyncedJournal);
    AfxSetFileSystemCalls(&kUnsyncedFile);
    {
        CTolvaneDoc doc;
        doc.OnOpenDocument(QFile::encodeName(QString::fromStdString(path)));
        const FileOffset length = FileOffset(doc.GetFileLength());
        for (int i = 0; i < edits; ++i) {
            const FileOffset at = (FileOffset(i) * 97) % length;
            unsigned char value = 0;
            doc.ReadBlock(at, &value, 1);
            if (!doc.WriteByte(at, static_cast<unsigned char>(~value)))
                Fail("an edit was not journalled");
        }
        if (doc.GetJournal().Chain().UndoCount() != std::size_t(edits))
            Fail("the journal does not hold every edit");
    }
    AfxSetFileSystemCalls(nullptr);
    SetJournalSystemCallsForTesting(nullptr);
}

struct EditFigures {
    double editUs, bareUs, bareP99Us;
};

// The same byte, changed through the document and by a bare pwrite + fdatasync, in alternating
// batches so that both see the same state of the device.
EditFigures MeasureEdits(const std::string& dir, int runs)
{
    const std::string path = dir + "/journal-edit.bin";
    MakeFile(path, 64 << 10);
    CTolvaneDoc doc;
    doc.OnOpenDocument(QFile::encodeName(QString::fromStdString(path)));
    if (!doc.GetJournal().IsOpen())
        Fail("no journal for " + path + " (is XDG_STATE_HOME usable?)");
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open " + path);
    constexpr int kBatch = 200;
    constexpr FileOffset kAt = 1000;
    std::vector<double> edit, bare;
    for (int run = -1; run < runs; ++run) {  // the first round warms up and is not counted
        for (int i = 0; i < kBatch; ++i) {
            const unsigned char value = static_cast<unsigned char>(i & 1 ? 0x5A : 0xA5);
            const auto t0 = Clock::now();
            if (!doc.WriteByte(kAt, value))
                Fail("an edit was not written");
            if (run >= 0)
                edit.push_back(MicrosSince(t0));
        }
        for (int i = 0; i < kBatch; ++i) {
            const char value = char(i & 1 ? 0x5A : 0xA5);
            const auto t0 = Clock::now();
            if (::pwrite(fd, &value, 1, kAt) != 1 || ::fdatasync(fd) != 0)
                Fail("a bare write failed");
            if (run >= 0)
                bare.push_back(MicrosSince(t0));
        }
    }
    ::close(fd);
    doc.DeleteContents();
    ::unlink(path.c_str());
    return {Median(edit), Median(bare), Percentile(bare, 0.99)};
}

// Opening a 1 KiB file with a full journal against opening one without, in turn.
std::pair<double, double> MeasureOpen(const std::string& dir, int runs)
{
    const std::string full = dir + "/journal-full.bin";
    const std::string none = dir + "/journal-none.bin";
    MakeFile(full, 1024);
    MakeFile(none, 1024);
    FillJournal(full, int(CUndoJournal::kCapacity));
    std::vector<double> withJournal, without;
    for (int run = 0; run < 10 * runs; ++run) {
        for (const std::string* path : {&full, &none}) {
            CTolvaneDoc doc;
            const auto t0 = Clock::now();
            doc.OnOpenDocument(QFile::encodeName(QString::fromStdString(*path)));
            const double us = MicrosSince(t0);
            if (path == &full && doc.GetJournal().Chain().UndoCount() != CUndoJournal::kCapacity)
                Fail("the full journal was not read back whole");
            (path == &full ? withJournal : without).push_back(us);
        }
    }
    ::unlink(full.c_str());
    ::unlink(none.c_str());
    return {Median(withJournal), Median(without)};
}

struct UndoFigures {
    double medianUs, p99Us, slowestUs, keyMedianUs, keyP99Us;
};

// 10,000 undos in a row in the program's window, and Page Down steps in the same window.
UndoFigures MeasureUndos(const std::string& dir)
{
    const std::string path = dir + "/journal-undo.bin";
    MakeFile(path, 1 << 20);
    const QByteArray original = ReadAll(path);
    const int edits = int(CUndoJournal::kCapacity);
    FillJournal(path, edits);

    UndoFigures figures{};
    CTolvaneApp app;
    app.SetArguments({QFile::encodeName(QString::fromStdString(path))});
    if (!app.InitInstance())
        Fail("the program did not start on " + path);
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    const QSize client(1920, 1080);
    CTolvaneView* view = ViewSizedTo(frame, client);
    if (!view)
        Fail("the view has no page of 1920 x 1080");

    std::vector<double> keys;
    for (int i = 0; i < 2100; ++i) {
        if (view->Page().Top() > view->Page().FileLength() - 2 * view->Page().PageBytes())
            view->MoveTo({.to = {0, view->Page().Caret(), view->Page().Pane()}});
        const auto t0 = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        QApplication::processEvents();
        if (i >= 100)  // the first steps warm the caches up
            keys.push_back(MicrosSince(t0));
    }
    figures.keyMedianUs = Median(keys);
    figures.keyP99Us = Percentile(keys, 0.99);

    std::vector<double> undos;
    const int draws = ViewProbes::PageDraws();
    for (int i = 0; i < edits; ++i) {
        const auto t0 = Clock::now();
        if (!frame->ExecuteCommand(ID_EDIT_UNDO))
            Fail("undo " + std::to_string(i) + " did not run");
        QApplication::processEvents();
        undos.push_back(MicrosSince(t0));
    }
    if (ViewProbes::PageDraws() - draws < edits)
        Fail("an undo was not painted");
    if (view->GetDocument()->CanUndo() || ReadAll(path) != original)
        Fail("the undos did not bring the file back to what it was");
    frame->close();
    app.ExitInstance();
    ::unlink(path.c_str());
    figures.medianUs = Median(undos);
    figures.p99Us = Percentile(undos, 0.99);
    figures.slowestUs = *std::max_element(undos.begin(), undos.end());
    return figures;
}

std::string Met(bool ok)
{
    return ok ? "yes" : "NO";
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string disk, tmpfs, prepare;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--disk")
            disk = argv[i + 1];
        else if (key == "--tmpfs")
            tmpfs = argv[i + 1];
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--prepare")
            prepare = argv[i + 1];
        else
            Fail("unknown option " + key);
    }
    QApplication qapp(argc, argv);
    if (!disk.empty()) {
        // The program's recent-file list goes to the scratch folder, not to the user's settings.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(disk + "/config"));
    }
    if (!prepare.empty()) {
        FillJournal(prepare, int(CUndoJournal::kCapacity));
        return 0;
    }
    if (disk.empty())
        Fail("usage: journal_bench --disk DIR [--tmpfs DIR] [--runs N] | --prepare FILE");

    struct Medium {
        const char* name;
        std::string dir;
    };
    std::vector<Medium> media = {{"disk", disk}};
    if (!tmpfs.empty())
        media.push_back({"tmpfs", tmpfs});
    std::vector<Row> rows;
    for (const Medium& m : media) {
        // The journal on the same medium as the file, as a user's home and data would be.
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(m.dir + "/state"));
        const EditFigures e = MeasureEdits(m.dir, runs);
        // An edit makes four system calls where the bare write makes two (the name's sentinel, the
        // read of the byte it replaces, the journal's durable write and the file's): on tmpfs,
        // where no sync waits for a device, those calls are all there is, and the floor measured
        // for them alone (a C program making just the four) is 2.0-2.2 x the bare two. On the
        // disk the two syncs outweigh them.
        const double bound = m.dir == disk ? 2.5 : 3.0;
        const double r = e.editUs / e.bareUs;
        rows.push_back({std::string("edit through the journal, ") + m.name,
                        Fmt("%.1f us (pwrite + fdatasync %.1f us)", e.editUs, e.bareUs),
                        Fmt("<= %.1f x pwrite + fdatasync", bound), Fmt("%.2f", r), Met(r <= bound)});
        if (m.dir == disk) {
            const auto [full, none] = MeasureOpen(m.dir, runs);
            const double added = (full - none) / 1000.0;
            rows.push_back({"open with a full journal (10,000 records), disk",
                            Fmt("%.2f ms (without one %.2f ms)", full / 1000.0, none / 1000.0), "<= +5 ms",
                            Fmt("%+.2f ms", added), Met(added <= 5.0)});
        }
        // Each step against a key step and durable writes, both measured here: the typical step
        // against the typical key step and one write, and the slow ones (the 99th percentile,
        // where the device's and the machine's other work shows) against the slow key step and
        // the two slow writes an undo makes (its record, then its bytes), either of which may
        // meet the device's slow moment.
        const UndoFigures u = MeasureUndos(m.dir);
        const double rMedian = u.medianUs / (u.keyMedianUs + e.bareUs);
        const double rSlow = u.p99Us / (u.keyP99Us + 2 * e.bareP99Us);
        rows.push_back({std::string("10,000 undos in a row, 1920x1080, ") + m.name,
                        Fmt("median %.0f us, 99th %.0f us, slowest %.0f us", u.medianUs, u.p99Us, u.slowestUs) +
                            Fmt(" (Page Down step %.0f us, 99th %.0f us;", u.keyMedianUs, u.keyP99Us) +
                            Fmt(" durable write %.0f us, 99th %.0f us)", e.bareUs, e.bareP99Us),
                        "median <= key step + durable write, 99th <= key step + 2 durable writes",
                        Fmt("%.2f, %.2f", rMedian, rSlow),
                        Met(rMedian <= 1.0 && rSlow <= 1.0)});
    }
    for (const Row& r : rows)
        PrintRow(r);
    return ExitStatus(rows);
}
