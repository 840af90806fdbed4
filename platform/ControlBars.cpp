#include "platform/ControlBars.h"

#include "platform/ElideText.h"
#include "platform/FrameWnd.h"
#include "platform/Resources.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr char kBarIdProperty[] = "afxBarId";
constexpr char kCommandProperty[] = "afxCommand";
constexpr char kMessagePaneName[] = "afxMessagePane";

// The width a pane's text takes. Shaping a text costs more than the rest of a caret move's
// status update; without kerning a printable ASCII text is no wider than the sum of its
// characters' advances (ligatures only narrow it), and those the font engine keeps at hand.
bool IsPrintableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

int TextAdvance(const QFont& font, const QString& text)
{
    if (!font.kerning() && IsPrintableAscii(text)) {
        const QFontMetricsF fm(font);
        qreal sum = 0;
        for (const QChar c : text)
            sum += fm.horizontalAdvance(c);
        return int(std::ceil(sum));
    }
    return QFontMetrics(font).horizontalAdvance(text);
}

// A status pane. The panes are repainted on every caret move with a new offset, and Qt's label
// lays its text out afresh for each paint, which cost more than all the rest of a pane's
// repaint. A printable ASCII text in a font without kerning is nothing but its characters'
// glyphs side by side at their advances; those are looked up once per font and drawn as one
// glyph run, where the label would put them. Any other text, alignment or state is the label's.
class StatusPane : public QLabel
{
public:
    using QLabel::QLabel;

    // The pane's text is cut at a word with "…" where it is longer than the pane.
    void SetElided(bool on) { m_bElided = on; }

protected:
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange) {
            m_bGlyphsKnown = false;
            m_room = QRect();
        }
        QLabel::changeEvent(e);
    }

    void paintEvent(QPaintEvent* e) override
    {
        if (m_bElided && !text().isEmpty()) {
            const QRect room = contentsRect().adjusted(margin() + indent(), 0, -margin(), 0);
            if (fontMetrics().horizontalAdvance(text()) > room.width()) {
                QPainter painter(this);
                painter.setPen(palette().color(foregroundRole()));
                painter.drawText(room, int(alignment()), ElideAtWord(text(), fontMetrics(), room.width()));
                return;
            }
        }
        if (!DrawnAsGlyphs())
            QLabel::paintEvent(e);
    }

private:
    bool DrawnAsGlyphs()
    {
        const QString s = text();
        if (s.isEmpty() || textFormat() != Qt::PlainText || alignment() != (Qt::AlignLeft | Qt::AlignVCenter) ||
            layoutDirection() != Qt::LeftToRight || !isEnabled() || font().kerning() || wordWrap() ||
            !pixmap().isNull() || !IsPrintableAscii(s))
            return false;
        if (!m_bGlyphsKnown)
            LearnGlyphs();
        if (!m_raw.isValid())
            return false;

        // The text's room as the label reckons it: inside the frame and the margin, after the
        // indent a framed label keeps.
        QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        int indent = this->indent();
        if (indent < 0 && frameWidth() != 0)
            indent = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
        if (indent > 0)
            room.setLeft(room.left() + indent);

        // Where Qt puts a line of this font in this room; the same for any text of one line. A
        // line taller than its room Qt clips, and that is left to the label.
        if (room != m_room) {
            m_room = room;
            m_line = QFontMetricsF(font()).boundingRect(QRectF(room), int(alignment()), QStringLiteral("0"));
        }
        if (m_line.top() < room.top() || m_line.bottom() > room.bottom() + 1)
            return false;

        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(s.size());
        positions.reserve(s.size());
        const qreal baseline = m_line.top() + m_ascent;
        qreal x = room.left();
        for (const QChar c : s) {
            const size_t i = size_t(c.unicode() - 0x20);
            glyphs.append(m_glyphs[i]);
            positions.append(QPointF(x, baseline));
            x += m_advances[i];
        }
        // A text wider than its room is left to the label, which knows how it cuts one.
        if (x > room.right() + 1)
            return false;

        QPainter painter(this);
        drawFrame(&painter);
        QStyleOption opt;
        opt.initFrom(this);
        painter.setPen(QPen(opt.palette.brush(foregroundRole()), painter.pen().widthF()));
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
        return true;
    }

    void LearnGlyphs()
    {
        m_bGlyphsKnown = true;
        m_raw = QRawFont::fromFont(font());
        if (!m_raw.isValid())
            return;
        QString all;
        for (char16_t c = 0x20; c <= 0x7E; ++c)
            all.append(QChar(c));
        const QList<quint32> glyphs = m_raw.glyphIndexesForString(all);
        const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
        if (glyphs.size() != qsizetype(m_glyphs.size()) || advances.size() != glyphs.size()) {
            m_raw = QRawFont();
            return;
        }
        for (size_t i = 0; i < m_glyphs.size(); ++i) {
            m_glyphs[i] = glyphs[qsizetype(i)];
            m_advances[i] = advances[qsizetype(i)].x();
        }
        m_ascent = QFontMetricsF(font()).ascent();
    }

    bool m_bGlyphsKnown = false;
    bool m_bElided = false;
    QRawFont m_raw;
    std::array<quint32, 95> m_glyphs{};
    std::array<qreal, 95> m_advances{};
    qreal m_ascent = 0;
    QRect m_room;   // the room m_line was found for
    QRectF m_line;  // a line of text as Qt places it in m_room
};

// The button images are drawn pixel by pixel. On a scaled screen each pixel becomes a square block:
// the smoothing Qt would otherwise apply blurs them.
QIcon PixelArtIcon(const QImage& image)
{
    QIcon icon(QPixmap::fromImage(image));
    for (int scale = 2; scale <= 4; ++scale) {
        QPixmap big = QPixmap::fromImage(image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        big.setDevicePixelRatio(scale);
        icon.addPixmap(big);
    }
    return icon;
}

// A toolbar bitmap is drawn on the classic button face, light grey; a button shows it on its
// own face, whatever colour the style gives the bar or a pressed or hovered button. So the grey
// becomes clear, and the bitmap's other colours stay as they are.
QImage WithButtonFaceClear(const QImage& bitmap)
{
    constexpr QRgb kButtonFace = 0xC0C0C0;
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == kButtonFace)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}
}  // namespace

bool CToolBar::CreateEx(CFrameWnd* pParent, UINT nID)
{
    if (!pParent)
        return false;
    m_pFrame = pParent;
    m_pBar = new QToolBar(pParent);
    m_pBar->setProperty(kBarIdProperty, nID);
    m_pBar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
    m_pBar->setMovable(true);
    m_pBar->setFloatable(true);
    m_pBar->setAllowedAreas(Qt::TopToolBarArea);
    m_pBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pBar->toggleViewAction()->setVisible(false);
    pParent->addToolBar(Qt::TopToolBarArea, m_pBar);
    return true;
}

bool CToolBar::LoadToolBar(UINT nIDResource)
{
    const ToolbarResource* res = AfxFindToolbar(nIDResource);
    if (!m_pBar || !res || !res->bitmapXpm)
        return false;
    const QImage strip = WithButtonFaceClear(QImage(res->bitmapXpm));
    if (strip.isNull())
        return false;
    m_pBar->setIconSize(QSize(res->imageWidth, res->imageHeight));
    int image = 0;
    for (UINT id : res->buttons) {
        m_buttons.push_back(id);
        if (id == ID_SEPARATOR) {
            m_pBar->addSeparator();
            continue;
        }
        QAction* action = m_pFrame->GetCommandAction(id);
        const QRect cell(image * res->imageWidth, 0, res->imageWidth, res->imageHeight);
        action->setIcon(PixelArtIcon(strip.copy(cell)));
        m_pBar->addAction(action);
        ++image;
    }
    return true;
}

void CToolBar::EnableDocking(bool bAnySide)
{
    if (m_pBar)
        m_pBar->setAllowedAreas(bAnySide ? Qt::AllToolBarAreas : Qt::TopToolBarArea);
}

bool CStatusBar::Create(CFrameWnd* pParent, UINT nID)
{
    if (!pParent)
        return false;
    m_pBar = new QStatusBar(pParent);
    m_pBar->setProperty(kBarIdProperty, nID);
    m_pBar->setSizeGripEnabled(true);
    pParent->setStatusBar(m_pBar);
    return true;
}

bool CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    if (!m_pBar || nIDCount <= 0 || !lpIDArray)
        return false;
    for (int i = 0; i < nIDCount; ++i) {
        auto* pane = new StatusPane(m_pBar);
        pane->setTextFormat(Qt::PlainText);
        if (i == 0) {
            // The message pane: stretches, no border, shows prompts and the idle text.
            pane->setObjectName(QLatin1String(kMessagePaneName));
            pane->setFrameStyle(QFrame::NoFrame);
            pane->SetElided(true);
            // A long prompt is cut at the pane's edge; it must never widen the window.
            pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            pane->setMinimumWidth(0);
            pane->setText(AfxLoadString(AFX_IDS_IDLEMESSAGE));
            m_pBar->addWidget(pane, 1);
        } else {
            pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_pBar->addPermanentWidget(pane);
        }
        m_panes.push_back(pane);
        m_widths.push_back(0);
    }
    return true;
}

QLabel* CStatusBar::GetPane(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[size_t(nIndex)] : nullptr;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT, UINT nStyle, int cxWidth)
{
    QLabel* pane = GetPane(nIndex);
    if (!pane || nIndex == 0)
        return;
    pane->setFrameStyle((nStyle & SBPS_NOBORDERS) ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
    m_widths[size_t(nIndex)] = cxWidth;
    FitPane(nIndex);
}

bool CStatusBar::SetPaneText(int nIndex, const QString& text, bool bUpdate)
{
    QLabel* pane = GetPane(nIndex);
    if (!pane)
        return false;
    // The panes are written on every caret move, mostly with what they already show: the
    // same text needs neither a new width nor a repaint.
    if (pane->text() == text)
        return true;
    pane->setText(text);
    if (nIndex > 0)
        FitPane(nIndex);
    // The frame stays as it was: only the text is drawn again.
    if (bUpdate)
        pane->update(pane->contentsRect());
    return true;
}

QString CStatusBar::GetPaneText(int nIndex) const
{
    QLabel* pane = GetPane(nIndex);
    return pane ? pane->text() : QString();
}

bool CStatusBar::SetTipText(int nIndex, const QString& text)
{
    QLabel* pane = GetPane(nIndex);
    if (!pane)
        return false;
    pane->setToolTip(text);
    return true;
}

void CStatusBar::SetFont(const QFont& font)
{
    if (!m_pBar)
        return;
    m_pBar->setFont(font);
    for (QLabel* pane : m_panes)
        pane->setFont(font);
    for (int i = 1; i < GetCount(); ++i)
        FitPane(i);
}

void CStatusBar::FitPane(int nIndex)
{
    // A pane is as wide as asked, or wider where its text would otherwise be cut: it grows and
    // does not shrink back, so the bar does not jitter while the caret moves.
    QLabel* pane = m_panes[size_t(nIndex)];
    const int frame = 2 * pane->frameWidth() + 2 * pane->margin() + 4;
    const int needed = TextAdvance(pane->font(), pane->text()) + frame;
    const int width = std::max({m_widths[size_t(nIndex)], needed, pane->minimumWidth()});
    // Fixed in height too, as tall as one line of its text: a label of fixed size takes a new
    // text without asking the bar, and with it the whole window, to lay itself out again, which
    // cost more than the page's paint on every caret move.
    const int height = QFontMetrics(pane->font()).height() + 2 * pane->frameWidth() + 2 * pane->margin();
    if (pane->minimumSize() != QSize(width, height) || pane->maximumSize() != QSize(width, height))
        pane->setFixedSize(width, height);
}
