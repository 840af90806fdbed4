#pragma once

// A view: the client window of a frame that shows a document. It turns Qt's events into the
// notifications the program's handlers are written for (key codes, clicks, size, scroll-bar
// notifications), provides the one caret a window may have, and owns a vertical scroll bar
// that only the program moves.

#include "platform/Afx.h"
#include "platform/CmdTarget.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRect>

class CDocument;
class CFrameWnd;
class QPainter;

struct ScrollInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
    bool bEnabled = true;
};

class CView : public QAbstractScrollArea, public CCmdTarget
{
    Q_OBJECT
    friend class CDocument;

public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    // Drawing and refresh, overridden by the program.
    virtual void OnDraw(QPainter* pDC) = 0;
    virtual void OnUpdate(CView* pSender, long lHint, void* pHint);
    virtual void OnInitialUpdate();
    virtual void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnDocumentTitleChanged();

    // Window notifications.
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnLButtonDown(UINT nFlags, QPoint point);
    virtual void OnLButtonDblClk(UINT nFlags, QPoint point);
    // Only while the left button is held: a drag.
    virtual void OnMouseMove(UINT nFlags, QPoint point);
    virtual void OnLButtonUp(UINT nFlags, QPoint point);
    virtual void OnVScroll(UINT nSBCode, UINT nPos);
    virtual void OnKillFocus();
    // A key pressed in the view, offered before the frame's accelerators look at it. fVirt holds
    // the modifiers as an accelerator does (FVIRTKEY with FCONTROL, FSHIFT, FALT); bRepeat: the
    // key is held. True: the view took it, and no accelerator sees it.
    virtual bool PreTranslateKeyDown(UINT nChar, unsigned fVirt, bool bRepeat);
    // The key of a command that is disabled now was pressed: the view may say why. Nothing by
    // default.
    virtual void OnCommandKeyRefused(UINT nID) { (void)nID; }

    // Own commands, then the document's.
    bool RouteCmdMsg(UINT nID, CCmdUI* pCmdUI);

    // The client area: the part of the window inside the border and beside the scroll bar.
    QRect GetClientRect() const;
    // Repaints the whole client area. Painting covers every pixel, so nothing is erased first.
    void Invalidate();
    // Repaints the part of the client area in rect.
    void InvalidateRect(const QRect& rect);

    // The caret: one solid block that inverts what is under it and blinks. A new one replaces
    // the old and starts hidden.
    void CreateSolidCaret(int nWidth, int nHeight);
    void SetCaretPos(QPoint point);
    void ShowCaret();
    void HideCaret();
    void DestroyCaret();
    bool HasCaret() const { return m_bCaretExists; }
    bool IsCaretVisible() const { return m_bCaretExists && m_nCaretHideCount == 0; }
    QRect GetCaretRect() const { return m_rcCaret; }

    // The vertical scroll bar, with the range, page and position as the program sets them.
    void SetScrollInfo(int nMin, int nMax, int nPage, int nPos);
    void SetScrollPos(int nPos);
    int GetScrollPos() const { return m_scroll.nPos; }
    ScrollInfo GetScrollInfo() const { return m_scroll; }
    void EnableScrollBar(bool bEnable);

    // The view's first size must reach it while its frame is built, before it is shown.
    void SendInitialSize();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void scrollContentsBy(int, int) override {}
    bool focusNextPrevChild(bool) override { return false; }
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnScrollAction(int action);
    void OnSliderReleased();
    void OnScrollValueChanged(int value);
    void ApplyScrollBar();
    void DeliverWheel(QWheelEvent* e);
    void RestartCaretBlink();

    CDocument* m_pDocument = nullptr;

    bool m_bCaretExists = false;
    int m_nCaretHideCount = 1;
    bool m_bCaretBlinkOn = true;
    QRect m_rcCaret;
    QBasicTimer m_caretTimer;

    ScrollInfo m_scroll;
    bool m_bApplyingScroll = false;
    int m_nWheelRemainder = 0;
    QSize m_lastSize;
    bool m_bProgramPaints = false;
};

// Qt key -> virtual-key code; 0 when the key has none the program knows.
UINT AfxVirtualKeyFromQt(const QKeyEvent* e);

// Whether a modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) was down when the key or mouse
// notification being handled was made: the state that came with that event, not the keyboard's
// state now, which may already have moved on.
bool AfxIsKeyDown(UINT nVirtKey);
