#pragma once

// Driving a dialog's controls as the user does: typing into an edit and clicking a radio button.

#include "platform/Dialog.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

inline QLineEdit* Edit(CDialog& d, int id)
{
    return d.GetDlgItemAs<QLineEdit>(id);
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
