#pragma once

// Asks what to find and what to put in its place, as the find dialog asks what to find (bytes
// as hexadecimal pairs or text in the character column's code page, case-blind or not), with a
// second entry that must take exactly as many bytes. Its three buttons act without closing it:
// "Найти далее" and "Заменить" hand their action to the caller (m_onAction) and the dialog stays
// for the next; "Заменить все" ends it, and the caller replaces every hit. The view keeps one for
// the whole run, so the entries and the choices stay as the user left them.

#include "platform/Dialog.h"

#include <QString>

#include <functional>
#include <vector>

class CReplaceDlg : public CDialog
{
public:
    explicit CReplaceDlg(QWidget* pParent = nullptr);

    QString m_strFind;
    QString m_strWith;
    int m_nMode = 0;        // 0 = bytes (HEX), 1 = text
    int m_bMatchCase = 0;   // text only

    // Set by the caller before DoModal, as for the find dialog.
    const unsigned char* m_pCharTable = nullptr;
    QString m_strCodePage;
    // Called, the entries read and good, for IDC_REPLACE_FIND_NEXT and IDC_REPLACE_ONE.
    std::function<void(int action)> m_onAction;

    // After a button: the pattern's and the replacement's bytes (not folded).
    std::vector<unsigned char> m_find;
    std::vector<unsigned char> m_with;

    // Reads both entries as the buttons do: an empty string when they are good, else the message
    // that says what is wrong, and which entry (0 what to find, 1 the replacement).
    static QString ParseEntries(const QString& find, const QString& with, int mode, const unsigned char* charTable,
                                const QString& codePage, std::vector<unsigned char>& findBytes,
                                std::vector<unsigned char>& withBytes, int& field);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnControlNotify(int nID, Notify code) override;

private:
    void EnableMatchCase();
};
