#pragma once

// Asks for a file offset in decimal or hexadecimal. The view keeps one for its whole life, so
// the radix and the address stay as the user left them.

#include "platform/Dialog.h"

#include <cstdint>

class CGotoAddressDlg : public CDialog
{
public:
    explicit CGotoAddressDlg(QWidget* pParent = nullptr);

    int m_nNumberBase = -1;  // 0 = DEC, 1 = HEX
    std::int64_t m_nAddress = 0;
    // Set by the view before each run: the open file has 2^31 bytes or more, so the edit takes
    // up to 19 characters and reads offsets of up to 63 bits. Otherwise the 32-bit rules hold.
    bool m_bLargeFile = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

private:
    void ExchangeLargeAddress(CDataExchange* pDX);
};
