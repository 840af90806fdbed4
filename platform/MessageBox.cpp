#include "platform/MessageBox.h"

#include "platform/MessageText.h"
#include "platform/Resources.h"
#include "platform/TestHooks.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

namespace {

MessageBoxHook g_hook;
MessageBoxAnswerHook g_answerHook;
std::function<void()> g_beepHook;

// Shows the box and returns whether Yes was its answer (OK for a box without a question).
bool Show(const MessageBoxRecord& record, QWidget* owner)
{
    if (g_hook) {
        g_hook(record);
        if (!record.question)
            return true;
        return g_answerHook ? g_answerHook(record) : record.defaultYes;
    }
    // On a platform without a screen anyone can see (offscreen, minimal) a modal box could
    // never be answered and the program would hang in it: the text goes to stderr instead, and
    // a question takes its default answer.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(record.caption), qPrintable(record.text));
        return !record.question || record.defaultYes;
    }
    if (!owner)
        owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                  : QApplication::activeWindow();
    const int answer = AfxCreateMessageBox(record, owner)->exec();
    return !record.question || answer == QMessageBox::Yes;
}

}  // namespace

void AfxSetMessageBoxHook(MessageBoxHook hook)
{
    g_hook = std::move(hook);
}

void AfxSetMessageBoxAnswerHook(MessageBoxAnswerHook hook)
{
    g_answerHook = std::move(hook);
}

void AfxSetBeepHook(std::function<void()> hook)
{
    g_beepHook = std::move(hook);
}

void AfxMessageBeep()
{
    if (g_beepHook)
        g_beepHook();
    else
        QApplication::beep();
}

void AfxMessageBox(const QString& text, MsgIcon icon, QWidget* owner)
{
    Show({AfxLoadString(AFX_IDS_APP_TITLE), text, icon}, owner);
}

bool AfxQuestionBox(const QString& text, MsgIcon icon, bool defaultYes, QWidget* owner)
{
    return Show({AfxLoadString(AFX_IDS_APP_TITLE), text, icon, true, defaultYes}, owner);
}

std::unique_ptr<QMessageBox> AfxCreateMessageBox(const MessageBoxRecord& record, QWidget* owner)
{
    auto box = std::make_unique<QMessageBox>(record.icon == MsgIcon::Stop      ? QMessageBox::Critical
                                             : record.icon == MsgIcon::Warning ? QMessageBox::Warning
                                                                               : QMessageBox::NoIcon,
                                             record.caption, QString(),
                                             record.question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                                             owner);
    if (record.question) {
        box->setDefaultButton(record.defaultYes ? QMessageBox::Yes : QMessageBox::No);
        // Esc and the close box answer No, whatever the default.
        box->setEscapeButton(QMessageBox::No);
    }
    box->setTextFormat(Qt::PlainText);
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The label of the box, where Qt names it, tells the font the text is drawn in.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFontMetrics fm = label ? label->fontMetrics() : box->fontMetrics();
    // Narrow enough that Qt's own limit on a box's width never has to wrap the lines again, and
    // at most half the screen high, which leaves room for the icon, the button and the frame.
    const int width = std::max(160, std::min(area.width() * 2 / 5, 400));
    const int maxLines = std::max(3, area.height() / 2 / std::max(fm.lineSpacing(), 1));
    box->setText(FitMessageText(record.text, fm, width, maxLines));
    return box;
}
