/*
 * Creates, reuses and takes down the one document and frame of a single-document program. The
 * first OpenDocumentFile builds the pair through the factories, and later calls load into the same
 * pair once SaveModified agrees. A first call that fails removes the pair again. m_pOnlyDoc and
 * m_pFrame are set and cleared together, in the end by CloseAllDocuments, which the destructor
 * also runs.
 */
#include "platform/DocTemplate.h"

#include "platform/Document.h"
#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/View.h"
#include "platform/WinApp.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

// The wait cursor for as long as a file is being opened.
class CWaitCursor
{
public:
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, std::function<CDocument*()> newDoc,
                                       std::function<CFrameWnd*()> newFrame,
                                       std::function<CView*()> newView)
    : m_nIDResource(nIDResource), m_newDoc(std::move(newDoc)), m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView))
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    CloseAllDocuments();
}

QString CSingleDocTemplate::GetDocString(int n) const
{
    // Picks the n-th newline-separated piece of the resource string, counted from 0; a piece that
    // does not exist comes back empty.
    return AfxLoadString(m_nIDResource).section(u'\n', n, n);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QByteArray* path, bool bMakeVisible, OpenMode mode)
{
    bool bCreated = false;
    CDocument* doc = m_pOnlyDoc;
    if (doc) {
        if (!doc->SaveModified())
            return nullptr;
    } else {
        doc = m_newDoc();
        doc->SetDocTemplate(this);
        bCreated = true;
        CCreateContext context{m_newView, doc};
        CFrameWnd* frame = m_newFrame();
        // The members are not set yet, so on failure the new pair is deleted here and the next
        // call starts afresh.
        if (!frame->LoadFrame(m_nIDResource, &context)) {
            AfxMessageBox(AfxLoadString(AFX_IDP_FAILED_TO_CREATE_DOC), MsgIcon::Stop);
            delete frame;
            delete doc;
            return nullptr;
        }
        m_pOnlyDoc = doc;
        m_pFrame = frame;
    }

    bool ok = false;
    if (!path) {
        const QString untitled = GetDocString(1).isEmpty() ? AfxLoadString(AFX_IDS_UNTITLED) : GetDocString(1);
        doc->SetTitle(untitled);
        AfxCallHandler([&] { ok = doc->OnNewDocument(); });
    } else {
        CWaitCursor wait;
        try {
            ok = mode == OpenMode::ReadOnly ? doc->OnOpenDocumentReadOnly(*path) : doc->OnOpenDocument(*path);
        } catch (const CFileException& e) {
            // wait is still alive here, and its destructor will pop one cursor. The wait cursor is
            // therefore swapped for an arrow while the message shows, rather than just removed,
            // which keeps the cursor stack balanced.
            QGuiApplication::restoreOverrideCursor();
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            AfxReportFileException(e);
            ok = false;
        }
        if (ok)
            doc->SetPathName(*path);
    }
    if (!ok) {
        // Only a pair made by this call is removed; a reused one stays open.
        if (bCreated) {
            m_pFrame->close();
            delete m_pFrame;
            m_pFrame = nullptr;
            delete m_pOnlyDoc;
            m_pOnlyDoc = nullptr;
        }
        return nullptr;
    }

    CWinApp* app = AfxGetApp();
    if (bCreated && app && !app->m_pMainWnd)
        app->m_pMainWnd = m_pFrame;
    m_pFrame->InitialUpdateFrame(doc, bMakeVisible);
    return doc;
}

void CSingleDocTemplate::CloseAllDocuments()
{
    if (m_pOnlyDoc) {
        m_pOnlyDoc->OnCloseDocument();
    }
    delete m_pFrame;  // destroys the view, which leaves the document
    m_pFrame = nullptr;
    delete m_pOnlyDoc;
    m_pOnlyDoc = nullptr;
}
