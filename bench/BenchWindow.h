// The benchmarks that drive the program's own window share this: its view brought to the size
// their figures are measured at.
#pragma once

#include "frame/MainFrame.h"
#include "view/TolvaneView.h"

#include <QApplication>
#include <QSize>

namespace bench {

// The frame's active view, its client resized to client; nullptr when there is no view or the
// window manager will not give it that size in a few tries.
inline CTolvaneView* ViewSizedTo(CMainFrame* frame, QSize client)
{
    CTolvaneView* view = frame ? dynamic_cast<CTolvaneView*>(frame->GetActiveView()) : nullptr;
    for (int attempt = 0; view && attempt < 5 && view->GetClientRect().size() != client; ++attempt) {
        QApplication::processEvents();
        frame->resize(frame->size() + client - view->GetClientRect().size());
        QApplication::processEvents();
    }
    return view && view->GetClientRect().size() == client ? view : nullptr;
}

}  // namespace bench
