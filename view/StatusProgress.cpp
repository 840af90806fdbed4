#include "view/StatusProgress.h"

#include "view/SearchProgress.h"

#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/Resources.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

namespace {

CMainFrame* MainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

}  // namespace

void CStatusProgress::Show(const QString& entry, UINT wholeText, UINT shortText, std::function<void()> cancel)
{
    CMainFrame* frame = MainFrame();
    QStatusBar* bar = frame ? frame->m_wndStatusBar.GetStatusBar() : nullptr;
    QLabel* message = frame ? frame->m_wndStatusBar.GetPane(0) : nullptr;
    if (!bar || !message || m_pBar)
        return;
    // The bar takes the message pane's place and carries its text, and it is no taller than
    // the pane: the page does not shrink under a running job.
    const int height = message->height();
    m_pBar = new CSearchProgress(entry, bar, wholeText, shortText);
    m_pBar->setFont(message->font());
    m_pBar->setFixedHeight(height);
    m_pBar->setMinimumWidth(0);
    m_pCancel = new QToolButton(bar);
    m_pCancel->setText(AfxLoadString(IDS_FIND_CANCEL));
    m_pCancel->setFont(message->font());
    m_pCancel->setFocusPolicy(Qt::NoFocus);
    m_pCancel->setFixedHeight(height);
    QObject::connect(m_pCancel, &QToolButton::clicked, m_pCancel, [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
    message->hide();
    bar->insertWidget(0, m_pBar, 1);
    bar->insertWidget(1, m_pCancel);
}

void CStatusProgress::SetDone(double share)
{
    if (m_pBar)
        m_pBar->SetDone(share);
}

void CStatusProgress::End()
{
    const bool shown = m_pBar || m_pCancel;
    delete m_pBar;
    delete m_pCancel;
    if (!shown)
        return;
    // The pane was only hidden: it shows whatever the frame has put there meanwhile.
    if (CMainFrame* frame = MainFrame()) {
        if (QLabel* message = frame->m_wndStatusBar.GetPane(0))
            message->show();
    }
}
