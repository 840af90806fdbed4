#pragma once

// Driving a dialog's controls as the user does: typing into an edit and clicking a radio button.

#include "platform/Dialog.h"
#include "platform/TestHooks.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

inline QLineEdit* Edit(CDialog& d, int id)
{
    return d.GetDlgItemAs<QLineEdit>(id);
}

// Runs `trigger` (a command, a key, a click) with `fill` acting on each dialog it opens. A
// dialog that fill leaves open is cancelled, so a failing check never hangs in a modal loop.
// Returns how many dialogs opened.
inline int WithDialog(const std::function<void()>& trigger, const std::function<void(CDialog&)>& fill)
{
    int opened = 0;
    AfxSetDialogHook([&](CDialog& d) {
        ++opened;
        QDialog* w = d.GetWindow();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000));
        fill(d);
        if (!d.IsEnded())
            d.ClickButton(IDCANCEL);
    });
    trigger();
    AfxSetDialogHook(nullptr);
    return opened;
}

// Replaces the edit's text by typing, as the user does after the dialog has selected it.
inline void Type(CDialog& d, int id, const QString& text)
{
    QLineEdit* edit = Edit(d, id);
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// A click on the button's indicator; the button must end up checked.
inline void ClickRadio(CDialog& d, int id)
{
    auto* radio = d.GetDlgItemAs<QRadioButton>(id);
    ASSERT_NE(radio, nullptr);
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    QTest::mouseClick(radio, Qt::LeftButton, {}, indicator.center());
    ASSERT_TRUE(radio->isChecked());
}
