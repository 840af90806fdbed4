// Micro benchmarks of the byte view's own code: building the page text, painting a whole page
// and a Page Down step, each over a real file opened through the document, on Qt's offscreen
// platform. The paint is set against the least Qt can do for the same page: filling the image and
// drawing the same glyphs from one glyph run per line laid out beforehand. Every image has the
// screen's device pixel ratio, so that a run under QT_SCALE_FACTOR=2 measures a high-density
// screen. The Page Down step runs in the whole program's window, so that it pays for the status
// readout as a user's key does.

#include "app/TolvaneApp.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "view/TolvaneView.h"
#include "view/ViewProbes.h"

#include "platform/Afx.h"

#include <QApplication>
#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRawFont>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pseudo-random bytes, so that every byte value and every glyph of both panes turns up.
QByteArray g_path;
constexpr qint64 kFileBytes = 16 << 20;

bool MakeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::vector<char> block(1 << 20);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (qint64 done = 0; done < kFileBytes; done += qint64(block.size())) {
        for (char& c : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = char(x >> 56);
        }
        if (f.write(block.data(), qint64(block.size())) != qint64(block.size()))
            return false;
    }
    return true;
}

const char* RadixName(int radix)
{
    static const char* const kNames[] = {"BIN", "OCT", "DEC", "HEX"};
    return kNames[radix];
}

// A view of the given client size, font height and radix with the benchmark file open in it,
// as the program has it after opening a file: the page of offset 0 built.
class ViewOnFile
{
public:
    ViewOnFile(int cx, int cy, int lineHeight, int radix)
    {
        view = std::make_unique<CTolvaneView>();
        if (lineHeight != view->Page().LineHeight())
            view->SetViewFont(lineHeight);
        view->SetRadix(radix);
        SetClientSize(cx, cy);
        doc.AddView(view.get());
        doc.OnOpenDocument(g_path);
    }

    bool Ok() const { return view->GetClientRect().size() == size && view->Page().Text() != nullptr; }

    // An image of the client area's device pixels, as the window's back buffer has it.
    QImage Target() const
    {
        const qreal ratio = view->devicePixelRatio();
        QImage image(size * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        return image;
    }

    CTolvaneDoc doc;
    std::unique_ptr<CTolvaneView> view;  // after doc: goes first, while its document still exists
    QSize size;

private:
    // The widget's frame and scroll bar lie around the client area: size it so that the
    // client area itself is cx x cy, then deliver the size as the frame's creation does.
    void SetClientSize(int cx, int cy)
    {
        size = QSize(cx, cy);
        view->resize(size);
        view->SendInitialSize();
        const QSize chrome = view->size() - view->viewport()->size();
        view->resize(size + chrome);
        view->SendInitialSize();
    }
};

void SetPageCounters(benchmark::State& state, const CTolvaneView& view)
{
    const double bytes = view.Page().PageBytes();
    state.counters["page_bytes"] = bytes;
    state.counters["per_byte"] =
        benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * view.Page().PageBytes());
}

void BuildPageText(benchmark::State& state, int cx, int cy, int lineHeight, int radix)
{
    ViewOnFile v(cx, cy, lineHeight, radix);
    CTolvaneView& view = *v.view;
    view.RecalcLayout(cx, cy);
    if (!v.Ok() || view.Page().PageBytes() <= 0) {
        state.SkipWithError("the view has no page");
        return;
    }
    for (auto _ : state) {
        view.BuildPageText();
        benchmark::DoNotOptimize(view.Page().Text());
        benchmark::ClobberMemory();
    }
    SetPageCounters(state, view);
}

void OnDraw(benchmark::State& state, int cx, int cy)
{
    ViewOnFile v(cx, cy, 16, 3);
    if (!v.Ok()) {
        state.SkipWithError("the view has no page");
        return;
    }
    QImage target = v.Target();
    for (auto _ : state) {
        QPainter painter(&target);
        v.view->OnDraw(&painter);
    }
    benchmark::DoNotOptimize(target.constBits());
    SetPageCounters(state, *v.view);
}

// The same glyphs at the same places as the view's page, each line one glyph run prepared
// before the timing starts; each paint clears the image first, as a page paint must.
void GlyphRunReference(benchmark::State& state, int cx, int cy)
{
    ViewOnFile v(cx, cy, 16, 3);
    if (!v.Ok()) {
        state.SkipWithError("the view has no page");
        return;
    }
    const CTolvaneView& view = *v.view;
    const QRawFont font = QRawFont::fromFont(view.Font().GetFont());
    if (!font.isValid()) {
        state.SkipWithError("no raw font");
        return;
    }
    QStringDecoder decoder("windows-1251");
    const int w = view.Page().CharWidth();
    const int h = view.Page().LineHeight();
    const int L = view.Page().LineLength();
    std::vector<QGlyphRun> runs;
    for (int r = 0; r < view.Page().Rows() && r * h < cy; ++r) {
        const QString line = decoder.decode(QByteArrayView(view.Page().Text() + r * L, L - 1));
        const QList<quint32> all = font.glyphIndexesForString(line);
        QList<quint32> glyphs;
        QList<QPointF> positions;
        for (int c = 0; c < L - 1 && c < all.size(); ++c) {
            if (line.at(c) == u' ')
                continue;
            glyphs.append(all[c]);
            positions.append(QPointF(c * w, r * h + font.ascent()));
        }
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        runs.push_back(run);
    }
    const QColor base = view.palette().color(QPalette::Base);
    QImage target = v.Target();
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(QRect(QPoint(), v.size), base);
        painter.setPen(Qt::black);
        for (const QGlyphRun& run : runs)
            painter.drawGlyphRun(QPointF(0, 0), run);
    }
    benchmark::DoNotOptimize(target.constBits());
    SetPageCounters(state, view);
}

// Page Down as the keyboard delivers it, in the program's own window: the key event reaches the
// view, which moves the page, rebuilds it and rewrites the status panes; then the event loop
// lays the status bar out and paints the view and the panes into the window's backing store.
// Near the end of the file the page goes back to the start, so that every step is a real move.
void PageDownStep(benchmark::State& state, int cx, int cy)
{
    CTolvaneApp app;
    app.SetArguments({g_path});
    if (!app.InitInstance()) {
        state.SkipWithError("the program did not start on the file");
        app.ExitInstance();
        return;
    }
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    CTolvaneView* view = frame ? dynamic_cast<CTolvaneView*>(frame->GetActiveView()) : nullptr;
    const QSize client(cx, cy);
    for (int attempt = 0; view && attempt < 5 && view->GetClientRect().size() != client; ++attempt) {
        QApplication::processEvents();
        frame->resize(frame->size() + client - view->GetClientRect().size());
        QApplication::processEvents();
    }
    if (!view || view->GetClientRect().size() != client || !view->Page().Text()) {
        state.SkipWithError("the view has no page of the requested size");
    } else {
        int builds = ViewProbes::PageBuilds();
        const int draws = ViewProbes::PageDraws();
        for (auto _ : state) {
            if (view->Page().Top() > view->Page().FileLength() - 2 * view->Page().PageBytes()) {
                state.PauseTiming();
                view->MoveTo({.to = {0, view->Page().Caret(), view->Page().Pane()}});
                ++builds;  // the move back to the start reads its page too
                state.ResumeTiming();
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(view, &release);
            QApplication::processEvents();
        }
        if (ViewProbes::PageBuilds() - builds != int(state.iterations()))
            state.SkipWithError("a Page Down did not rebuild the page");
        else if (ViewProbes::PageDraws() - draws < int(state.iterations()))
            state.SkipWithError("a Page Down was not painted");
        else if (frame->m_wndStatusBar.GetPaneText(6).toLongLong() != view->Page().Top() + view->Page().Caret())
            state.SkipWithError("the status bar does not show the caret's offset");
        else
            SetPageCounters(state, *view);
    }
    frame->close();
    app.ExitInstance();
}

std::string Size(int cx, int cy)
{
    return std::to_string(cx) + "x" + std::to_string(cy);
}

void Register()
{
    struct Build {
        int cx, cy, lineHeight, radix;
    };
    for (const Build& b : {Build{640, 480, 16, 3}, Build{3840, 2160, 12, 0}, Build{3840, 2160, 12, 3}}) {
        const std::string name = "BuildPageText/" + Size(b.cx, b.cy) + "/" + RadixName(b.radix) + "/lh" +
                                 std::to_string(b.lineHeight);
        benchmark::RegisterBenchmark(name.c_str(), BuildPageText, b.cx, b.cy, b.lineHeight, b.radix)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const QSize s : {QSize(1920, 1080), QSize(3840, 2160)}) {
        const std::string size = Size(s.width(), s.height());
        benchmark::RegisterBenchmark(("OnDraw/" + size).c_str(), OnDraw, s.width(), s.height())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("GlyphRunReference/" + size).c_str(), GlyphRunReference, s.width(), s.height())
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("PageDownStep/1920x1080", PageDownStep, 1920, 1080)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // The program's recent-file list goes to the scratch folder, not to the user's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    // And the undo journals of the files it opens, to the scratch folder too.
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
    QApplication app(argc, argv);
    const QString path = dir.filePath(QStringLiteral("bytes.bin"));
    if (!dir.isValid() || !MakeFile(path)) {
        std::fprintf(stderr, "view_bench: cannot write %s\n", qPrintable(path));
        return 1;
    }
    g_path = QFile::encodeName(path);
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
