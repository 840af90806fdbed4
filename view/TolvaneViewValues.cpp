// The view's side of the values window: showing it, feeding it the bytes at the caret (at the
// selection's start while one exists), and writing a value typed into it.

#include "view/TolvaneView.h"

#include "view/ValuesWnd.h"

#include "document/TolvaneDoc.h"

#include "platform/Report.h"
#include "platform/WinApp.h"

#include <algorithm>

void CTolvaneView::OnViewValues()
{
    if (m_pValues && m_pValues->isVisible()) {
        m_pValues->hide();
        return;
    }
    if (!m_pValues) {
        m_pValues = std::make_unique<CValuesWnd>(window());
        m_pValues->fetch = [this] {
            CValuesWnd::Bytes shown;
            CTolvaneDoc* doc = GetDocument();
            if (!doc || !doc->HasFile() || m_page.FileLength() == 0)
                return shown;
            shown.hasFile = true;
            shown.offset = m_page.SelectionOrCaret();
            shown.count = int(std::min<FileOffset>(kMaxValueBytes, m_page.FileLength() - shown.offset));
            try {
                doc->ReadBlock(shown.offset, shown.bytes.data(), unsigned(shown.count));
            } catch (const CFileException&) {
                // The page's own read of the same file says so, once; the window shows no
                // value it could not read.
                shown.hasFile = false;
            }
            shown.writable = CanEdit();
            return shown;
        };
        m_pValues->write = [this](FileOffset offset, const QByteArray& bytes) {
            AfxCallHandler([&] {
                // One write of the whole value: one journal record, one undo step.
                if (CanEdit())
                    ApplyWrite(offset, std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                 size_t(bytes.size())));
            });
        };
    }
    m_pValues->ShowBeside();
}

void CTolvaneView::OnUpdateViewValues(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_pValues && m_pValues->isVisible());
}

void CTolvaneView::ShowValues()
{
    if (m_pValues)
        m_pValues->Follow();
}
