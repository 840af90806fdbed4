#include "view/TypingCommands.h"

#include "document/TolvaneDoc.h"
#include "res/Resource.h"
#include "view/TolvaneView.h"
#include "view/input/CharMessages.h"
#include "view/input/PasteParse.h"

#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/WinApp.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Where input mode is remembered between runs.
const QString kSection = QStringLiteral("Settings");
const QString kInputMode = QStringLiteral("InputMode");

}  // namespace

CTypingCommands::CTypingCommands(CTolvaneView* view)
    : m_pView(view), m_state(view->m_nRadix, 0), m_encoder(view->m_pCharTable.get())
{
    if (CWinApp* app = AfxGetApp())
        m_bOn = app->GetProfileInt(kSection, kInputMode, 0) != 0;
}

bool CTypingCommands::CanWrite() const
{
    const CTolvaneDoc* doc = m_pView->GetDocument();
    return m_pView->CanChangeValue() && doc->GetPathState() == CFileWatcher::PathState::Same;
}

QString CTypingCommands::CodePageName() const
{
    return m_pView->m_nCharset == 0 ? QStringLiteral("DOS") : QStringLiteral("WINDOWS");
}

void CTypingCommands::OnUpdateInputMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanWrite());
    pCmdUI->SetCheck(m_bOn);
}

void CTypingCommands::OnInputMode()
{
    m_bOn = !m_bOn;
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, kInputMode, m_bOn ? 1 : 0);
    Follow();
    Remake();
}

void CTypingCommands::Remake()
{
    // The caret shows the mode: one digit wide over the digit typing replaces.
    m_pView->CreateViewCaret();
    m_pView->PlaceCaret();
}

void CTypingCommands::Reset()
{
    m_state = CTypingState(m_pView->m_nRadix, m_pView->m_nFileLength);
    m_bEscTaken = false;
}

void CTypingCommands::Abandon()
{
    if (!m_state.IsHalfTyped())
        return;
    const FileOffset offset = m_state.Offset();
    m_state.Escape();
    ShowByte(offset, m_state.OriginalValue());
    Remake();
}

void CTypingCommands::SetFileLength(FileOffset length)
{
    // A byte half typed past the new end is dropped: writing it would lengthen the file.
    m_state.SetFileLength(length);
}

void CTypingCommands::SetRadix(int radix)
{
    Write(m_state.SetRadix(radix));
}

void CTypingCommands::SetCodePage()
{
    m_encoder = CCharEncoder(m_pView->m_pCharTable.get());
}

int CTypingCommands::CaretDigit() const
{
    if (!IsActive() || m_pView->m_nPane != 0)
        return 0;
    const FileOffset at = m_pView->m_nTopOffset + m_pView->m_nCaret;
    return m_state.Offset() == at ? m_state.Digit() : 0;
}

void CTypingCommands::Overlay(FileOffset top, unsigned char* data, int count) const
{
    if (!m_state.IsHalfTyped())
        return;
    const FileOffset i = m_state.Offset() - top;
    if (i >= 0 && i < count)
        data[i] = m_state.EditedValue();
}

void CTypingCommands::Follow()
{
    Write(m_state.Place(m_pView->m_nTopOffset + m_pView->m_nCaret));
}

void CTypingCommands::BeforeMove(FileOffset offset)
{
    Write(m_state.Place(offset));
}

void CTypingCommands::Commit()
{
    Write(m_state.Commit());
}

void CTypingCommands::ShowByte(FileOffset offset, unsigned char value)
{
    CTolvaneView& v = *m_pView;
    const FileOffset i = offset - v.m_nTopOffset;
    if (!v.m_pPageData || !v.m_pPageText || i < 0 || i >= v.m_nPageBytes || offset >= v.m_nFileLength)
        return;
    const int index = int(i);
    v.m_pPageData[size_t(index)] = value;
    const PageGeometry g{v.m_nRows, v.m_nBytesPerLine, v.m_nPageBytes, v.m_nLineLength, v.m_nAddressDigits};
    FormatPageByte(v.m_pPageText.get(), index, value, g, v.m_nRadix, v.m_pCharTable.get());
    // The byte's digits and its character; a column more on either side for ink that reaches
    // past a cell.
    const int w = v.m_nCharWidth;
    const int y = (index / g.bytesPerLine) * v.m_nLineHeight;
    const int col = index % g.bytesPerLine;
    const int digits = NumericColumn(g) + col * (v.m_nDigits + 1);
    const int character = g.lineLength - g.bytesPerLine - 1 + col;
    v.InvalidateRect(QRect((digits - 1) * w, y, (v.m_nDigits + 2) * w, v.m_nLineHeight));
    v.InvalidateRect(QRect((character - 1) * w, y, 3 * w, v.m_nLineHeight));
}

void CTypingCommands::Write(const std::optional<TypedByte>& typed)
{
    if (!typed)
        return;
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (!doc)
        return;
    bool written = false;
    try {
        written = doc->WriteBytes(typed->offset, &typed->value, 1,
                                  typed->startsStep ? CTolvaneDoc::UndoStep::New : CTolvaneDoc::UndoStep::JoinLast);
    } catch (const CFileException& e) {
        AfxReportFileException(e);
    }
    if (written) {
        ShowByte(typed->offset, typed->value);
        return;
    }
    // Not written: the page shows what the file holds.
    unsigned char onDisk = m_state.OriginalValue();
    AfxCallHandler([&] { doc->ReadBlock(typed->offset, &onDisk, 1); });
    ShowByte(typed->offset, onDisk);
}

void CTypingCommands::Step(int byteStep)
{
    CTolvaneView& v = *m_pView;
    if (byteStep != 0) {
        // As the Left or Right key moves the caret, scrolling by a line past the page's edge.
        const FileOffset T0 = v.m_nTopOffset;
        const KeyStep step = ApplyKey(byteStep < 0 ? VK_LEFT : VK_RIGHT, false, v.m_nTopOffset, v.m_nCaret,
                                      v.m_nFileLength, v.m_nPageBytes, v.m_nBytesPerLine);
        v.m_nTopOffset = step.top;
        v.m_nCaret = step.caret;
        if (v.m_nTopOffset != T0) {
            v.UpdateScrollPos();
            v.BuildPageText();
            v.Invalidate();
        }
    }
    v.PlaceCaret();
    // Typing moves the caret as a key without Shift does: a selection ends.
    v.EndSelection();
    v.ShowByteInfo();
}

bool CTypingCommands::OnKeyDown(UINT nChar)
{
    // With Shift the arrows select, byte by byte, as outside input mode.
    if ((nChar != VK_LEFT && nChar != VK_RIGHT) || !IsActive() || m_pView->m_nPane != 0 || m_pView->m_bCtrlDown
        || AfxIsKeyDown(VK_SHIFT))
        return false;
    Follow();
    const TypingOutcome out = nChar == VK_LEFT ? m_state.Left() : m_state.Right();
    Write(out.write);
    if (out.result == TypingResult::Accepted)
        Step(out.byteStep);
    return true;
}

bool CTypingCommands::OnChar(UINT nChar)
{
    if (!IsActive() || !m_pView->m_pPageData)
        return false;
    Follow();
    CTolvaneView& v = *m_pView;
    const char32_t ch = char32_t(nChar);
    TypingOutcome out;
    if (v.m_nPane == 0) {
        out = m_state.TypeDigit(ch, v.m_pPageData[size_t(v.m_nCaret)]);
        if (out.result == TypingResult::Refused) {
            AfxMessageBeep();
            return true;
        }
    } else {
        const EncodedChar encoded = m_encoder.Encode(ch);
        if (encoded.kind == CharEncoding::NotInCodePage) {
            AfxMessageBeep();
            AfxGetMainWnd()->SetMessageText(NotInCodePageMessage(ch, CodePageName()));
            return true;
        }
        if (encoded.kind == CharEncoding::Byte)
            out = m_state.TypeByte(encoded.byte);
    }
    if (out.result != TypingResult::Accepted)
        return false;
    if (out.write)
        Write(out.write);
    else if (m_state.IsHalfTyped())
        ShowByte(m_state.Offset(), m_state.EditedValue());
    Step(out.byteStep);
    return true;
}

bool CTypingCommands::OnEscape(bool bRepeat)
{
    if (bRepeat)
        return m_bEscTaken;
    m_bEscTaken = false;
    if (!m_state.IsHalfTyped())
        return false;
    const FileOffset offset = m_state.Offset();
    m_state.Escape();
    // The byte as the file holds it now, which another program may have changed meanwhile.
    unsigned char onDisk = m_state.OriginalValue();
    if (CTolvaneDoc* doc = m_pView->GetDocument())
        AfxCallHandler([&] { doc->ReadBlock(offset, &onDisk, 1); });
    ShowByte(offset, onDisk);
    m_pView->PlaceCaret();
    m_pView->ShowByteInfo();
    m_bEscTaken = true;
    return true;
}

void CTypingCommands::OnPaste()
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (!doc || !CanWrite())
        return;
    CTolvaneView& v = *m_pView;
    const QString text = QGuiApplication::clipboard()->text();
    const PasteParse parse = v.m_nPane == 0 ? ParseNumericPaste(text, v.m_nRadix)
                                            : ParseCharacterPaste(text, v.m_pCharTable.get());
    if (!parse.ok()) {
        AfxMessageBox(PasteParseMessage(parse, v.m_nRadix, CodePageName()), MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    // Measured against the file as it is now: another program may have cut it since the page
    // was read.
    v.FollowFile();
    const FileOffset offset = v.m_nTopOffset + v.m_nCaret;
    const QString beyond = PasteRangeMessage(offset, qint64(parse.bytes.size()), v.m_nFileLength);
    if (!beyond.isEmpty()) {
        AfxMessageBox(beyond, MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    // One write: one record, one sync of the file, one undo step. A failure ends the command.
    if (!doc->WriteBytes(offset, parse.bytes.data(), parse.bytes.size()))
        return;
    v.BuildPageText();
    v.ShowByteInfo();
    v.Invalidate();
}
