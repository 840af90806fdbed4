// The key step in each encoding of the character pane, in the program's own window of 1920 x 1080
// on Qt's offscreen platform: a Down key on the page's last line moves the page by a line, which
// is read, decoded, composed and painted. A page of Russian UTF-8 text (two bytes a letter, a
// dot in every other cell of the character pane) against the same page in WINDOWS; both run
// alternately, in rounds, so that both see the same load; the median of the rounds.
//
// encoding_bench --dir DIR [--runs N]
// prints the rows; exit status 0 when every target is met, 2 when one is missed.

#include "app/TolvaneApp.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"
#include "view/TolvaneView.h"
#include "view/ViewProbes.h"

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::Fmt;
using bench::Median;
using bench::PrintHeader;
using bench::ViewSizedTo;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "encoding_bench: %s\n", what.c_str());
    std::exit(1);
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Words of Russian prose in UTF-8, with capitals, punctuation and line breaks.
QByteArray RussianText(int size)
{
    const char* const words[] = {"Москва", "город", "река", "вечер", "карта", "вагон", "нога", "привет", "сегодня",
                                 "работа", "книга", "вопрос", "жизнь", "время", "слово", "человек", "дело", "рука",
                                 "дом", "глаз", "лицо", "дверь", "щука", "съезд", "ёж", "Юг", "Эхо", "Ярмарка"};
    std::mt19937 random(5);
    QByteArray text;
    text.reserve(size + 32);
    while (text.size() < size) {
        text += words[random() % std::size(words)];
        text += random() % 10 == 0 ? ".\n" : " ";
    }
    text.resize(size);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string dir;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--dir")
            dir = argv[i + 1];
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else
            Fail("unknown option " + key);
    }
    if (dir.empty())
        Fail("usage: encoding_bench --dir DIR [--runs N]");
    QApplication qapp(argc, argv);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir + "/encoding-config"));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir + "/encoding-state"));
    const std::string path = dir + "/russian-utf8.txt";
    {
        QFile f(QString::fromStdString(path));
        const QByteArray text = RussianText(16 << 20);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
            Fail("cannot write " + path);
    }

    CTolvaneApp app;
    app.SetArguments({QFile::encodeName(QString::fromStdString(path))});
    if (!app.InitInstance())
        Fail("the program did not start on " + path);
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    const QSize client(1920, 1080);
    CTolvaneView* view = ViewSizedTo(frame, client);
    if (!view)
        Fail("the view has no page of 1920 x 1080");

    constexpr int kSteps = 300;
    // kSteps Down keys from the page's last line in encoding; CPU microseconds a step.
    auto steps = [&](UINT encoding) {
        frame->ExecuteCommand(encoding);
        const PageModel& page = view->Page();
        view->MoveTo({.to = {page.Top() > page.FileLength() / 2 ? 0 : page.Top(), page.PageBytes() - page.BytesPerLine(), 1}});
        QApplication::processEvents();
        const int builds = ViewProbes::PageBuilds();
        const double t0 = CpuSeconds();
        for (int k = 0; k < kSteps; ++k) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(view, &release);
            QApplication::processEvents();
        }
        const double us = (CpuSeconds() - t0) * 1e6 / kSteps;
        if (ViewProbes::PageBuilds() - builds != kSteps)
            Fail("a Down key did not move the page");
        return us;
    };
    // One round of each first, unmeasured: the glyph cells of both are made.
    steps(ID_CHARSET_WINDOWS);
    steps(ID_CHARSET_UTF8);
    std::vector<double> windows, utf8, utf16;
    for (int r = 0; r < runs; ++r) {
        windows.push_back(steps(ID_CHARSET_WINDOWS));
        utf8.push_back(steps(ID_CHARSET_UTF8));
        utf16.push_back(steps(ID_CHARSET_UTF16LE));
    }
    frame->close();
    app.ExitInstance();
    std::remove(path.c_str());

    const double w = Median(windows), u = Median(utf8), u16 = Median(utf16);
    const double ratio = u / w;
    PrintHeader();
    std::printf("| Down step, 1920x1080, Russian UTF-8 text, WINDOWS | %s | (figure only) | - | - |\n",
                Fmt("%.0f us CPU", w).c_str());
    std::printf("| Down step, 1920x1080, Russian UTF-8 text, UTF-8 | %s | <= 1.2 x WINDOWS | %.2f | %s |\n",
                Fmt("%.0f us CPU", u).c_str(), ratio, ratio <= 1.2 ? "yes" : "NO");
    std::printf("| Down step, 1920x1080, Russian UTF-8 text, UTF-16LE | %s | (figure only) | %.2f | - |\n",
                Fmt("%.0f us CPU", u16).c_str(), u16 / w);
    return ratio <= 1.2 ? 0 : 2;
}
