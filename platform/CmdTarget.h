#pragma once

// Command routing. A command target answers two questions about a command number: "carry it
// out" and "how should its menu item and button look". Each class keeps one short table of
// handlers and update rules; the frame asks its targets in a fixed order until one answers.

#include "platform/Afx.h"

#include <span>

class QAction;
class QMenu;

// The state an update rule sets for one command. `Enable` and `SetCheck` record the rule's
// answer; whoever ran the rule applies it to the menu item or button.
class CCmdUI
{
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool on = true)
    {
        m_bEnabled = on;
        m_bEnableSet = true;
    }
    virtual void SetCheck(int check = 1)
    {
        m_nCheck = check;
        m_bCheckSet = true;
    }

    UINT m_nID;
    bool m_bEnabled = false;
    bool m_bEnableSet = false;
    int m_nCheck = 0;
    bool m_bCheckSet = false;
    QMenu* m_pMenu = nullptr;      // the menu being dropped down, when a menu asks
    QAction* m_pAction = nullptr;  // the item or button being updated, if any
};

class CCmdTarget
{
public:
    virtual ~CCmdTarget() = default;

    // pCmdUI == nullptr: carry out nID; true when a handler ran.
    // pCmdUI != nullptr: run nID's update rule; true when this target has a rule or a handler
    // for it (a handler without a rule enables the command).
    virtual bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI);
};

// One row of a command map: a handler, an update rule, or both, for a range of numbers.
template <class T>
struct CommandMapEntry {
    UINT nID;
    UINT nLastID;
    void (T::*pfnCommand)() = nullptr;
    void (T::*pfnRangeCommand)(UINT) = nullptr;
    void (T::*pfnUpdate)(CCmdUI*) = nullptr;
};

template <class T>
constexpr CommandMapEntry<T> OnCommand(UINT id, void (T::*fn)())
{
    return {id, id, fn, nullptr, nullptr};
}
template <class T>
constexpr CommandMapEntry<T> OnCommandRange(UINT first, UINT last, void (T::*fn)(UINT))
{
    return {first, last, nullptr, fn, nullptr};
}
template <class T>
constexpr CommandMapEntry<T> OnUpdateCommand(UINT id, void (T::*fn)(CCmdUI*))
{
    return {id, id, nullptr, nullptr, fn};
}
template <class T>
constexpr CommandMapEntry<T> OnUpdateCommandRange(UINT first, UINT last, void (T::*fn)(CCmdUI*))
{
    return {first, last, nullptr, nullptr, fn};
}

// Looks nID up in a map: carries it out or runs its update rule. Returns whether the map has
// an entry for it.
template <class T>
bool DispatchCommand(T* target, std::span<const CommandMapEntry<T>> map, UINT nID, CCmdUI* pCmdUI)
{
    bool found = false;
    for (const auto& e : map) {
        if (nID < e.nID || nID > e.nLastID)
            continue;
        if (pCmdUI) {
            if (e.pfnUpdate) {
                (target->*e.pfnUpdate)(pCmdUI);
                if (!pCmdUI->m_bEnableSet)
                    pCmdUI->Enable(true);
                return true;
            }
            if (e.pfnCommand || e.pfnRangeCommand)
                found = true;  // a rule may still follow in the map
        } else {
            if (e.pfnCommand) {
                (target->*e.pfnCommand)();
                return true;
            }
            if (e.pfnRangeCommand) {
                (target->*e.pfnRangeCommand)(nID);
                return true;
            }
        }
    }
    if (found && pCmdUI)
        pCmdUI->Enable(true);
    return found;
}
