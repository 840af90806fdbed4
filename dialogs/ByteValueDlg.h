#pragma once

// Asks for the new value of one byte, typed in binary, octal, decimal or hexadecimal. Made
// afresh for every change, so it remembers nothing between uses.

#include "platform/Dialog.h"

class CByteValueDlg : public CDialog
{
public:
    explicit CByteValueDlg(QWidget* pParent = nullptr);

    int m_nRadix = -1;  // 0 = BIN, 1 = OCT, 2 = DEC, 3 = HEX, as the view's radix
    int m_nValue = 0;   // 0..255 after OK

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
};
