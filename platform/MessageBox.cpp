#include "platform/MessageBox.h"

#include "platform/Resources.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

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
    // On a platform without a screen anyone can see (offscreen, minimal) a modal box could
    // never be answered and the program would hang in it: the text goes to stderr instead.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(record.caption), qPrintable(record.text));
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
