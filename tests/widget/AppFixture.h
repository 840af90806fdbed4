#pragma once

// A running Tolvane for one test: the application object started on a command line, its
// frame and view, a scratch folder for files, and every message box recorded instead of shown.

#include "app/TolvaneApp.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "view/TolvaneView.h"
#include "view/ViewProbes.h"

#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/TestHooks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxSetMessageBoxHook([this](const MessageBoxRecord& r) { boxes.push_back(r); });
        QFile::remove(SettingsPath());
    }

    void TearDown() override
    {
        Stop();
        AfxSetDialogHook(nullptr);
        AfxSetMessageBoxAnswerHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
    }

    // Starts the program with these arguments; false when start-up failed.
    bool Start(std::vector<QByteArray> args = {})
    {
        app = std::make_unique<CTolvaneApp>();
        app->SetArguments(std::move(args));
        started = app->InitInstance();
        if (!started) {
            app->ExitInstance();
            return false;
        }
        if (frame()) {
            frame()->activateWindow();
            (void)QTest::qWaitForWindowActive(frame(), 2000);
        }
        return true;
    }

    // Ends the program as closing the window does, and writes the settings.
    void Stop()
    {
        if (!app)
            return;
        if (started) {
            if (frame())
                frame()->close();
            app->ExitInstance();
        }
        app.reset();
        started = false;
    }

    CMainFrame* frame() const { return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr; }
    CTolvaneView* view() const { return frame() ? dynamic_cast<CTolvaneView*>(frame()->GetActiveView()) : nullptr; }
    CTolvaneDoc* doc() const { return view() ? view()->GetDocument() : nullptr; }
    QString pane(int i) const { return frame()->m_wndStatusBar.GetPaneText(i); }

    // A file in the scratch folder with the given bytes; returns its path.
    QByteArray MakeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        return QFile::encodeName(path);
    }
    static QByteArray Counting(int n)
    {
        QByteArray b(n, 0);
        for (int i = 0; i < n; ++i)
            b[i] = char(i & 0xFF);
        return b;
    }
    static QByteArray ReadAll(const QByteArray& path)
    {
        QFile f(QFile::decodeName(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // count bytes from offset, or fewer where the file ends: read by a file handle of our own,
    // with pread, which takes any offset (QFile's arithmetic stops short of 2^63).
    static QByteArray ReadAt(const QByteArray& path, qint64 offset, int count)
    {
        QByteArray bytes(count, '\0');
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        const ssize_t n = ::pread(fd, bytes.data(), size_t(count), off_t(offset));
        ::close(fd);
        bytes.resize(n < 0 ? 0 : qsizetype(n));
        return bytes;
    }
    static QString SettingsPath()
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Pemu/Tolvane.conf");
    }

    // The view's client area as the window shows it: what the paints so far have put into the
    // window's backing store. grab() paints the widget afresh and so cannot tell whether a
    // repaint ever reached the window; this shows a missed one as the stale pixels it leaves.
    QImage Shown() const
    {
        QWidget* port = view()->viewport();
        const QPoint at = port->mapTo(frame(), QPoint(0, 0));
        const QPixmap shot =
            frame()->screen()->grabWindow(frame()->winId(), at.x(), at.y(), port->width(), port->height());
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Whether the window shows the page as the view would paint it now, caret cell aside (it
    // blinks on a timer of its own): false when a change of the page was never repainted.
    bool ShowsWhatItWouldPaint() const
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QImage shown = Shown();
        QImage fresh = view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.isNull() || shown.size() != fresh.size())
            return false;
        for (QImage* img : {&shown, &fresh}) {
            QPainter p(img);
            p.fillRect(view()->GetCaretRect(), Qt::magenta);
        }
        return shown == fresh;
    }

    // Sends a key to the view as the keyboard would.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(view(), key, mods);
    }

    // The user comes back to the main window, as the window manager gives it the focus again
    // after a menu or a dialog (the offscreen platform leaves no window active).
    void Activate()
    {
        QApplication::setActiveWindow(frame());
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame()->isActiveWindow(); }, 2000));
    }

    QTemporaryDir dir;
    std::unique_ptr<CTolvaneApp> app;
    bool started = false;
    std::vector<MessageBoxRecord> boxes;
};
