#include "platform/FrameWnd.h"

#include "platform/ControlBars.h"
#include "platform/Document.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/View.h"
#include "platform/WinApp.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

namespace {

constexpr char kBarIdProperty[] = "afxBarId";
constexpr char kCommandProperty[] = "afxCommand";
constexpr char kMessagePaneName[] = "afxMessagePane";


QString PromptOf(UINT id)
{
    const QString s = AfxLoadString(id);
    return s.section(u'\n', 0, 0).left(255);
}

QString TooltipOf(UINT id)
{
    const QString s = AfxLoadString(id);
    const qsizetype nl = s.indexOf(u'\n');
    return nl < 0 ? QString() : s.mid(nl + 1).left(80);
}

// A grey item can still be highlighted, and then shows its prompt like any other: most Qt
// styles skip disabled items, which would hide what "Перейти на адрес..." does until a file is open.
class MenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

CFrameWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

CFrameWnd::CFrameWnd()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CFrameWnd::~CFrameWnd()
{
    qApp->removeEventFilter(this);
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

bool CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext)
{
    m_strTitle = AfxLoadString(nIDResource).section(u'\n', 0, 0);
    if (const ResourceSet* res = AfxGetResources(); res && res->iconXpm)
        setWindowIcon(QIcon(QPixmap(res->iconXpm)));
    if (const MenuResource* menu = AfxFindMenu(nIDResource))
        BuildMenu(menu->items);
    if (const AcceleratorTableResource* accel = AfxFindAccelerators(nIDResource))
        m_accelerators = accel->entries;
    qApp->installEventFilter(this);

    if (OnCreate(pContext) == -1)
        return false;
    if (layout())
        layout()->activate();
    if (m_pView)
        m_pView->SendInitialSize();
    OnUpdateFrameTitle();

    if (!m_bIdleConnected) {
        // Toolbar buttons follow the program's state whenever the event loop runs out of work.
        m_bIdleConnected = true;
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &CFrameWnd::OnIdleUpdateCmdUI);
    }
    return true;
}

int CFrameWnd::OnCreate(CCreateContext* pContext)
{
    if (!pContext || !pContext->newView)
        return 0;
    CView* view = pContext->newView();
    if (!view)
        return -1;
    m_pView = view;
    setCentralWidget(view);
    if (pContext->pCurrentDoc)
        pContext->pCurrentDoc->AddView(view);
    return 0;
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_pView ? m_pView->GetDocument() : nullptr;
}

void CFrameWnd::SetWindowPos(int x, int y, int cx, int cy)
{
    // The size asked for is the outer size; the window manager's frame is known only once the
    // window is shown, so the inner size is corrected then (see event()).
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    resize(cx - frame.left() - frame.right(), cy - frame.top() - frame.bottom());
    move(x, y);
    m_outerSize = QSize(cx, cy);
}

void CFrameWnd::ActivateFrame(int)
{
    show();
    raise();
    activateWindow();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, bool bMakeVisible)
{
    if (m_pView)
        AfxCallHandler([&] { m_pView->OnInitialUpdate(); });
    if (bMakeVisible)
        ActivateFrame();
    OnUpdateFrameTitle();
}

void CFrameWnd::OnUpdateFrameTitle()
{
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->GetTitle().isEmpty())
        setWindowTitle(doc->GetTitle() + QStringLiteral(" - ") + m_strTitle);
    else
        setWindowTitle(m_strTitle);
}

bool CFrameWnd::RouteCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    if (m_pView && m_pView->RouteCmdMsg(nID, pCmdUI))
        return true;
    if (OnCmdMsg(nID, pCmdUI))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, pCmdUI);
}

void CFrameWnd::UpdateCommand(CCmdUI* pCmdUI)
{
    if (!RouteCmdMsg(pCmdUI->m_nID, pCmdUI))
        pCmdUI->Enable(false);  // no handler and no rule anywhere on the route
}

bool CFrameWnd::ExecuteCommand(UINT nID)
{
    CCmdUI ui(nID);
    UpdateCommand(&ui);
    if (!ui.m_bEnabled)
        return false;
    bool ran = false;
    AfxCallHandler([&] { ran = RouteCmdMsg(nID, nullptr); });
    if (QAction* action = m_actions.value(nID)) {
        CCmdUI after(nID);
        UpdateCommand(&after);
        ApplyCmdUI(action, after);
    }
    return ran;
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // The event loop runs out of work several times a key: a search of every child widget, or
    // of each button's command by its property's name, each time would cost more than the
    // buttons' update itself.
    if (!m_bToolBarsKnown) {
        m_toolBars.clear();
        for (QToolBar* bar : findChildren<QToolBar*>())
            m_toolBars.push_back({bar, {}, {}});
        m_bToolBarsKnown = true;
    }
    for (ToolBarCommands& known : m_toolBars) {
        QToolBar* bar = known.bar;
        if (!bar || !bar->isVisible())
            continue;
        // A button added or taken away changes the bar's list; an unchanged one is the same
        // actions, whose commands never change.
        const QList<QAction*> actions = bar->actions();
        if (actions != known.actions) {
            known.actions = actions;
            known.buttons.clear();
            for (QAction* action : actions) {
                if (!action->isSeparator())
                    known.buttons.emplace_back(action, action->property(kCommandProperty).toUInt());
            }
        }
        for (const auto& [action, id] : known.buttons) {
            CCmdUI ui(id);
            ui.m_pAction = action;
            UpdateCommand(&ui);
            ApplyCmdUI(action, ui);
        }
    }
}

void CFrameWnd::ApplyCmdUI(QAction* action, const CCmdUI& ui)
{
    if (action->isEnabled() != ui.m_bEnabled)
        action->setEnabled(ui.m_bEnabled);
    if (ui.m_bCheckSet) {
        if (!action->isCheckable())
            action->setCheckable(true);
        if (action->isChecked() != (ui.m_nCheck != 0))
            action->setChecked(ui.m_nCheck != 0);
    }
}

QAction* CFrameWnd::MakeCommandAction(UINT nID, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setProperty(kCommandProperty, nID);
    action->setStatusTip(PromptOf(nID));
    action->setToolTip(TooltipOf(nID));
    action->setIconVisibleInMenu(false);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, nID, action] {
        ExecuteCommand(nID);
        // A checkable button toggles itself when clicked; the update rule decides.
        CCmdUI ui(nID);
        UpdateCommand(&ui);
        ApplyCmdUI(action, ui);
    });
    m_actions.insert(nID, action);
    return action;
}

QAction* CFrameWnd::GetCommandAction(UINT nID)
{
    if (QAction* action = m_actions.value(nID))
        return action;
    return MakeCommandAction(nID, QString());
}

void CFrameWnd::BuildMenu(std::span<const MenuResourceItem> items)
{
    QMenuBar* bar = menuBar();
    auto* style = new MenuStyle;
    style->setParent(this);
    std::vector<QMenu*> stack;
    // The set of radio items being built, in the menu on top of the stack; any other entry
    // ends it.
    QActionGroup* radios = nullptr;
    for (const MenuResourceItem& item : items) {
        if (item.kind != MenuResourceItem::Item || !item.radio)
            radios = nullptr;
        const QString text = QString::fromUtf8(item.text ? item.text : "");
        switch (item.kind) {
        case MenuResourceItem::Popup: {
            QMenu* menu = stack.empty() ? bar->addMenu(text) : stack.back()->addMenu(text);
            menu->setStyle(style);
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnMenuAboutToShow(menu); });
            connect(menu, &QMenu::aboutToHide, this, [this] {
                // A command chosen from the menu runs after the menu hides and may leave a note
                // in the pane: the idle text comes back only where nothing was said since.
                const unsigned said = m_nMessagesSet;
                QTimer::singleShot(0, this, [this, said] {
                    if (!QApplication::activePopupWidget() && m_nMessagesSet == said)
                        RestoreIdleMessage();
                });
            });
            stack.push_back(menu);
            break;
        }
        case MenuResourceItem::End:
            if (!stack.empty())
                stack.pop_back();
            break;
        case MenuResourceItem::Separator:
            if (!stack.empty())
                stack.back()->addSeparator();
            break;
        case MenuResourceItem::Item: {
            if (stack.empty())
                break;
            QAction* action = m_actions.value(item.id);
            if (!action)
                action = MakeCommandAction(item.id, text);
            else
                action->setText(text);
            if (item.radio) {
                // Qt's menus draw such a set with a mark beside the chosen item only; the update
                // rules still decide which one that is.
                if (!radios)
                    radios = new QActionGroup(this);
                action->setCheckable(true);
                radios->addAction(action);
            }
            stack.back()->addAction(action);
            break;
        }
        }
    }
}

void CFrameWnd::OnMenuAboutToShow(QMenu* menu)
{
    // A menu that has just dropped down highlights only its title, and a title has no prompt:
    // the idle text goes until an item is highlighted.
    ShowInMessagePane(QString());
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->isSeparator() || action->menu() || !menu->actions().contains(action))
            continue;
        CCmdUI ui(action->property(kCommandProperty).toUInt());
        ui.m_pMenu = menu;
        ui.m_pAction = action;
        UpdateCommand(&ui);
        if (menu->actions().contains(action))
            ApplyCmdUI(action, ui);
    }
}

bool CFrameWnd::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    static constexpr CommandMapEntry<CFrameWnd> kMap[] = {
        OnCommand(ID_VIEW_TOOLBAR, &CFrameWnd::OnViewToolbar),
        OnUpdateCommand(ID_VIEW_TOOLBAR, &CFrameWnd::OnUpdateViewToolbar),
        OnCommand(ID_VIEW_STATUS_BAR, &CFrameWnd::OnViewStatusBar),
        OnUpdateCommand(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateViewStatusBar),
    };
    if (DispatchCommand<CFrameWnd>(this, kMap, nID, pCmdUI))
        return true;
    return CCmdTarget::OnCmdMsg(nID, pCmdUI);
}

QWidget* CFrameWnd::FindBar(UINT nID) const
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->property(kBarIdProperty).toUInt() == nID)
            return w;
    }
    return nullptr;
}

void CFrameWnd::ShowControlBar(QWidget* bar, bool bShow)
{
    if (bar)
        bar->setVisible(bShow);
}

void CFrameWnd::OnViewToolbar()
{
    if (QWidget* bar = FindBar(AFX_IDW_TOOLBAR))
        ShowControlBar(bar, !bar->isVisible());
}

void CFrameWnd::OnViewStatusBar()
{
    if (QWidget* bar = FindBar(AFX_IDW_STATUS_BAR))
        ShowControlBar(bar, !bar->isVisible());
}

void CFrameWnd::OnUpdateViewToolbar(CCmdUI* pCmdUI)
{
    QWidget* bar = FindBar(AFX_IDW_TOOLBAR);
    pCmdUI->Enable(bar != nullptr);
    pCmdUI->SetCheck(bar && !bar->isHidden());
}

void CFrameWnd::OnUpdateViewStatusBar(CCmdUI* pCmdUI)
{
    QWidget* bar = FindBar(AFX_IDW_STATUS_BAR);
    pCmdUI->Enable(bar != nullptr);
    pCmdUI->SetCheck(bar && !bar->isHidden());
}

void CFrameWnd::EnableDocking(bool bAnySide)
{
    setDockOptions(bAnySide ? QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks
                            : QMainWindow::AnimatedDocks);
}

void CFrameWnd::SetMessageText(const QString& text)
{
    ++m_nMessagesSet;
    ShowInMessagePane(text);
}

void CFrameWnd::ShowInMessagePane(const QString& text)
{
    if (auto* pane = findChild<QLabel*>(QLatin1String(kMessagePaneName)))
        pane->setText(text);
}

QString CFrameWnd::GetMessageText() const
{
    auto* pane = findChild<QLabel*>(QLatin1String(kMessagePaneName));
    return pane ? pane->text() : QString();
}

void CFrameWnd::RestoreIdleMessage()
{
    ShowInMessagePane(m_strIdleMessage.isEmpty() ? AfxLoadString(AFX_IDS_IDLEMESSAGE) : m_strIdleMessage);
}

void CFrameWnd::SetIdleMessage(const QString& text)
{
    m_strIdleMessage = text;
    RestoreIdleMessage();
}

bool CFrameWnd::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::StatusTip: {
        // Prompts go to the message pane; Qt's own temporary message would hide the panes.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        const bool inMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        if (tip.isEmpty() && !inMenu)
            RestoreIdleMessage();
        else
            ShowInMessagePane(tip);
        return true;
    }
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        m_bToolBarsKnown = false;
        break;
    case QEvent::WindowActivate:
        if (m_pView)
            AfxCallHandler([&] { m_pView->OnActivateView(true, m_pView, m_pView); });
        break;
    case QEvent::WindowDeactivate:
        if (m_pView)
            AfxCallHandler([&] { m_pView->OnActivateView(false, m_pView, m_pView); });
        break;
    case QEvent::Show:
        if (m_outerSize.isValid()) {
            // Now the window manager's frame is known: make the outer size the one asked for.
            QTimer::singleShot(0, this, [this] {
                const QSize outer = frameGeometry().size();
                if (m_outerSize.isValid() && outer != m_outerSize && !isMaximized()) {
                    resize(size() + m_outerSize - outer);
                }
                m_outerSize = QSize();
            });
        }
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}

void CFrameWnd::closeEvent(QCloseEvent* e)
{
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->SaveModified()) {
        e->ignore();
        return;
    }
    if (doc)
        doc->OnCloseDocument();
    e->accept();
}

bool CFrameWnd::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() == this && isActiveWindow() && !QApplication::activeModalWidget()
            && !QApplication::activePopupWidget()) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (m_pView && (w == m_pView || m_pView->isAncestorOf(w)) && PreTranslateViewKey(key))
                return true;
            if (TranslateAccelerator(key))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

namespace {

unsigned HeldModifiers(Qt::KeyboardModifiers mods)
{
    unsigned held = FVIRTKEY;
    if (mods & Qt::ControlModifier)
        held |= FCONTROL;
    if (mods & Qt::ShiftModifier)
        held |= FSHIFT;
    if (mods & Qt::AltModifier)
        held |= FALT;
    return held;
}

}  // namespace

bool CFrameWnd::PreTranslateViewKey(QKeyEvent* e)
{
    const UINT vk = AfxVirtualKeyFromQt(e);
    if (!vk || (e->modifiers() & Qt::MetaModifier))
        return false;
    bool taken = false;
    AfxCallHandler([&] { taken = m_pView->PreTranslateKeyDown(vk, HeldModifiers(e->modifiers()), e->isAutoRepeat()); });
    return taken;
}

bool CFrameWnd::TranslateAccelerator(QKeyEvent* e)
{
    const UINT vk = AfxVirtualKeyFromQt(e);
    if (!vk)
        return false;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods & Qt::MetaModifier)
        return false;
    const unsigned held = HeldModifiers(mods);
    for (const AcceleratorResource& a : m_accelerators) {
        if (a.key == vk && (a.fVirt | FVIRTKEY) == held) {
            // A matched key never reaches the view, whether or not its command may run; the
            // view may say why a key's command does not run now.
            CCmdUI ui(a.command);
            UpdateCommand(&ui);
            if (!ui.m_bEnabled) {
                if (m_pView)
                    AfxCallHandler([&] { m_pView->OnCommandKeyRefused(a.command); });
                return true;
            }
            ExecuteCommand(a.command);
            return true;
        }
    }
    return false;
}
