#pragma once

// Small probes for the shell's tests: dropping a menu of the menu bar down as the user does,
// reading a menu as text, counting the keys that reach a widget, and answering the file dialog.

#include "platform/FrameWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTimer>

#include <vector>

// Menu `index` of the menu bar, counted from the left.
inline QMenu* TopMenu(const CFrameWnd* frame, int index)
{
    const QList<QAction*> titles = frame->menuBar()->actions();
    return index >= 0 && index < titles.size() ? titles[index]->menu() : nullptr;
}

// Drops menu `index` of the menu bar down, as a click on its title does: its update rules run.
inline QMenu* DropDown(CFrameWnd* frame, int index)
{
    QMenu* menu = TopMenu(frame, index);
    if (menu)
        frame->menuBar()->setActiveAction(menu->menuAction());
    return menu;
}

// The recent-file items of the File menu (the frame's first) as it drops down: the items between
// its first two separators.
inline std::vector<QAction*> RecentFileItems(CFrameWnd* frame)
{
    QMenu* file = DropDown(frame, 0);
    std::vector<QAction*> items;
    bool inside = false;
    for (QAction* a : file->actions()) {
        if (a->isSeparator()) {
            if (inside)
                break;
            inside = true;
        } else if (inside) {
            items.push_back(a);
        }
    }
    return items;
}

// Closes every open menu and lets the frame see that none is open any more.
inline void CloseMenus()
{
    for (int guard = 0; guard < 10 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The items of a menu as they read: "-" for a separator, ">" and the title for a submenu.
inline QStringList MenuTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << QStringLiteral(">") + a->text();
        else
            out << a->text();
    }
    return out;
}

// The submenu of `menu` titled `title`.
inline QMenu* Submenu(const QMenu* menu, const QString& title)
{
    for (const QAction* a : menu->actions()) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// Counts the key presses that reach a widget itself; the modifier keys' own presses, which
// QTest sends around a key with modifiers, do not count.
class KeyCounter : public QObject
{
public:
    explicit KeyCounter(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~KeyCounter() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            break;
        default:
            ++presses;
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

// Chooses path in a file dialog as a user types it into the dialog's name field and presses
// Enter. selectFile() would not do: it leaves the field alone while the field has the focus,
// which it gets as soon as the dialog's window is activated, so whether a file was chosen at
// all would depend on how fast the window came up.
inline void ChooseInFileDialog(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr) << "the file dialog has no name field";
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

// While it lives, every file dialog that comes up modally is recorded and then answered by
// `answer` (which must end it), so that a command that runs one returns.
class FileDialogAnswerer : public QObject
{
public:
    explicit FileDialogAnswerer(std::function<void(QFileDialog*)> answer = [](QFileDialog* d) { d->reject(); })
        : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // An answer that did not end the dialog would leave the test waiting for ever.
            if (dialog == m_last) {
                ADD_FAILURE() << "the file dialog is still open after its answer";
                dialog->reject();
                return;
            }
            m_last = dialog;
            titles << dialog->windowTitle();
            nameFilters = dialog->nameFilters();
            fileMode = dialog->fileMode();
            m_answer(dialog);
        });
        m_timer.start(5);
    }
    QStringList titles;
    QStringList nameFilters;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;

private:
    std::function<void(QFileDialog*)> m_answer;
    QTimer m_timer;
    QPointer<QFileDialog> m_last;
};
