#pragma once

// A job's progress in the status bar's message pane: a bar that fills as the job goes, with its
// line (CSearchProgress) and a button that stops the job, in the place of the pane's text, so
// the byte's panes keep their room. The pane comes back, with whatever was put there meanwhile,
// when the job ends.

#include "view/SearchProgress.h"

#include "platform/Afx.h"

#include <QPointer>
#include <QToolButton>
#include <QString>

#include <functional>


class CStatusProgress
{
public:
    CStatusProgress() = default;
    ~CStatusProgress() = default;
    CStatusProgress(const CStatusProgress&) = delete;
    CStatusProgress& operator=(const CStatusProgress&) = delete;

    // entry: what the job is about, as its line names it; wholeText and shortText: the line's
    // two forms (%1 the entry, %2 the share done). cancel is called when the button is pressed.
    void Show(const QString& entry, UINT wholeText, UINT shortText, std::function<void()> cancel);
    bool IsShown() const { return m_pBar != nullptr; }
    // The share done, 0..1.
    void SetDone(double share);
    void End();

private:
    QPointer<CSearchProgress> m_pBar;
    QPointer<QToolButton> m_pCancel;
};
