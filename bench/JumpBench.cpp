// The long jumps through a large file, each over a real file opened through the document, on
// Qt's offscreen platform: Ctrl+End, the go-to dialog to the middle of the file and the scroll
// thumb dragged to the bottom. Besides the time, each counts the reads the file sees, through the
// file's system-call hook: the cost is flat only when every jump is one page read, whatever the size.
//
// jump_bench FILE... [benchmark flags]

#include "document/TolvaneDoc.h"
#include "res/Resource.h"
#include "view/TolvaneView.h"

#include "platform/Afx.h"
#include "platform/Dialog.h"
#include "platform/File.h"
#include "platform/Resources.h"
#include "platform/TestHooks.h"

#include <QApplication>
#include <QFileInfo>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <vector>

namespace {

long g_reads = 0;

ssize_t CountingPread(int fd, void* buf, size_t count, off_t offset)
{
    ++g_reads;
    return ::pread(fd, buf, count, offset);
}

const FileSystemCalls kCountingCalls = {CountingPread, ::pwrite, ::fdatasync, ::pwritev2};

// The view of a 1024 x 768 client with the file open in it, at its start.
class ViewOnFile
{
public:
    explicit ViewOnFile(const QByteArray& path)
    {
        view = std::make_unique<CTolvaneView>();
        view->resize(1024, 768);
        view->SendInitialSize();
        doc.AddView(view.get());
        doc.OnOpenDocument(path);
    }

    CTolvaneDoc doc;
    std::unique_ptr<CTolvaneView> view;  // after doc: goes first, while its document still exists
};

enum class Jump { CtrlEnd, GoToMiddle, ThumbToEnd };

void RunJump(CTolvaneView& view, Jump jump)
{
    switch (jump) {
    case Jump::CtrlEnd:
        view.OnKeyDown(VK_CONTROL, 1, 0);
        view.OnKeyDown(VK_END, 1, 0);
        view.OnKeyUp(VK_CONTROL, 1, 0);
        break;
    case Jump::GoToMiddle: {
        const QString middle = QString::number(view.Page().FileLength() / 2);
        AfxSetDialogHook([&](CDialog& d) {
            d.SetDlgItemText(IDC_ADDRESS, middle);
            d.ClickButton(IDOK);
        });
        view.OnGotoAddress();
        AfxSetDialogHook(nullptr);
        break;
    }
    case Jump::ThumbToEnd: {
        QScrollBar* bar = view.verticalScrollBar();
        bar->setSliderPosition(bar->maximum());
        break;
    }
    }
}

// Where each jump must land: the last page, or the page of the middle offset.
bool Landed(const CTolvaneView& view, Jump jump)
{
    const FileOffset lastPage = view.Page().FileLength() - view.Page().PageBytes();
    if (jump == Jump::GoToMiddle)
        return view.Page().Top() + view.Page().Caret() == view.Page().FileLength() / 2;
    return view.Page().Top() == lastPage;
}

void JumpBench(benchmark::State& state, QByteArray path, Jump jump)
{
    ViewOnFile v(path);
    CTolvaneView& view = *v.view;
    if (view.Page().FileLength() <= view.Page().PageBytes()) {
        state.SkipWithError("the file is not longer than a page");
        return;
    }
    AfxSetFileSystemCalls(&kCountingCalls);
    long reads = 0;
    bool landed = true;
    for (auto _ : state) {
        state.PauseTiming();
        view.MoveTo({.to = {0, 0, view.Page().Pane()}});
        g_reads = 0;
        state.ResumeTiming();
        RunJump(view, jump);
        reads += g_reads;
        landed = landed && Landed(view, jump);
    }
    AfxSetFileSystemCalls(nullptr);
    if (!landed)
        state.SkipWithError("the jump did not land where it should");
    state.counters["reads"] = benchmark::Counter(double(reads), benchmark::Counter::kAvgIterations);
    state.counters["file_bytes"] = double(view.Page().FileLength());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The files come first; the rest is for the benchmark library.
    std::vector<QByteArray> files;
    int rest = 1;
    while (rest < argc && std::strncmp(argv[rest], "--", 2) != 0)
        files.emplace_back(argv[rest++]);
    argv[rest - 1] = argv[0];
    argc -= rest - 1;
    argv += rest - 1;
    QApplication app(argc, argv);
    // The go-to dialog is built from the program's resources, as in the running program.
    AfxSetResources(&TolvaneResources());
    for (const QByteArray& file : files) {
        const std::string size = std::to_string(QFileInfo(QString::fromLocal8Bit(file)).size());
        const std::pair<const char*, Jump> jumps[] = {
            {"CtrlEnd", Jump::CtrlEnd}, {"GoToMiddle", Jump::GoToMiddle}, {"ThumbToEnd", Jump::ThumbToEnd}};
        for (const auto& [name, jump] : jumps)
            benchmark::RegisterBenchmark(("Jump/" + size + "/" + name).c_str(), JumpBench, file, jump)
                ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
