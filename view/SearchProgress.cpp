#include "view/SearchProgress.h"

#include "res/Resource.h"

#include "platform/Resources.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace {

// Room kept free beside the text, a character's width at either end: the line does not touch
// the bar's frame, and the widths of its pieces, measured apart, may come out a pixel short of
// the whole, while a line one pixel too wide is wrapped by the style.
int Margins(const QFontMetrics& fm)
{
    return 2 * fm.averageCharWidth();
}

// An entry may hold tabs (a pasted HEX entry): on the line they are spaces, so it stays one.
QString OneLine(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

}  // namespace

CSearchProgress::CSearchProgress(const QString& entry, QWidget* parent, UINT wholeText, UINT shortText)
    : QProgressBar(parent), m_entry(OneLine(entry)), m_nWholeText(wholeText), m_nShortText(shortText)
{
    setRange(0, kSteps);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    Refit();
}

void CSearchProgress::SetDone(double share)
{
    const int steps = int(std::clamp(share, 0.0, 1.0) * kSteps);
    if (steps == value())
        return;
    setValue(steps);
    Refit();
}

QString CSearchProgress::FitLine(const QFontMetrics& fm, int width, const QString& entry, int percent, UINT wholeText,
                                 UINT shortText)
{
    // Measured with the widest share, so that the entry is not cut shorter as the number grows.
    const QString share = QString::number(percent);
    const QString widest = QString::number(100);
    // The one-pass arg() leaves a "%2" inside the entry alone.
    const QString whole = AfxLoadString(wholeText);
    if (fm.horizontalAdvance(whole.arg(entry, widest)) <= width)
        return whole.arg(entry, share);
    const QString shortForm = AfxLoadString(shortText);
    // A line with no entry (the checksums') has nothing to cut but its own end.
    if (entry.isEmpty())
        return fm.elidedText(shortForm.arg(QString(), share), Qt::ElideRight, width);
    const int around = fm.horizontalAdvance(shortForm.arg(QString(), widest));
    const QString ellipsis(QChar(0x2026));
    if (width - around >= fm.horizontalAdvance(ellipsis)) {
        const QString shown = fm.elidedText(entry, Qt::ElideRight, width - around);
        if (!shown.isEmpty())
            return shortForm.arg(shown, share);
    }
    return fm.elidedText(shortForm.arg(ellipsis, share), Qt::ElideRight, width);
}

void CSearchProgress::resizeEvent(QResizeEvent* e)
{
    QProgressBar::resizeEvent(e);
    Refit();
}

void CSearchProgress::changeEvent(QEvent* e)
{
    QProgressBar::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        Refit();
}

void CSearchProgress::Refit()
{
    // The style's own room for the label, which may be less than the bar.
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect label = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
    const int percent = int(qint64(value() - minimum()) * 100 / std::max(1, maximum() - minimum()));
    const QFontMetrics fm = fontMetrics();
    const QString line = FitLine(fm, std::max(0, label.width() - Margins(fm)), m_entry, percent, m_nWholeText, m_nShortText);
    if (line == m_line)
        return;
    m_line = line;
    update();
}
