#include "view/TypingCommands.h"

#include "document/TolvaneDoc.h"
#include "res/Resource.h"
#include "view/TolvaneView.h"
#include "view/input/CharMessages.h"
#include "view/input/ClipboardPaste.h"
#include "view/input/PasteParse.h"

#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "platform/Plural.h"
#include "platform/Resources.h"
#include "platform/Report.h"
#include "platform/WinApp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Where input mode is remembered between runs.
const QString kSection = QStringLiteral("Settings");
const QString kInputMode = QStringLiteral("InputMode");

}  // namespace

CTypingCommands::CTypingCommands(CTolvaneView* view)
    : m_pView(view), m_state(view->Page().Radix(), 0), m_encoder(view->Page().Encoding())
{
    if (CWinApp* app = AfxGetApp())
        m_bOn = app->GetProfileInt(kSection, kInputMode, 0) != 0;
}

bool CTypingCommands::IsActive() const
{
    return m_bOn && m_pView->CanEdit();
}

void CTypingCommands::OnInputMode()
{
    m_bOn = !m_bOn;
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, kInputMode, m_bOn ? 1 : 0);
    Follow();
    Remake();
    // Pane 0's idle text says the mode is on.
    m_pView->ShowMessagePane();
}

void CTypingCommands::Remake()
{
    // The caret shows the mode: one digit wide over the digit typing replaces.
    m_pView->CreateViewCaret();
    m_pView->PlaceCaret();
}

void CTypingCommands::Reset()
{
    m_state = CTypingState(m_pView->Page().Radix(), m_pView->Page().FileLength());
    m_bEscTaken = false;
}

void CTypingCommands::Abandon()
{
    if (!m_state.IsHalfTyped())
        return;
    const FileOffset offset = m_state.Offset();
    m_state.Escape();
    m_pView->ShowByteAt(offset, m_state.OriginalValue());
    Remake();
}

void CTypingCommands::SetFileLength(FileOffset length)
{
    // A byte half typed past the new end is dropped: writing it would lengthen the file.
    m_state.SetFileLength(length);
}

// The state may hand back a byte when the radix changes, and it is written here.
void CTypingCommands::SetRadix(int radix)
{
    Write(m_state.SetRadix(radix));
}

void CTypingCommands::SetCodePage()
{
    m_encoder = CCharEncoder(m_pView->Page().Encoding());
}

int CTypingCommands::CaretDigit() const
{
    if (!IsActive() || m_pView->Page().Pane() != 0)
        return 0;
    return m_state.Offset() == m_pView->CaretOffset() ? m_state.Digit() : 0;
}

// Puts the half-typed value over file bytes in data, where data[0] is the byte at offset top. With
// top 256 and a half-typed byte at 261, data[5] is replaced; a byte outside the count is left
// alone.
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
    Write(m_state.Place(m_pView->CaretOffset()));
}

// Takes the offset the caret is about to go to, where Follow takes the one it is on already.
void CTypingCommands::BeforeMove(FileOffset offset)
{
    Write(m_state.Place(offset));
}

void CTypingCommands::Commit()
{
    Write(m_state.Commit());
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
        written = m_pView->ApplyWrite(
            typed->offset, std::span<const unsigned char>(&typed->value, 1),
            {.step = typed->startsStep ? CTolvaneDoc::UndoStep::New : CTolvaneDoc::UndoStep::JoinLast, .follow = false, .refresh = false});
    } catch (const CFileException& e) {
        AfxReportFileException(e);
    }
    if (written) {
        m_pView->ShowByteAt(typed->offset, typed->value);
        return;
    }
    // Not written: the page shows what the file holds.
    unsigned char onDisk = m_state.OriginalValue();
    AfxCallHandler([&] { doc->ReadBlock(typed->offset, &onDisk, 1); });
    m_pView->ShowByteAt(typed->offset, onDisk);
}

void CTypingCommands::Step(int byteStep)
{
    const PageModel& page = m_pView->Page();
    PagePosition to = page.Position();
    if (byteStep != 0) {
        // As the Left or Right key moves the caret, scrolling by a line past the page's edge.
        const KeyStep step = ApplyKey(byteStep < 0 ? VK_LEFT : VK_RIGHT, false, to.top, to.caret, page.FileLength(),
                                      page.PageBytes(), page.BytesPerLine());
        to.top = step.top;
        to.caret = step.caret;
    }
    // Typing moves the caret as a key without Shift does: a selection ends. The caret goes to
    // its digit and the status shows the byte as typed, also where it stays on the byte.
    m_pView->MoveTo({.to = to, .select = PageMove::Select::End, .showCaret = true});
}

void CTypingCommands::TypeCharacter(char32_t ch, const CharBytes& bytes)
{
    const PageModel& page = m_pView->Page();
    const FileOffset offset = page.CaretOffset();
    const FileOffset room = page.FileLength() - offset;
    if (bytes.size > room) {
        AfxMessageBeep();
        m_pView->ShowNote(AfxLoadString(IDS_INPUT_CHAR_PAST_END)
                              .arg(QString::fromUcs4(&ch, 1))
                              .arg(bytes.size)
                              .arg(qlonglong(room)));
        return;
    }
    // The run of single bytes typed before ends here: the character is a step of its own.
    Write(m_state.Commit());
    bool written = false;
    try {
        written = m_pView->ApplyWrite(offset, std::span<const unsigned char>(bytes.bytes.data(), size_t(bytes.size)),
                                      {.follow = false});
    } catch (const CFileException& e) {
        AfxReportFileException(e);
    }
    if (!written)
        return;
    PagePosition to = m_pView->Page().Position();
    for (int k = 0; k < bytes.size; ++k) {
        const KeyStep step = ApplyKey(VK_RIGHT, false, to.top, to.caret, page.FileLength(), page.PageBytes(),
                                      page.BytesPerLine());
        to.top = step.top;
        to.caret = step.caret;
    }
    m_pView->MoveTo({.to = to, .select = PageMove::Select::End, .showCaret = true});
}

bool CTypingCommands::OnKeyDown(UINT nChar)
{
    // With Shift the arrows select, byte by byte, as outside input mode.
    if ((nChar != VK_LEFT && nChar != VK_RIGHT) || !IsActive() || m_pView->Page().Pane() != 0 || m_pView->IsCtrlDown()
        || AfxIsKeyDown(VK_SHIFT))
        return false;
    Follow();
    const TypingOutcome out = nChar == VK_LEFT ? m_state.Left() : m_state.Right();
    Write(out.write);
    if (out.result == TypingResult::Accepted)
        Step(out.byteStep);
    return true;
}

QString CTypingCommands::RefusalText(const TypingOutcome& out, char32_t ch)
{
    const QString digit = QString::fromUcs4(&ch, 1);
    switch (out.refusal) {
    case TypingRefusal::NotOfRadix: {
        static constexpr UINT kNotOf[] = {IDS_DIGIT_NOT_BIN, IDS_DIGIT_NOT_OCT, IDS_DIGIT_NOT_DEC};
        const int radix = m_state.Radix();
        return radix >= 0 && radix <= 2 ? AfxLoadString(kNotOf[radix]).arg(digit) : QString();
    }
    case TypingRefusal::TooLarge: return AfxLoadString(IDS_DIGIT_TOO_LARGE).arg(digit).arg(out.wouldBe);
    case TypingRefusal::PastEnd: return AfxLoadString(IDS_DIGIT_PAST_END);
    case TypingRefusal::None: break;
    }
    return QString();
}

bool CTypingCommands::OnChar(UINT nChar)
{
    if (!m_pView->Page().Data())
        return false;
    const char32_t ch = char32_t(nChar);
    if (!IsActive()) {
        // Input mode on over a file that takes no change: a character typed says why, where
        // it would otherwise do nothing at all.
        if (!m_bOn || ch < 0x20 || ch == 0x7F || m_pView->EditRefused() == EditRefusal::None)
            return false;
        m_pView->SayRefused(m_pView->EditRefused());
        return true;
    }
    Follow();
    const PageModel& page = m_pView->Page();
    TypingOutcome out;
    if (page.Pane() == 0) {
        out = m_state.TypeDigit(ch, page.CaretByte());
        if (out.result == TypingResult::Refused) {
            AfxMessageBeep();
            m_pView->ShowNote(RefusalText(out, ch));
            return true;
        }
    } else {
        const EncodedChar encoded = m_encoder.Encode(ch);
        if (encoded.kind == CharEncoding::NotInCodePage) {
            AfxMessageBeep();
            m_pView->ShowNote(NotInCodePageMessage(ch, page.CodePageName()));
            return true;
        }
        if (encoded.kind == CharEncoding::Byte && encoded.bytes.size > 1) {
            TypeCharacter(ch, encoded.bytes);
            return true;
        }
        if (encoded.kind == CharEncoding::Byte) {
            out = m_state.TypeByte(encoded.byte);
            if (out.result == TypingResult::Refused) {
                AfxMessageBeep();
                m_pView->ShowNote(RefusalText(out, ch));
                return true;
            }
        }
    }
    if (out.result != TypingResult::Accepted)
        return false;
    if (out.write)
        Write(out.write);
    else if (m_state.IsHalfTyped())
        m_pView->ShowByteAt(m_state.Offset(), m_state.EditedValue());
    Step(out.byteStep);
    return true;
}

bool CTypingCommands::OnEscape(bool bRepeat)
{
    if (bRepeat)
        return m_bEscTaken;
    m_bEscTaken = false;
    if (!m_state.IsHalfTyped()) {
        // Nothing to put back: in input mode Esc leaves it; only outside it is Esc the key to quit.
        if (!m_bOn)
            return false;
        OnInputMode();
        m_bEscTaken = true;
        return true;
    }
    PutBack();
    m_bEscTaken = true;
    return true;
}

bool CTypingCommands::PutBack()
{
    if (!m_state.IsHalfTyped())
        return false;
    const FileOffset offset = m_state.Offset();
    m_state.Escape();
    // The byte as the file holds it now, which another program may have changed meanwhile.
    unsigned char onDisk = m_state.OriginalValue();
    if (CTolvaneDoc* doc = m_pView->GetDocument())
        AfxCallHandler([&] { doc->ReadBlock(offset, &onDisk, 1); });
    m_pView->ShowByteAt(offset, onDisk);
    m_pView->PlaceCaret();
    m_pView->ShowByteInfo();
    return true;
}

void CTypingCommands::CheckOnDisk()
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (!m_state.IsHalfTyped() || !doc)
        return;
    const FileOffset offset = m_state.Offset();
    unsigned char onDisk = m_state.OriginalValue();
    try {
        doc->ReadBlock(offset, &onDisk, 1);
    } catch (const CFileException&) {
        return;  // the page's own read, just after, says so
    }
    if (onDisk == m_state.OriginalValue())
        return;
    // Its digits were typed over a value that is gone: written, they would put half of a stale
    // byte over another program's.
    m_state.Escape();
    m_pView->ShowByteAt(offset, onDisk);
    m_pView->PlaceCaret();
    const QString address = QStringLiteral("%1")
                                .arg(std::uint64_t(offset), m_pView->Page().AddressDigits(), 16, QLatin1Char('0'))
                                .toUpper();
    m_pView->ShowNote(AfxLoadString(IDS_TYPING_CHANGED_OUTSIDE).arg(address));
}

void CTypingCommands::OnPaste()
{
    if (const EditRefusal why = m_pView->EditRefused(); why != EditRefusal::None) {
        m_pView->SayRefused(why);
        return;
    }
    const PageModel& page = m_pView->Page();
    // The clipboard's raw bytes where it has them, else its text as the pane reads it.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const PasteParse parse = data ? ParseClipboardPaste(*data, page.Pane(), page.Radix(), page.Encoding())
                                  : ParseNumericPaste(QString(), page.Radix());
    if (!parse.ok()) {
        AfxMessageBox(PasteParseMessage(parse, page.Radix(), page.CodePageName()), MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    // Measured against the file as it is now: another program may have cut it since the page
    // was read.
    m_pView->FollowFile();
    // Over a selection the paste starts at its first byte, whichever way it was made.
    const FileOffset offset = page.SelectionOrCaret();
    const FileOffset count = FileOffset(parse.bytes.size());
    const QString beyond = PasteRangeMessage(offset, qint64(count), page.FileLength());
    if (!beyond.isEmpty()) {
        AfxMessageBox(beyond, MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    // One write: one record, one sync of the file, one undo step. A failure ends the command.
    if (!m_pView->ApplyWrite(offset, parse.bytes))
        return;
    // The bytes pasted are selected, the caret on the first; the page stays where it can.
    const FileOffset last = offset + count - 1;
    if (offset >= page.Top() && offset - page.Top() < page.PageBytes())
        m_pView->MoveTo({.to = {page.Top(), int(offset - page.Top()), page.Pane()},
                         .select = PageMove::Select::Range,
                         .selectFrom = last});
    else
        m_pView->MoveToOffset(offset, PageMove::Select::Range, last);
    m_pView->ShowNote(AfxLoadString(IDS_PASTED).arg(CountOf(count, AfxLoadString(IDS_BYTE_FORMS))));
}
