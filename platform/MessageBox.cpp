#include "platform/MessageBox.h"

#include "platform/Resources.h"

#include <QApplication>
#include <QMessageBox>

namespace {
MessageBoxHook g_hook;
}

void AfxSetMessageBoxHook(MessageBoxHook hook)
{
    g_hook = std::move(hook);
}

void AfxMessageBox(const QString& text, MsgIcon icon, QWidget* owner)
{
    MessageBoxRecord record{AfxLoadString(AFX_IDS_APP_TITLE), text, icon};
    if (g_hook) {
        g_hook(record);
        return;
    }
    if (!owner)
        owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                  : QApplication::activeWindow();
    QMessageBox box(icon == MsgIcon::Stop      ? QMessageBox::Critical
                    : icon == MsgIcon::Warning ? QMessageBox::Warning
                                               : QMessageBox::NoIcon,
                    record.caption, record.text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
