#pragma once

// Offers the display font's ten line heights. Made afresh for every use.

#include "platform/Dialog.h"

#include <QString>

class CFontSizeDlg : public CDialog
{
public:
    explicit CFontSizeDlg(QWidget* pParent = nullptr);

    QString m_strSize;  // decimal, set before opening and read back after OK

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
};
