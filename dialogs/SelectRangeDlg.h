#pragma once

// Asks for a range of bytes to select: a start, and either its last byte or its length, in
// decimal or hexadecimal as the go-to dialog reads an address. The view keeps one for the whole
// run, so the entries and the choices stay as the user left them.

#include "dialogs/RangeRules.h"

#include "platform/Dialog.h"

#include <QString>

class CSelectRangeDlg : public CDialog
{
public:
    explicit CSelectRangeDlg(QWidget* pParent = nullptr);

    int m_nNumberBase = 1;  // 0 = DEC, 1 = HEX
    int m_nEndKind = 0;     // RangeEnd: 0 the last byte, 1 the length
    QString m_strStart;
    QString m_strSecond;
    // Set by the caller before DoModal.
    FileOffset m_nFileLength = 0;

    // After OK: the bytes to select, both included; m_strNote says where the range was cut
    // at the file's end (shown by the dialog before it closes), else empty.
    FileOffset m_nFirst = 0;
    FileOffset m_nLast = 0;
    QString m_strNote;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
};
