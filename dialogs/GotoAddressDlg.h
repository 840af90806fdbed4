#pragma once

// Asks for a file offset in decimal or hexadecimal. The view keeps one for its whole life, so
// the radix and the address stay as the user left them.

#include "platform/Dialog.h"

class CGotoAddressDlg : public CDialog
{
public:
    explicit CGotoAddressDlg(QWidget* pParent = nullptr);

    int m_nNumberBase = -1;  // 0 = DEC, 1 = HEX
    int m_nAddress = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
};
