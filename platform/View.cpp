#include "platform/View.h"

#include "platform/Document.h"
#include "platform/FrameWnd.h"
#include "platform/Report.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <algorithm>

namespace {

// X11 (evdev) key codes of the letter keys, so that Ctrl+O is the key labelled O whatever
// layout is active: with a Russian layout that key types a Cyrillic letter.
UINT LetterFromScanCode(quint32 scanCode)
{
    static constexpr struct { quint32 code; char letter; } kKeys[] = {
        {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'}, {29, 'Y'}, {30, 'U'}, {31, 'I'},
        {32, 'O'}, {33, 'P'}, {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'}, {43, 'H'},
        {44, 'J'}, {45, 'K'}, {46, 'L'}, {52, 'Z'}, {53, 'X'}, {54, 'C'}, {55, 'V'}, {56, 'B'},
        {57, 'N'}, {58, 'M'},
    };
    for (const auto& k : kKeys) {
        if (k.code == scanCode)
            return UINT(k.letter);
    }
    return 0;
}

// The view sets the bar's value on every move, and in a large file most moves leave the thumb on
// the same pixel: Qt would fill the whole groove again each time all the same. The bar is
// painted again only when what it shows changes: the thumb's place and size, whether the value
// stands at either end (the arrows may show it), whether it is enabled.
class ViewScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        if (m_bPainted && Look() == m_painted)
            return;
        QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent* e) override
    {
        m_painted = Look();
        m_bPainted = true;
        QScrollBar::paintEvent(e);
    }

private:
    struct Appearance {
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
        bool enabled = false;
        bool operator==(const Appearance&) const = default;
    };

    Appearance Look() const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
                opt.sliderValue == opt.minimum, opt.sliderValue == opt.maximum,
                bool(opt.state & QStyle::State_Enabled)};
    }

    Appearance m_painted;
    bool m_bPainted = false;
};

}  // namespace

namespace {

// The modifiers of the input event being handled: what AfxIsKeyDown answers from.
Qt::KeyboardModifiers g_inputModifiers;

UINT MouseFlags(const QMouseEvent* e)
{
    UINT flags = 0;
    if (e->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

}  // namespace

bool AfxIsKeyDown(UINT nVirtKey)
{
    switch (nVirtKey) {
    case VK_SHIFT: return g_inputModifiers & Qt::ShiftModifier;
    case VK_CONTROL: return g_inputModifiers & Qt::ControlModifier;
    case VK_MENU: return g_inputModifiers & Qt::AltModifier;
    default: return false;
    }
}

UINT AfxVirtualKeyFromQt(const QKeyEvent* e)
{
    const int key = e->key();
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + UINT(key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return UINT(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return UINT(key);
    if (UINT letter = LetterFromScanCode(e->nativeScanCode()))
        return letter;
    return 0;
}

CView::CView()
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);

    setVerticalScrollBar(new ViewScrollBar(Qt::Vertical, this));
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, 100);
    bar->setPageStep(1);
    bar->setSingleStep(1);
    bar->installEventFilter(this);
    connect(bar, &QScrollBar::actionTriggered, this, &CView::OnScrollAction);
    connect(bar, &QScrollBar::sliderReleased, this, &CView::OnSliderReleased);
    connect(bar, &QScrollBar::valueChanged, this, &CView::OnScrollValueChanged);
    m_scroll = {0, 100, 0, 0, true};
}

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w))
            return frame;
    }
    return nullptr;
}

void CView::OnUpdate(CView*, long, void*)
{
    Invalidate();
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnActivateView(bool bActivate, CView*, CView*)
{
    if (bActivate)
        setFocus(Qt::ActiveWindowFocusReason);
}

void CView::OnDocumentTitleChanged()
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->OnUpdateFrameTitle();
}

void CView::OnSize(UINT, int, int) {}
void CView::OnKeyDown(UINT, UINT, UINT) {}
void CView::OnKeyUp(UINT, UINT, UINT) {}
void CView::OnChar(UINT, UINT, UINT) {}
void CView::OnLButtonDown(UINT, QPoint) {}
void CView::OnLButtonDblClk(UINT, QPoint) {}
void CView::OnMouseMove(UINT, QPoint) {}
void CView::OnLButtonUp(UINT, QPoint) {}
void CView::OnVScroll(UINT, UINT) {}
void CView::OnKillFocus() {}
bool CView::PreTranslateKeyDown(UINT, unsigned, bool)
{
    return false;
}

bool CView::RouteCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    if (OnCmdMsg(nID, pCmdUI))
        return true;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, pCmdUI);
}

QRect CView::GetClientRect() const
{
    return QRect(QPoint(0, 0), viewport()->size());
}

void CView::Invalidate()
{
    m_bProgramPaints = true;
    viewport()->update();
}

void CView::InvalidateRect(const QRect& rect)
{
    m_bProgramPaints = true;
    viewport()->update(rect);
}

void CView::SendInitialSize()
{
    ensurePolished();
    // Lays the viewport out inside the border and beside the scroll bar while still hidden.
    QResizeEvent layout(size(), size());
    QCoreApplication::sendEvent(this, &layout);
    const QSize client = viewport()->size();
    if (client != m_lastSize) {
        m_lastSize = client;
        AfxCallHandler([&] { OnSize(0, client.width(), client.height()); });
    }
}

bool CView::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        // Tab belongs to the view, not to focus navigation.
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!m_bProgramPaints)
        painter.fillRect(GetClientRect(), palette().color(QPalette::Base));
    OnDraw(&painter);
    if (IsCaretVisible() && m_bCaretBlinkOn) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(m_rcCaret, Qt::white);
    }
}

void CView::resizeEvent(QResizeEvent*)
{
    const QSize client = viewport()->size();
    if (client == m_lastSize)
        return;
    m_lastSize = client;
    AfxCallHandler([&] { OnSize(0, client.width(), client.height()); });
}

void CView::keyPressEvent(QKeyEvent* e)
{
    const UINT vk = AfxVirtualKeyFromQt(e);
    const UINT repeat = 1;
    g_inputModifiers = e->modifiers();
    if (vk)
        AfxCallHandler([&] { OnKeyDown(vk, repeat, 0); });
    // A character is the whole code point, the two halves of a pair together, so that one
    // beyond the first 65536 reaches the view as itself. With Ctrl or Alt held a key types
    // nothing, as on Windows: Ctrl+1 is no digit.
    const QString text = e->text();
    const bool typing = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing && !text.isEmpty()) {
        const char32_t ch = text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()
                                ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                                : char32_t(text.at(0).unicode());
        if (QChar::isPrint(ch))
            AfxCallHandler([&] { OnChar(UINT(ch), repeat, 0); });
    }
    e->accept();
}

void CView::keyReleaseEvent(QKeyEvent* e)
{
    // Windows reports a held key as repeated key-downs only: a release in between would clear
    // state (the Ctrl flag) between two repeats.
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    if (const UINT vk = AfxVirtualKeyFromQt(e))
        AfxCallHandler([&] { OnKeyUp(vk, 1, 0); });
    e->accept();
}

void CView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = e->position().toPoint();
    g_inputModifiers = e->modifiers();
    AfxCallHandler([&] { OnLButtonDown(MouseFlags(e), p); });
}

void CView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    g_inputModifiers = e->modifiers();
    AfxCallHandler([&] { OnLButtonDblClk(MouseFlags(e), p); });
}

void CView::mouseMoveEvent(QMouseEvent* e)
{
    // Without mouse tracking Qt sends moves only while a button is held; only the left one's
    // drag means anything here.
    if (!(e->buttons() & Qt::LeftButton))
        return;
    const QPoint p = e->position().toPoint();
    g_inputModifiers = e->modifiers();
    AfxCallHandler([&] { OnMouseMove(MouseFlags(e), p); });
}

void CView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    g_inputModifiers = e->modifiers();
    AfxCallHandler([&] { OnLButtonUp(MouseFlags(e), p); });
}

void CView::wheelEvent(QWheelEvent* e)
{
    DeliverWheel(e);
}

void CView::DeliverWheel(QWheelEvent* e)
{
    // One notch is 120 units and scrolls three lines, each its own notification.
    m_nWheelRemainder += e->angleDelta().y();
    while (m_nWheelRemainder >= 120 || m_nWheelRemainder <= -120) {
        const bool up = m_nWheelRemainder > 0;
        m_nWheelRemainder += up ? -120 : 120;
        for (int i = 0; i < 3; ++i)
            AfxCallHandler([&] { OnVScroll(up ? SB_LINEUP : SB_LINEDOWN, 0); });
    }
    e->accept();
}

void CView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // A menu dropping down takes no focus on Windows: the view still has it when the menu closes.
    if (e->reason() != Qt::PopupFocusReason)
        OnKillFocus();
}

bool CView::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == verticalScrollBar()) {
        if (e->type() == QEvent::Wheel) {
            if (verticalScrollBar()->isEnabled())
                DeliverWheel(static_cast<QWheelEvent*>(e));
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && !verticalScrollBar()->isSliderDown()) {
            // The end of a click on an arrow or the page area.
            QTimer::singleShot(0, this, [this] {
                AfxCallHandler([&] { OnVScroll(SB_ENDSCROLL, 0); });
                ApplyScrollBar();
            });
        }
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

void CView::OnScrollAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    UINT code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    const int tracked = bar->sliderPosition();
    if (code != SB_THUMBTRACK) {
        // Qt has already moved the slider by itself; only the program decides the position.
        bar->setSliderPosition(m_scroll.nPos);
    }
    AfxCallHandler([&] { OnVScroll(code, UINT(code == SB_THUMBTRACK ? tracked : 0)); });
    if (code != SB_THUMBTRACK)
        bar->setSliderPosition(m_scroll.nPos);  // Qt sets the value from this after the signal
}

void CView::OnScrollValueChanged(int value)
{
    // Every action and every drag is answered above and leaves the value where the program put
    // it. A value that still moves came from neither: Qt's menu on the bar ("Scroll here") sets
    // it outright. That is a jump of the thumb, so it reaches the program as a drag that ends
    // where it began.
    QScrollBar* bar = verticalScrollBar();
    if (bar->isSliderDown() || value == m_scroll.nPos || !m_scroll.bEnabled)
        return;
    AfxCallHandler([&] { OnVScroll(SB_THUMBTRACK, UINT(value)); });
    AfxCallHandler([&] { OnVScroll(SB_THUMBPOSITION, UINT(value)); });
    AfxCallHandler([&] { OnVScroll(SB_ENDSCROLL, 0); });
    ApplyScrollBar();
}

void CView::OnSliderReleased()
{
    const int tracked = verticalScrollBar()->sliderPosition();
    AfxCallHandler([&] { OnVScroll(SB_THUMBPOSITION, UINT(tracked)); });
    AfxCallHandler([&] { OnVScroll(SB_ENDSCROLL, 0); });
    ApplyScrollBar();
}

void CView::SetScrollInfo(int nMin, int nMax, int nPage, int nPos)
{
    m_scroll.nMin = nMin;
    m_scroll.nMax = std::max(nMin, nMax);
    m_scroll.nPage = std::clamp(nPage, 0, m_scroll.nMax - nMin + 1);
    SetScrollPos(nPos);
}

void CView::SetScrollPos(int nPos)
{
    const int last = m_scroll.nMax - std::max(m_scroll.nPage - 1, 0);
    m_scroll.nPos = std::clamp(nPos, m_scroll.nMin, std::max(m_scroll.nMin, last));
    ApplyScrollBar();
}

void CView::EnableScrollBar(bool bEnable)
{
    m_scroll.bEnabled = bEnable;
    verticalScrollBar()->setEnabled(bEnable);
    ApplyScrollBar();
}

void CView::ApplyScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    // While the user drags the thumb it follows the pointer; it goes to the program's position
    // when the drag ends.
    if (bar->isSliderDown())
        return;
    const QSignalBlocker block(bar);
    if (!m_scroll.bEnabled) {
        // Qt draws a disabled bar's thumb where it was, which would claim a place in the file
        // (Windows shows none): fill the groove instead. Range, page and position stay set.
        bar->setRange(0, 0);
        return;
    }
    const int page = std::max(m_scroll.nPage, 1);
    bar->setRange(m_scroll.nMin, std::max(m_scroll.nMin, m_scroll.nMax - page + 1));
    bar->setPageStep(page);
    bar->setValue(m_scroll.nPos);
    bar->setSliderPosition(m_scroll.nPos);
}

void CView::CreateSolidCaret(int nWidth, int nHeight)
{
    DestroyCaret();
    m_bCaretExists = true;
    m_nCaretHideCount = 1;
    m_rcCaret = QRect(m_rcCaret.topLeft(), QSize(nWidth, nHeight));
}

void CView::SetCaretPos(QPoint point)
{
    if (!m_bCaretExists)
        return;
    const QRect old = m_rcCaret;
    m_rcCaret.moveTo(point);
    if (IsCaretVisible()) {
        viewport()->update(old);
        RestartCaretBlink();
    }
}

void CView::ShowCaret()
{
    if (!m_bCaretExists || m_nCaretHideCount == 0)
        return;
    if (--m_nCaretHideCount == 0)
        RestartCaretBlink();
}

void CView::HideCaret()
{
    if (!m_bCaretExists)
        return;
    if (m_nCaretHideCount++ == 0) {
        m_caretTimer.stop();
        viewport()->update(m_rcCaret);
    }
}

void CView::DestroyCaret()
{
    if (!m_bCaretExists)
        return;
    const bool wasVisible = IsCaretVisible();
    m_bCaretExists = false;
    m_nCaretHideCount = 1;
    m_caretTimer.stop();
    if (wasVisible)
        viewport()->update(m_rcCaret);
}

void CView::RestartCaretBlink()
{
    m_bCaretBlinkOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        m_caretTimer.start(flash / 2, this);
    viewport()->update(m_rcCaret);
}

void CView::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_caretTimer.timerId()) {
        m_bCaretBlinkOn = !m_bCaretBlinkOn;
        viewport()->update(m_rcCaret);
        return;
    }
    QAbstractScrollArea::timerEvent(e);
}
