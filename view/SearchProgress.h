#pragma once

// The search's progress in the status bar's message pane: a bar that fills as the search goes,
// with one line on it saying what is looked for and the share done in per cent. A save of the
// selection shows its progress on the same bar with a line of its own. The line is
// fitted to the room the bar has, shortened with "…" where it must be, so that it never wraps
// onto clipped lines at any window width or screen scale.

#include "res/Resource.h"

#include <QProgressBar>
#include <QString>

class QFontMetrics;

class CSearchProgress : public QProgressBar
{
public:
    static constexpr int kSteps = 1000;

    // wholeText and shortText: the string numbers of the line in full and short (%1 the
    // entry, %2 the share done).
    CSearchProgress(const QString& entry, QWidget* parent, UINT wholeText = IDS_FIND_RUNNING,
                    UINT shortText = IDS_FIND_RUNNING_SHORT);

    // The share done, 0..1.
    void SetDone(double share);
    // The line shown, as it is: the plain bar would read "%p" or "%v" in an entry as its own
    // placeholders.
    QString text() const override { return m_line; }

    // The line for a bar whose text may take width pixels: the whole line where it fits; else
    // the short one with as much of the entry as fits, cut with "…"; else that cut at its end.
    static QString FitLine(const QFontMetrics& fm, int width, const QString& entry, int percent,
                           UINT wholeText = IDS_FIND_RUNNING, UINT shortText = IDS_FIND_RUNNING_SHORT);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Refit();

    QString m_entry;
    UINT m_nWholeText;
    UINT m_nShortText;
    QString m_line;
};
