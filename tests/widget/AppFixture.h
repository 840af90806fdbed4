#pragma once

// A running Tolvane for one test: the application object started on a command line, its
// frame and view, a scratch folder for files, and every message box recorded instead of shown.

#include "app/TolvaneApp.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "view/TolvaneView.h"

#include "platform/Dialog.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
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
        CDialog::SetTestHook(nullptr);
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
    static QString SettingsPath()
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Pemu/Tolvane.conf");
    }

    // Sends a key to the view as the keyboard would.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(view(), key, mods);
    }

    QTemporaryDir dir;
    std::unique_ptr<CTolvaneApp> app;
    bool started = false;
    std::vector<MessageBoxRecord> boxes;
};
