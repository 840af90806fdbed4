#pragma once

// Every message box of a program goes through here: a caption, a text, an icon and an OK
// button, or Yes and No for a question. Tests install a hook that records the box and answers
// it without showing anything.

#include "platform/Afx.h"

#include <QString>
#include <functional>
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

// The box AfxMessageBox shows, not yet shown: its text broken and, where needed, shortened so
// that the whole box and its button fit the screen it will be shown on.
std::unique_ptr<QMessageBox> AfxCreateMessageBox(const MessageBoxRecord& record, QWidget* owner);

using MessageBoxHook = std::function<void(const MessageBoxRecord&)>;
// Tests only: while set, boxes are handed to the hook instead of being shown, and a question
// gets its default answer unless an answer hook gives another.
void AfxSetMessageBoxHook(MessageBoxHook hook);
using MessageBoxAnswerHook = std::function<bool(const MessageBoxRecord&)>;
// Tests only: answers the questions the record hook sees; true is Yes.
void AfxSetMessageBoxAnswerHook(MessageBoxAnswerHook hook);
