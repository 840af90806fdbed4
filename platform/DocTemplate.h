#pragma once

// The single-document template: makes the one document, its frame and its view, and opens
// files into that document, replacing what it held.

#include "platform/Afx.h"
#include "platform/Document.h"

#include <QByteArray>
#include <QString>
#include <functional>

class CFrameWnd;
class CView;

class CSingleDocTemplate
{
public:
    template <class Doc, class Frame, class View>
    static CSingleDocTemplate* Create(UINT nIDResource)
    {
        return new CSingleDocTemplate(
            nIDResource, [] { return static_cast<CDocument*>(new Doc); },
            [] { return static_cast<CFrameWnd*>(new Frame); }, [] { return static_cast<CView*>(new View); });
    }

    CSingleDocTemplate(UINT nIDResource, std::function<CDocument*()> newDoc,
                       std::function<CFrameWnd*()> newFrame, std::function<CView*()> newView);
    ~CSingleDocTemplate();

    // nullptr: a new, empty document. Otherwise opens path into the document for mode,
    // creating the document and frame first if there are none. A failure is reported here and
    // gives nullptr, with the previous document, if any, untouched.
    CDocument* OpenDocumentFile(const QByteArray* path, bool bMakeVisible = true, OpenMode mode = OpenMode::Edit);

    CDocument* GetDocument() const { return m_pOnlyDoc; }
    CFrameWnd* GetFrame() const { return m_pFrame; }
    // Field n (0-based) of the template's string, fields separated by newlines.
    QString GetDocString(int n) const;
    // Closes the document and destroys its frame, as the program ends.
    void CloseAllDocuments();

private:
    UINT m_nIDResource;
    std::function<CDocument*()> m_newDoc;
    std::function<CFrameWnd*()> m_newFrame;
    std::function<CView*()> m_newView;
    CDocument* m_pOnlyDoc = nullptr;
    CFrameWnd* m_pFrame = nullptr;
};
