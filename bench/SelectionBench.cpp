// The selection's and the values window's figures, as rows of the benchmark table:
//  - a Page Down step in the program's window (1920 x 1080, offscreen) with the values window
//    shown against the same step without it, alternating in batches, each step the key and the
//    event loop's work after it (the page, the panes, and the values window's own refresh and
//    paint where they fall due);
//  - on a sparse file of 1 TiB: the whole file selected with Shift+Ctrl+End, copied (refused as
//    too large, with its message) and saved as a new file through the command's Save dialog,
//    each timed, the new file checked to be sparse, and the peak RSS the three add.
//
// selection_bench --dir DIR [--runs N]   prints the rows; exit status 0 when every target is met,
//                                       2 when one is missed

#include "app/TolvaneApp.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"
#include "view/SaveRangeCommand.h"
#include "view/TolvaneView.h"
#include "view/ValuesWnd.h"
#include "view/ViewProbes.h"

#include "platform/TestHooks.h"

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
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
    std::fprintf(stderr, "selection_bench: %s\n", what.c_str());
    std::exit(1);
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The process's peak resident set so far, VmHWM, in MiB.
double PeakRssMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return NAN;
}

// The program started on path, its view's client brought to cx x cy.
struct Program {
    CTolvaneApp app;
    CMainFrame* frame = nullptr;
    CTolvaneView* view = nullptr;

    Program(const QByteArray& path, QSize client)
    {
        app.SetArguments({path});
        if (!app.InitInstance())
            Fail("the program did not start on " + path.toStdString());
        frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        view = ViewSizedTo(frame, client);
        if (!view)
            Fail("the view has no page of the requested size");
    }
    ~Program()
    {
        frame->close();
        app.ExitInstance();
    }

    // As the keyboard sends it: the view follows Ctrl by its own press and release.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        if (mods & Qt::ControlModifier) {
            QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, mods);
            QApplication::sendEvent(view, &ctrl);
        }
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(view, &release);
        if (mods & Qt::ControlModifier) {
            QKeyEvent ctrl(QEvent::KeyRelease, Qt::Key_Control, mods & ~Qt::ControlModifier);
            QApplication::sendEvent(view, &ctrl);
        }
        QApplication::processEvents();
    }
};

// Microseconds a Page Down step takes, over count steps.
double PageDownSteps(Program& p, int count)
{
    CTolvaneView* view = p.view;
    int builds = ViewProbes::PageBuilds();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (view->Page().Top() > view->Page().FileLength() - 2 * view->Page().PageBytes()) {
            view->MoveTo({.to = {0, view->Page().Caret(), view->Page().Pane()}});
            ++builds;  // the move back to the start reads its page too
        }
        p.Key(Qt::Key_PageDown);
    }
    const double us = Ms(Clock::now() - start) * 1000.0 / count;
    if (ViewProbes::PageBuilds() - builds != count)
        Fail("a Page Down did not rebuild the page");
    return us;
}

std::vector<Row> KeyStepRows(const QByteArray& path, int runs)
{
    Program p(path, QSize(1920, 1080));
    p.frame->ExecuteCommand(ID_VIEW_VALUES);
    CValuesWnd* values = p.view->Values();
    if (!values || !values->isVisible())
        Fail("the values window did not come up");
    values->hide();
    // Warm both ways first: the window's first paint and the page's cells.
    PageDownSteps(p, 50);
    values->ShowBeside();
    PageDownSteps(p, 50);

    // Showing and hiding the window are no part of a step: their paints are over before a
    // batch is timed.
    auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 50)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    constexpr int kBatch = 200;
    std::vector<double> without, with;
    for (int r = 0; r < std::max(runs, 5) * 2; ++r) {
        values->hide();
        settle();
        without.push_back(PageDownSteps(p, kBatch));
        values->ShowBeside();
        settle();
        with.push_back(PageDownSteps(p, kBatch));
    }
    // The window shows the caret's byte after the last step, once its refresh has come.
    QElapsedTimer wait;
    wait.start();
    const QString want = QString::number(unsigned(p.view->Page().Data()[size_t(p.view->Page().Caret())]));
    while (values->ValueShown(ValueType::UInt8) != want && wait.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (values->ValueShown(ValueType::UInt8) != want)
        Fail("the values window does not follow the caret");

    // One refresh alone, as a key pressed slower than the window gathers them pays it: the
    // caret between two bytes of random values, so that every row's text changes and is painted.
    std::vector<double> refresh;
    for (int i = 0; i < 200; ++i) {
        p.view->MoveTo({.to = {p.view->Page().Top(), i % 2 == 0 ? 100 : 200, p.view->Page().Pane()}});
        const auto start = Clock::now();
        values->Refresh();
        QApplication::processEvents();
        refresh.push_back(Ms(Clock::now() - start) * 1000.0);
    }

    const double a = MedianOrNan(without), b = MedianOrNan(with);
    const double ratio = b / a;
    return {
        {"Page Down step 1920x1080, values window shown", Fmt("%.0f us (without it %.0f us)", b, a),
         "<= 1.1 x without it", Fmt("%.2f", ratio), ratio <= 1.1 ? "yes" : "NO"},
        {"values window refresh (read, decode, paint)", Fmt("%.0f us", MedianOrNan(refresh)), "(figure only)", "-", "-"},
    };
}

std::vector<Row> TebibyteRows(const QString& dir)
{
    constexpr off_t kTiB = off_t(1) << 40;
    const QByteArray source = QFile::encodeName(QDir(dir).filePath(QStringLiteral("selection-tib.bin")));
    const QByteArray target = QFile::encodeName(QDir(dir).filePath(QStringLiteral("selection-saved.bin")));
    ::unlink(target.constData());
    {
        QFile f(QFile::decodeName(source));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("head", 4) != 4 || !f.resize(kTiB) ||
            !f.seek(kTiB - 4) || f.write("tail", 4) != 4)
            Fail("this file system holds no sparse file of 1 TiB in " + dir.toStdString());
    }
    int refusals = 0;
    AfxSetMessageBoxHook([&](const MessageBoxRecord&) { ++refusals; });
    std::vector<Row> rows;
    {
        Program p(source, QSize(1024, 768));
        const double rssBefore = PeakRssMiB();

        auto start = Clock::now();
        p.Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        const double select = Ms(Clock::now() - start);
        if (p.view->Page().GetSelection().Length() != kTiB)
            Fail("Shift+Ctrl+End did not select the whole file");

        start = Clock::now();
        p.frame->ExecuteCommand(ID_EDIT_COPY);
        const double copy = Ms(Clock::now() - start);
        if (refusals != 1)
            Fail("the copy of 1 TiB was not refused with a message");

        // The Save dialog answered as soon as it is up; the save is timed from its answer.
        Clock::time_point answered{};
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                d->selectFile(QFile::decodeName(target));
                answered = Clock::now();
                static_cast<QDialog*>(d)->accept();
            }
        });
        answer.start(1);
        p.frame->ExecuteCommand(ID_FILE_SAVE_SELECTION);
        answer.stop();
        while (p.view->Save().IsRunning())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        const double save = Ms(Clock::now() - answered);
        const double rssGrowth = PeakRssMiB() - rssBefore;
        struct stat st {};
        if (refusals != 1 || ::stat(target.constData(), &st) != 0 || st.st_size != kTiB)
            Fail("the selection was not saved whole");
        const double used = double(st.st_blocks) * 512.0 / 1024.0 / 1024.0;
        rows = {
            {"select 1 TiB sparse (Shift+Ctrl+End)", Fmt("%.2f ms", select), "<= 250 ms", "-",
             select <= 250 ? "yes" : "NO"},
            {"copy 1 TiB selection (refused, its message)", Fmt("%.2f ms", copy), "<= 250 ms", "-",
             copy <= 250 ? "yes" : "NO"},
            {"save 1 TiB selection, sparse", Fmt("%.2f ms, %.2f MiB on disk", save, used), "<= 250 ms, sparse", "-",
             save <= 250 && used < 1 ? "yes" : "NO"},
            {"peak RSS growth, select + copy + save 1 TiB", Fmt("%+.2f MiB", rssGrowth), "<= +4 MiB",
             Fmt("%+.2f MiB", rssGrowth), rssGrowth <= 4 ? "yes" : "NO"},
        };
    }
    AfxSetMessageBoxHook(nullptr);
    ::unlink(target.constData());
    ::unlink(source.constData());
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString dir;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--dir")
            dir = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (dir.isEmpty())
        Fail("usage: selection_bench --dir DIR [--runs N]");
    // The settings and the undo journals of the files it opens go to the scratch folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir));
    if (qEnvironmentVariableIsEmpty("XDG_STATE_HOME"))
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir));
    QApplication qapp(argc, argv);

    // 64 MiB of random bytes: every page, and every value at the caret, differs from the last.
    const QString keysFile = QDir(dir).filePath(QStringLiteral("selection-keys.bin"));
    {
        QFile f(keysFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fail("cannot write " + keysFile.toStdString());
        std::mt19937_64 random(7);
        std::vector<quint64> block(1 << 17);
        for (int i = 0; i < 64; ++i) {
            for (quint64& v : block)
                v = random();
            f.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * sizeof(quint64)));
        }
    }
    std::vector<Row> rows = KeyStepRows(QFile::encodeName(keysFile), runs);
    QFile::remove(keysFile);
    for (Row& r : TebibyteRows(dir))
        rows.push_back(std::move(r));

    for (const Row& r : rows)
        PrintRow(r);
    return ExitStatus(rows);
}
