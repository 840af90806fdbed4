#pragma once

// The main window: menu, toolbar, the byte view and the eight-pane status bar.

#include "platform/ControlBars.h"
#include "platform/Font.h"
#include "platform/FrameWnd.h"

#include <memory>

class CMainFrame : public CFrameWnd
{
    Q_OBJECT

public:
    CMainFrame();
    ~CMainFrame() override;

    int OnCreate(CCreateContext* pContext) override;

    // Where a frame of w x h goes on a screen of width x height: centred, by an arithmetic
    // shift, so a screen smaller than the frame gives negative coordinates.
    static QPoint CentredPosition(int screenWidth, int screenHeight, int w = 640, int h = 480);

    CStatusBar m_wndStatusBar;
    std::unique_ptr<CFont> m_pStatusFont;
    CToolBar m_wndToolBar;
};
