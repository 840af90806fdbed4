#pragma once

// A document: the data a program shows, with its path, its title and the views that show it.

#include "platform/CmdTarget.h"

#include <QByteArray>
#include <QString>
#include <vector>

class CView;
class CSingleDocTemplate;

// What a file is opened for: to change it, or only to look at it.
enum class OpenMode { Edit, ReadOnly };

class CDocument : public CCmdTarget
{
public:
    CDocument() = default;
    ~CDocument() override;

    // Clears the document's data; called before new data comes in and when it closes.
    virtual void DeleteContents();
    // Starts an empty document: DeleteContents, no path, not modified.
    virtual bool OnNewDocument();
    // Loads path. A failure may be raised as an exception; the caller reports it.
    virtual bool OnOpenDocument(const QByteArray& path);
    // Loads path only to be looked at. A document that cannot promise that refuses: false.
    virtual bool OnOpenDocumentReadOnly(const QByteArray& path);
    // Whether the document was opened only to be looked at.
    virtual bool IsReadOnly() const { return false; }
    // The mode an open of path (a canonical path) asked for in mode gets: a document may show
    // some files only for viewing until the user chooses otherwise.
    virtual OpenMode ModeFor(const QByteArray& /*path*/, OpenMode mode) { return mode; }
    // Closes the document for good (the program ends, or its frame goes).
    virtual void OnCloseDocument();
    // May the document's data be replaced? Asks nothing while the document is unmodified.
    virtual bool SaveModified();
    // Is the document the one open from path (a canonical path)? Opening it again then only
    // brings its window forward.
    virtual bool IsOpenAs(const QByteArray& path);

    // Sets the path (bytes, as the system knows it), titles the document with the file's
    // name and, when asked, adds the path to the application's recent-file list.
    virtual void SetPathName(const QByteArray& path, bool bAddToMRU = true);
    const QByteArray& GetPathName() const { return m_strPathName; }
    void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_strTitle; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // Tells every view but pSender that the document changed.
    void UpdateAllViews(CView* pSender, long lHint = 0, void* pHint = nullptr);
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_views; }

    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CSingleDocTemplate* pTemplate) { m_pDocTemplate = pTemplate; }

private:
    QByteArray m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
    std::vector<CView*> m_views;
    CSingleDocTemplate* m_pDocTemplate = nullptr;
};
