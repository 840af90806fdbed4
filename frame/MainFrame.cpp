/*
 * Builds the main window in OnCreate: the base frame first, then its position, the toolbar and the
 * status bar, and docking last. A failure in the frame or either bar returns -1 at once, while a
 * missing screen or font does not stop creation.
 */
#include "frame/MainFrame.h"

#include "res/Resource.h"

#include "platform/Resources.h"

#include <QGuiApplication>
#include <QScreen>

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

QPoint CMainFrame::CentredPosition(int screenWidth, int screenHeight, int w, int h)
{
    // On a 1920 x 1080 screen the default frame goes to (640, 300). A width of 601 gives -39 >> 1
    // = -20, where division would give -19.
    return QPoint((screenWidth - w) >> 1, (screenHeight - h) >> 1);
}

int CMainFrame::OnCreate(CCreateContext* pContext)
{
    if (CFrameWnd::OnCreate(pContext) == -1)
        return -1;

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the fallback equals the frame's size, so the window goes to (0, 0).
    const QSize display = screen ? screen->geometry().size() : QSize(640, 480);
    const QPoint at = CentredPosition(display.width(), display.height());
    SetWindowPos(at.x(), at.y(), 640, 480);

    if (!m_wndToolBar.CreateEx(this, AFX_IDW_TOOLBAR) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;

    static constexpr UINT indicators[8] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR,
                                           ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    if (!m_wndStatusBar.Create(this, AFX_IDW_STATUS_BAR) || !m_wndStatusBar.SetIndicators(indicators, 8))
        return -1;
    // Widths and tips are indexed by pane; both loops start at 1, so entry 0 is only a placeholder
    // and pane 0 keeps what SetIndicators gave it.
    static constexpr int widths[8] = {0, 50, 20, 20, 20, 70, 70, 70};
    for (int i = 1; i < 8; ++i)
        m_wndStatusBar.SetPaneInfo(i, ID_SEPARATOR, CStatusBar::SBPS_NORMAL, widths[i]);
    // The panes carry bare digits; the tooltip says which value each one is.
    static constexpr UINT tips[8] = {0, IDS_PANE_TIP_BIN, IDS_PANE_TIP_OCT, IDS_PANE_TIP_DEC, IDS_PANE_TIP_HEX,
                                     IDS_PANE_TIP_OFFSET_HEX, IDS_PANE_TIP_OFFSET_DEC, IDS_PANE_TIP_LENGTH};
    for (int i = 1; i < 8; ++i)
        m_wndStatusBar.SetTipText(i, AfxLoadString(tips[i]));

    m_pStatusFont = std::make_unique<CFont>();
    // If the font can't be created, the bar keeps the one it has.
    if (m_pStatusFont->CreateFont(14, QStringLiteral("Arial")))
        m_wndStatusBar.SetFont(m_pStatusFont->GetFont());

    m_wndToolBar.EnableDocking(true);
    EnableDocking(true);
    return 0;
}
