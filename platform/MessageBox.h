#pragma once

// Every message box of a program goes through here: a caption, a text, an icon and an OK
// button. Tests answer the boxes without showing them through platform/TestHooks.h.

#include "platform/Afx.h"

#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

struct MessageBoxRecord {
    QString caption;
    QString text;
    MsgIcon icon;
};

// Shows the box modally over owner (the active window when null); the caption is the
// application's name.
void AfxMessageBox(const QString& text, MsgIcon icon, QWidget* owner = nullptr);

// The box AfxMessageBox shows, not yet shown: its text broken and, where needed, shortened so
// that the whole box and its button fit the screen it will be shown on.
std::unique_ptr<QMessageBox> AfxCreateMessageBox(const MessageBoxRecord& record, QWidget* owner);
