#pragma once

// Asks for the pattern a fill repeats over the selection: bytes as hexadecimal pairs or text in
// the character column's code page, read as the find dialog reads its entry. The view keeps one
// for the whole run, so the entry and the mode stay as the user left them.

#include "platform/Dialog.h"

#include <QString>
#include <vector>

class CFillDlg : public CDialog
{
public:
    explicit CFillDlg(QWidget* pParent = nullptr);

    QString m_strPattern;
    int m_nMode = 0;  // 0 = bytes (HEX), 1 = text

    // Set by the caller before DoModal, as for the find dialog.
    const unsigned char* m_pCharTable = nullptr;
    QString m_strCodePage;

    // After OK: the pattern's bytes.
    std::vector<unsigned char> m_bytes;

    // Reads an entry as OK would: an empty string when it is good, else what is wrong with it.
    static QString ParseEntry(const QString& text, int mode, const unsigned char* charTable, const QString& codePage,
                              std::vector<unsigned char>& bytes);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
