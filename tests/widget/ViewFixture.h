#pragma once

// A running Tolvane whose view has a client area of a chosen size, so that the page geometry
// is known: with Liberation Mono at a line height of 16 a text column is 8 pixels wide, and a
// client of 632 x 256 (79 columns, 16 lines) gives 16 bytes per line in HEX and a page of 256.

#include "AppFixture.h"

#include <QScrollBar>

inline constexpr QSize kHexClient(632, 256);

// The Qt key that a virtual key of the key tables arrives as.
inline Qt::Key QtKeyFor(unsigned vk)
{
    switch (vk) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    default: return Qt::Key(vk);  // letters share their codes
    }
}

class ViewFixture : public AppFixture
{
protected:
    // Starts the program, brings the view's client to client and opens a file of these bytes.
    // The file is opened after the resize: a resize alone leaves the scroll bar's scale as the
    // last open set it.
    void StartOn(const QByteArray& bytes, QSize client = kHexClient)
    {
        path = MakeFile(QStringLiteral("data.bin"), bytes);
        ASSERT_TRUE(Start());
        ASSERT_EQ(view()->Page().CharWidth(), 8) << "the tests' pixel geometry needs Liberation Mono";
        ASSERT_EQ(view()->Page().LineHeight(), 16);
        SetClientSize(client);
        ASSERT_TRUE(app->OpenDocumentFile(path));
        ASSERT_EQ(view()->Page().FileLength(), FileOffset(bytes.size()));
        Settle();
    }

    void SetClientSize(QSize client)
    {
        for (int attempt = 0; attempt < 5 && view()->GetClientRect().size() != client; ++attempt) {
            QApplication::processEvents();
            frame()->resize(frame()->size() + client - view()->GetClientRect().size());
            QApplication::processEvents();
        }
        ASSERT_EQ(view()->GetClientRect().size(), client);
    }

    // Puts the page at top and the caret at index caret, as a move there leaves them.
    void PutAt(FileOffset top, int caret)
    {
        CTolvaneView* v = view();
        v->MoveTo({.to = {top, caret, v->Page().Pane()}, .reread = true});
        Settle();
    }

    // Lets pending paints and posted notifications run.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    int Builds() const { return ViewProbes::PageBuilds(); }
    int Draws() const { return ViewProbes::PageDraws(); }
    QScrollBar* Bar() const { return view()->verticalScrollBar(); }
    // The offset of the caret's byte in the file.
    FileOffset CaretOffset() const { return view()->CaretOffset(); }
    // Writes a marker into panes 1..6, so that a test sees whether they were rewritten.
    void MarkStatus()
    {
        for (int i = 1; i <= 6; ++i)
            frame()->m_wndStatusBar.SetPaneText(i, QStringLiteral("mark"), true);
    }
    bool StatusMarked() const
    {
        for (int i = 1; i <= 6; ++i) {
            if (pane(i) != QStringLiteral("mark"))
                return false;
        }
        return true;
    }

    QByteArray path;
};
