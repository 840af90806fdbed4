#pragma once

// Asks what to find: bytes as hexadecimal pairs or text in the character column's code page,
// with or without regard to case, forward or backward. The view keeps one for the whole run,
// so the entry, the mode and the direction stay as the user left them.

#include "platform/Dialog.h"

#include "text/TextEncoding.h"

#include <QString>
#include <vector>

class CFindDlg : public CDialog
{
public:
    explicit CFindDlg(QWidget* pParent = nullptr);

    QString m_strFind;
    int m_nMode = 0;        // 0 = bytes (HEX), 1 = text
    int m_bMatchCase = 0;   // text only
    int m_nDirection = 0;   // 0 = forward, 1 = backward

    // Set by the caller before DoModal: the encoding the character column shows now (or the
    // table of its code page, which then wins) and the name of the encoding for messages.
    const unsigned char* m_pCharTable = nullptr;
    TextEncoding m_encoding = TextEncoding::Windows;
    QString m_strCodePage;

    // After OK: the entry as bytes in the file (not yet folded for a case-blind search).
    std::vector<unsigned char> m_bytes;

    // Reads an entry as the dialog's OK would; an empty string when it is good, else the
    // message that says what is wrong with it.
    static QString ParseEntry(const QString& text, int mode, const unsigned char* charTable,
                              const QString& codePage, std::vector<unsigned char>& bytes);
    static QString ParseEntry(const QString& text, int mode, TextEncoding encoding, const QString& codePage,
                              std::vector<unsigned char>& bytes);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

private:
    void EnableMatchCase();
};
