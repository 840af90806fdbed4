#pragma once

// The main frame: a top-level window with the menu and accelerators of a resource, a view as
// its client, bars, and the routing of every command from menu, key and button.

#include "platform/Afx.h"
#include "platform/CmdTarget.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <functional>
#include <span>
#include <utility>
#include <vector>

class CDocument;
class CView;
class QMenu;
struct AcceleratorResource;
struct MenuResourceItem;

struct CCreateContext {
    std::function<CView*()> newView;
    CDocument* pCurrentDoc = nullptr;
};

class CFrameWnd : public QMainWindow, public CCmdTarget
{
    Q_OBJECT

public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Builds the window from resource nIDResource (menu, accelerators, icon, title string),
    // runs OnCreate and gives the view its first size. False when creation failed.
    bool LoadFrame(UINT nIDResource, CCreateContext* pContext);
    // The framework's part of creation: makes the view as the client. -1 on failure.
    virtual int OnCreate(CCreateContext* pContext);

    CView* GetActiveView() const { return m_pView; }
    CDocument* GetActiveDocument() const;

    // Outer geometry, frame included.
    void SetWindowPos(int x, int y, int cx, int cy);
    // Shows and activates the frame, as the first document is shown.
    void ActivateFrame(int nCmdShow = -1);
    void InitialUpdateFrame(CDocument* pDoc, bool bMakeVisible);
    // "<document title> - <frame title>".
    void OnUpdateFrameTitle();
    void SetFrameTitle(const QString& title) { m_strTitle = title; }

    // Carries out a command from a menu, key or button: the update rule runs first and a
    // disabled command does nothing. True when it ran.
    bool ExecuteCommand(UINT nID);
    // Runs nID's update rule along the route; the result tells enabled and checked.
    void UpdateCommand(CCmdUI* pCmdUI);
    bool RouteCmdMsg(UINT nID, CCmdUI* pCmdUI);
    // Updates every toolbar button; runs when the program goes idle.
    void OnIdleUpdateCmdUI();

    // The command's action: one per number, shared by its menu item and its toolbar button.
    QAction* GetCommandAction(UINT nID);

    // Bars.
    void EnableDocking(bool bAnySide);
    void ShowControlBar(QWidget* bar, bool bShow);
    // Shows text in the message pane (pane 0 of the status bar), if there is one: a note of the
    // program's, which stays until a prompt or the idle text takes its place.
    void SetMessageText(const QString& text);
    QString GetMessageText() const;
    // What the message pane shows while no prompt is up, shown at once; empty gives back the
    // standard idle text. For a state the user must keep seeing, not for a passing note.
    void SetIdleMessage(const QString& text);

    bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // The accelerator table in force, matched against key presses before the view sees them.
    bool TranslateAccelerator(QKeyEvent* e);
    // A key pressed in the view, offered to it before the accelerators (CView::PreTranslateKeyDown).
    bool PreTranslateViewKey(QKeyEvent* e);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    void OnViewToolbar();
    void OnViewStatusBar();
    void OnUpdateViewToolbar(CCmdUI* pCmdUI);
    void OnUpdateViewStatusBar(CCmdUI* pCmdUI);

private:
    void BuildMenu(std::span<const MenuResourceItem> items);
    void OnMenuAboutToShow(QMenu* menu);
    void ApplyCmdUI(QAction* action, const CCmdUI& ui);
    QAction* MakeCommandAction(UINT nID, const QString& text);
    QWidget* FindBar(UINT nID) const;
    void RestoreIdleMessage();
    // The pane's text without it counting as a note: prompts and the idle text.
    void ShowInMessagePane(const QString& text);

    CView* m_pView = nullptr;
    QString m_strTitle;
    QHash<UINT, QAction*> m_actions;
    std::span<const AcceleratorResource> m_accelerators;
    bool m_bIdleConnected = false;
    // The toolbars' buttons and their commands, as the idle update last found them: looked up
    // again when the frame's children or a bar's buttons change.
    struct ToolBarCommands {
        QPointer<QToolBar> bar;
        QList<QAction*> actions;                        // the bar's list they were taken from
        std::vector<std::pair<QAction*, UINT>> buttons;  // its actions less the separators
    };
    std::vector<ToolBarCommands> m_toolBars;
    bool m_bToolBarsKnown = false;
    QSize m_outerSize;
    QString m_strIdleMessage;  // empty: the standard idle text
    unsigned m_nMessagesSet = 0;  // notes put in the message pane so far
};

// The frame whose commands the keys go to.
CFrameWnd* AfxGetMainWnd();
