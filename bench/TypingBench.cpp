// Typing's and pasting's figures, as rows of the benchmark table, in the program's window
// (1920 x 1080, offscreen) on a file in the folder given, its journal on the same medium:
//  - a byte typed in input mode, from the key to the page painted (a character in the character
//    pane, and two HEX digits in the numeric pane), against a Right step of the caret in the same
//    window (two for the two digits) plus one edit through the document's journalled write path,
//    in alternating batches;
//  - a 1 MiB paste from the clipboard (HEX, Ctrl+V, to the page painted) against
//    `dd conv=notrunc,fdatasync` of the same bytes onto the same file, in turn.
//
// typing_bench --disk DIR [--tmpfs DIR] [--runs N]   prints the rows; exit status 0 when every
//                                                    target is met, 2 when one is missed

#include "app/TolvaneApp.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"
#include "view/ViewProbes.h"
#include "view/TolvaneView.h"

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::ExitStatus;
using bench::Fmt;
using bench::MedianOrNan;
using bench::PrintRow;
using bench::Row;
using bench::ViewSizedTo;

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "typing_bench: %s\n", what.c_str());
    std::exit(1);
}

double MicrosSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

std::string Met(bool ok)
{
    return ok ? "yes" : "NO";
}

QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed) & 0xFF);
    return bytes;
}

void WriteAll(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fail("cannot write " + path);
}

QByteArray ReadAt(const std::string& path, qint64 offset, qint64 count)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(count);
}

// The program started on path, its view's client brought to 1920 x 1080.
struct Program {
    explicit Program(const std::string& path)
    {
        app.SetArguments({QFile::encodeName(QString::fromStdString(path))});
        if (!app.InitInstance())
            Fail("the program did not start on " + path);
        frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        const QSize client(1920, 1080);
        view = ViewSizedTo(frame, client);
        if (!view)
            Fail("the view has no page of 1920 x 1080");
    }
    ~Program()
    {
        frame->close();
        app.ExitInstance();
    }

    // A key to the view as the keyboard gives it, and the event loop's work after it.
    void Key(Qt::Key key, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &release);
        QApplication::processEvents();
    }
    FileOffset Caret() const { return view->Page().Top() + view->Page().Caret(); }

    CTolvaneApp app;
    CMainFrame* frame = nullptr;
    CTolvaneView* view = nullptr;
};

struct TypingFigures {
    double charUs, hexUs, stepUs, editUs;
};

TypingFigures MeasureTyping(const std::string& dir, int runs)
{
    const std::string path = dir + "/typing.bin";
    WriteAll(path, Pattern(1 << 20, 17));
    Program p(path);
    if (!p.view->Typing().IsOn() && !p.frame->ExecuteCommand(ID_EDIT_INPUT_MODE))
        Fail("input mode could not be turned on");
    if (!p.view->Typing().IsActive())
        Fail("input mode did not come on");
    CTolvaneDoc* doc = p.view->GetDocument();
    constexpr int kBatch = 100;
    constexpr FileOffset kStart = 0x2000;
    std::vector<double> chars, hex, steps, edits;
    const int draws0 = ViewProbes::PageDraws();
    for (int run = -1; run < runs; ++run) {  // the first round warms up and is not counted
        // Characters in the character pane: one key, one byte written, the caret a byte on.
        p.view->MoveToOffset(kStart);
        p.Key(Qt::Key_Tab);
        for (int i = 0; i < kBatch; ++i) {
            const bool a = (i + run) & 1;
            const auto t0 = Clock::now();
            p.Key(a ? Qt::Key_A : Qt::Key_B, a ? QStringLiteral("a") : QStringLiteral("b"));
            if (run >= 0)
                chars.push_back(MicrosSince(t0));
        }
        if (p.Caret() != kStart + kBatch)
            Fail("the typed characters did not move the caret byte by byte");
        // The caret's step alone, over the same bytes.
        p.view->MoveToOffset(kStart);
        for (int i = 0; i < kBatch; ++i) {
            const auto t0 = Clock::now();
            p.Key(Qt::Key_Right);
            if (run >= 0)
                steps.push_back(MicrosSince(t0));
        }
        if (p.Caret() != kStart + kBatch)
            Fail("the caret did not step byte by byte");
        // One edit through the journal, as typing makes it, with nothing of the window.
        for (int i = 0; i < kBatch; ++i) {
            const unsigned char value = static_cast<unsigned char>((i + run) & 1 ? 0x5A : 0xA5);
            const auto t0 = Clock::now();
            if (!doc->WriteBytes(kStart + i, &value, 1))
                Fail("an edit was not written");
            if (run >= 0)
                edits.push_back(MicrosSince(t0));
        }
        // Two HEX digits in the numeric pane: a byte, the second digit writing it.
        p.view->MoveToOffset(kStart);
        p.Key(Qt::Key_Tab);
        for (int i = 0; i < kBatch; ++i) {
            const auto t0 = Clock::now();
            p.Key(Qt::Key_C, QStringLiteral("c"));
            p.Key(Qt::Key(Qt::Key_3 + ((i + run) & 1)), QString(QChar(char16_t(u'3' + ((i + run) & 1)))));
            if (run >= 0)
                hex.push_back(MicrosSince(t0));
        }
        if (p.Caret() != kStart + kBatch)
            Fail("the typed digits did not move the caret byte by byte");
    }
    if (ReadAt(path, kStart, 1) != QByteArray(1, char(0xC3)) && ReadAt(path, kStart, 1) != QByteArray(1, char(0xC4)))
        Fail("the typed bytes are not on disk");
    if (ViewProbes::PageDraws() - draws0 < 3 * kBatch * runs)
        Fail("a typed byte was not painted");
    return {MedianOrNan(chars), MedianOrNan(hex), MedianOrNan(steps), MedianOrNan(edits)};
}

struct PasteFigures {
    double pasteUs, ddUs;
};

PasteFigures MeasurePaste(const std::string& dir, int runs)
{
    constexpr int kSize = 1 << 20;
    const std::string path = dir + "/paste.bin";
    WriteAll(path, Pattern(4 * kSize, 3));
    const QByteArray bytes[2] = {Pattern(kSize, 101), Pattern(kSize, 202)};
    const QString texts[2] = {QString::fromLatin1(bytes[0].toHex()), QString::fromLatin1(bytes[1].toHex())};
    const std::string sources[2] = {dir + "/paste-a.bin", dir + "/paste-b.bin"};
    for (int i = 0; i < 2; ++i)
        WriteAll(sources[i], bytes[i]);
    constexpr qint64 kAt = kSize;
    std::vector<double> pastes, dds;
    {
        Program p(path);
        p.view->MoveToOffset(kAt);
        for (int run = -1; run < 2 * runs; ++run) {
            const int k = (run + 2) & 1;
            QGuiApplication::clipboard()->setText(texts[k]);
            auto t0 = Clock::now();
            if (!p.frame->ExecuteCommand(ID_EDIT_PASTE))
                Fail("the paste did not run");
            QApplication::processEvents();
            const double paste = MicrosSince(t0);
            if (ReadAt(path, kAt, kSize) != bytes[k])
                Fail("the paste is not on disk");
            // dd writes the other bytes, so that the next paste changes every byte again.
            QProcess dd;
            t0 = Clock::now();
            dd.start(QStringLiteral("dd"),
                     {QStringLiteral("if=") + QString::fromStdString(sources[1 - k]),
                      QStringLiteral("of=") + QString::fromStdString(path), QStringLiteral("bs=1M"),
                      QStringLiteral("seek=1"), QStringLiteral("count=1"), QStringLiteral("conv=notrunc,fdatasync"),
                      QStringLiteral("status=none")});
            if (!dd.waitForFinished(60000) || dd.exitCode() != 0)
                Fail("dd failed: " + dd.readAllStandardError().toStdString());
            const double ddUs = MicrosSince(t0);
            if (ReadAt(path, kAt, kSize) != bytes[1 - k])
                Fail("dd's bytes are not on disk");
            // The page follows dd's change before the next paste, outside the figure.
            p.view->FollowFile();
            if (run >= 0) {
                pastes.push_back(paste);
                dds.push_back(ddUs);
            }
        }
    }
    for (const std::string& s : sources)
        ::unlink(s.c_str());
    ::unlink(path.c_str());
    return {MedianOrNan(pastes), MedianOrNan(dds)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string disk, tmpfs;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--disk")
            disk = argv[i + 1];
        else if (key == "--tmpfs")
            tmpfs = argv[i + 1];
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else
            Fail("unknown option " + key);
    }
    if (disk.empty())
        Fail("usage: typing_bench --disk DIR [--tmpfs DIR] [--runs N]");
    QApplication qapp(argc, argv);
    // The program's settings (input mode, the recent files) go to the scratch folder.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(disk + "/typing-config"));

    struct Medium {
        const char* name;
        std::string dir;
    };
    std::vector<Medium> media = {{"disk", disk}};
    if (!tmpfs.empty())
        media.push_back({"tmpfs", tmpfs});
    std::vector<Row> rows;
    for (const Medium& m : media) {
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(m.dir + "/typing-state"));
        const TypingFigures t = MeasureTyping(m.dir, runs);
        // A character is one key; a HEX byte is two, each with a step of the caret.
        const double rChar = t.charUs / (t.stepUs + t.editUs);
        const double rHex = t.hexUs / (2 * t.stepUs + t.editUs);
        rows.push_back({std::string("typed character, key to pixels, 1920x1080, ") + m.name,
                        Fmt("%.0f us (Right step %.0f us + edit through the journal %.0f us)", t.charUs, t.stepUs,
                            t.editUs),
                        "<= 1.2 x step + edit", Fmt("%.2f", rChar), Met(rChar <= 1.2)});
        rows.push_back({std::string("typed HEX byte (two digits), 1920x1080, ") + m.name, Fmt("%.0f us", t.hexUs),
                        "<= 1.2 x two steps + edit", Fmt("%.2f", rHex), Met(rHex <= 1.2)});
        const PasteFigures p = MeasurePaste(m.dir, runs);
        const double rPaste = p.pasteUs / p.ddUs;
        rows.push_back({std::string("1 MiB paste (HEX), Ctrl+V to pixels, ") + m.name,
                        Fmt("%.1f ms (dd conv=notrunc,fdatasync %.1f ms)", p.pasteUs / 1000.0, p.ddUs / 1000.0),
                        "<= 1.5 x dd", Fmt("%.2f", rPaste), Met(rPaste <= 1.5)});
    }
    for (const Row& r : rows)
        PrintRow(r);
    return ExitStatus(rows);
}
