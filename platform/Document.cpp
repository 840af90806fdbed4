/*
 * Keeps a document's path, title and modified flag, and passes changes on to its views. New, open
 * and close all clear the data through the virtual DeleteContents, which is empty here. Document
 * and view point at each other, so attaching and detaching set both ends.
 */
#include "platform/Document.h"

#include "platform/PathDisplay.h"
#include "platform/View.h"
#include "platform/WinApp.h"

#include <QFile>
#include <algorithm>

CDocument::~CDocument()
{
    // The views are not deleted here and may outlive the document, so none may keep a pointer to
    // it.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

void CDocument::DeleteContents()
{
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QByteArray&)
{
    DeleteContents();
    // The path is not stored here: IsOpenAs compares with the old one until SetPathName runs.
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocumentReadOnly(const QByteArray&)
{
    return false;
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
}

bool CDocument::SaveModified()
{
    return true;
}

bool CDocument::IsOpenAs(const QByteArray& path)
{
    // Linux names are case-sensitive, so the same file is the same bytes.
    return !path.isEmpty() && m_strPathName == path;
}

void CDocument::SetPathName(const QByteArray& path, bool bAddToMRU)
{
    m_strPathName = path;
    // For "/a/b.txt" the last slash is at 2, so the title comes from "b.txt"; without a slash the
    // whole path is used.
    const qsizetype slash = path.lastIndexOf('/');
    SetTitle(ShowableName(QFile::decodeName(slash < 0 ? path : path.mid(slash + 1))));
    if (bAddToMRU) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(path);
    }
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    for (CView* view : m_views)
        view->OnDocumentTitleChanged();
}

void CDocument::UpdateAllViews(CView* pSender, long lHint, void* pHint)
{
    // OnUpdate must not add or remove views, which would invalidate this loop's iterators.
    for (CView* view : m_views) {
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::AddView(CView* pView)
{
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    // Removes every entry for pView, should it have been added twice.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
    pView->m_pDocument = nullptr;
}
