#pragma once

// The frame's bars: a toolbar whose buttons are commands, and a status bar whose first pane
// carries prompts and whose other panes the program writes by index.

#include "platform/Afx.h"

#include <QString>
#include <vector>

class CFrameWnd;
class QAction;
class QFont;
class QLabel;
class QStatusBar;
class QToolBar;

class CToolBar
{
public:
    // Creates the bar in the frame: docked at the top, movable and floatable, with a gripper.
    bool CreateEx(CFrameWnd* pParent, UINT nID = AFX_IDW_TOOLBAR);
    // Buttons and images from the toolbar resource; each button is the frame's command action.
    bool LoadToolBar(UINT nIDResource);
    // Allows docking on the given sides (all four here).
    void EnableDocking(bool bAnySide);

    QToolBar* GetToolBar() const { return m_pBar; }
    const std::vector<UINT>& GetButtons() const { return m_buttons; }

private:
    CFrameWnd* m_pFrame = nullptr;
    QToolBar* m_pBar = nullptr;
    std::vector<UINT> m_buttons;  // ID_SEPARATOR for separators
};

class CStatusBar
{
public:
    bool Create(CFrameWnd* pParent, UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per entry; pane 0 becomes the stretching message pane without border.
    bool SetIndicators(const UINT* lpIDArray, int nIDCount);
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    bool SetPaneText(int nIndex, const QString& text, bool bUpdate = true);
    QString GetPaneText(int nIndex) const;
    // The tooltip of a pane: what it shows, while the pointer rests on it.
    bool SetTipText(int nIndex, const QString& text);
    int GetCount() const { return int(m_panes.size()); }
    void SetFont(const QFont& font);

    QStatusBar* GetStatusBar() const { return m_pBar; }
    QLabel* GetPane(int nIndex) const;

    static constexpr UINT SBPS_NORMAL = 0x0000;
    static constexpr UINT SBPS_NOBORDERS = 0x0100;
    static constexpr UINT SBPS_STRETCH = 0x0800;

private:
    void FitPane(int nIndex);

    QStatusBar* m_pBar = nullptr;
    std::vector<QLabel*> m_panes;
    std::vector<int> m_widths;
};
