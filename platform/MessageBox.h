#pragma once

// Every message box of a program goes through here: a caption, a text, an icon and an OK
// button, or Yes and No for a question. Tests answer the boxes without showing them through platform/TestHooks.h.

#include "platform/Afx.h"

#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

struct MessageBoxRecord {
    QString caption;
    QString text;
    MsgIcon icon;
    bool question = false;    // Yes and No instead of OK
    bool defaultYes = false;  // the button Enter presses, for a question
};

// Shows the box modally over owner (the active window when null); the caption is the
// application's name.
void AfxMessageBox(const QString& text, MsgIcon icon, QWidget* owner = nullptr);

// Asks a question with Yes and No over owner (the active window when null); true for Yes.
// Enter takes the default button; Esc and closing the box answer No.
bool AfxQuestionBox(const QString& text, MsgIcon icon, bool defaultYes, QWidget* owner = nullptr);

// The system's beep, for input refused without a box (MessageBeep).
void AfxMessageBeep();

// The box AfxMessageBox shows, not yet shown: its text broken and, where needed, shortened so
// that the whole box and its button fit the screen it will be shown on.
std::unique_ptr<QMessageBox> AfxCreateMessageBox(const MessageBoxRecord& record, QWidget* owner);
