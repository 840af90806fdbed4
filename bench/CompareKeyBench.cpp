// The comparison's cost in a key step, as a row of the benchmark table: a Page Down step in the
// program's window (1920 x 1080, offscreen) with a comparison open (two pages, the second file
// read beside the first and every differing byte drawn in the accent) against the same step
// with none, alternating in batches, each step the key and the event loop's work after it.
//
// compare_key_bench --dir DIR [--runs N]   prints the row; exit status 0 when the target is met,
//                                          2 when it is missed

#include "app/TolvaneApp.h"
#include "frame/MainFrame.h"
#include "view/CompareCommands.h"
#include "view/TolvaneView.h"
#include "view/ViewProbes.h"

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::MedianOrNan;
using bench::PrintHeader;
using bench::ViewSizedTo;

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "compare_key_bench: %s\n", what.c_str());
    std::exit(1);
}

void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 50)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Microseconds a Page Down step takes, over count steps: the key, the page and its paint.
double PageDownSteps(CTolvaneView* view, int count)
{
    int builds = ViewProbes::PageBuilds();
    const int draws = ViewProbes::PageDraws();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (view->Page().Top() > view->Page().FileLength() - 2 * view->Page().PageBytes()) {
            view->MoveTo({.to = {0, view->Page().Caret(), view->Page().Pane()}});
            ++builds;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        view->viewport()->repaint();
        QApplication::processEvents();
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
    if (ViewProbes::PageBuilds() - builds != count || ViewProbes::PageDraws() - draws < count)
        Fail("a Page Down did not rebuild and paint the page");
    return us;
}

void WriteRandom(const QString& path, int mib, unsigned seed, int differEvery)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Fail("cannot write " + path.toStdString());
    std::mt19937_64 random(42);
    std::vector<quint64> block(1 << 17);
    for (int i = 0; i < mib; ++i) {
        for (quint64& v : block)
            v = random();
        auto* bytes = reinterpret_cast<unsigned char*>(block.data());
        if (differEvery > 0) {
            for (std::size_t k = seed; k < block.size() * 8; k += std::size_t(differEvery))
                bytes[k] ^= 0x5A;
        }
        f.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 8));
    }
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
        Fail("usage: compare_key_bench --dir DIR [--runs N]");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir));
    if (qEnvironmentVariableIsEmpty("XDG_STATE_HOME"))
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir));
    QApplication qapp(argc, argv);

    // 64 MiB of random bytes, and the same with one byte in 37 changed: every page of the
    // comparison has its accents.
    const QString first = QDir(dir).filePath(QStringLiteral("compare-keys-a.bin"));
    const QString second = QDir(dir).filePath(QStringLiteral("compare-keys-b.bin"));
    WriteRandom(first, 64, 0, 0);
    WriteRandom(second, 64, 5, 37);

    double with = 0, without = 0;
    {
        CTolvaneApp app;
        app.SetArguments({QFile::encodeName(first)});
        if (!app.InitInstance())
            Fail("the program did not start");
        auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        const QSize client(1920, 1080);
        auto* view = ViewSizedTo(frame, client);
        if (!view)
            Fail("the view has no page of 1920 x 1080");
        auto open = [&] {
            view->Compare().Open(QFile::encodeName(second));
            if (!view->Compare().IsOpen() || !view->Compare().SecondPage().Differences().Any())
                Fail("the comparison did not open with its differences");
            Settle();
        };
        auto close = [&] {
            view->Compare().Close();
            Settle();
        };
        // Warm both ways first: the cells of both inks.
        PageDownSteps(view, 50);
        open();
        PageDownSteps(view, 50);
        constexpr int kBatch = 200;
        std::vector<double> a, b;
        for (int r = 0; r < std::max(runs, 5) * 2; ++r) {
            close();
            a.push_back(PageDownSteps(view, kBatch));
            open();
            b.push_back(PageDownSteps(view, kBatch));
        }
        without = MedianOrNan(a);
        with = MedianOrNan(b);
        frame->close();
        app.ExitInstance();
    }
    QFile::remove(first);
    QFile::remove(second);

    const double ratio = with / without;
    PrintHeader();
    std::printf("| Page Down step 1920x1080, comparison open | %.0f us (without one %.0f us) | <= 1.3 x without one "
                "| %.2f | %s |\n",
                with, without, ratio, ratio <= 1.3 ? "yes" : "NO");
    return ratio <= 1.3 ? 0 : 2;
}
