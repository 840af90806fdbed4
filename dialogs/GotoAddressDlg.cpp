#include "dialogs/GotoAddressDlg.h"

#include "dialogs/NumberParsing.h"
#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/Runtime.h"

#include <QDialog>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

CGotoAddressDlg::CGotoAddressDlg(QWidget* pParent) : CDialog(IDD_GOTO_ADDRESS, pParent) {}

void CGotoAddressDlg::DoDataExchange(CDataExchange* pDX)
{
    // The radix is stored before the text is read: an OK that fails on the text keeps the
    // radix choice, one that fails only the range check keeps the number too.
    DDX_Radio(pDX, IDC_DEC, m_nNumberBase);
    if (m_bLargeFile) {
        ExchangeLargeAddress(pDX);
        return;
    }
    // An address kept from a larger file shows as the nearest 32-bit number, which lies past
    // the end of any file these rules serve, as the address did.
    int address = int(std::clamp<std::int64_t>(m_nAddress, INT_MIN, INT_MAX));
    if (m_nNumberBase == 0) {
        DDX_Text(pDX, IDC_ADDRESS, address);
    } else if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_ADDRESS, Rt::Itoa(address, 16));
    } else {
        pDX->PrepareEditCtrl(IDC_ADDRESS);
        const TextParse parsed = ParseAddressText(GetDlgItemText(IDC_ADDRESS), m_nNumberBase);
        if (!parsed.value) {
            AfxMessageBox(parsed.message, MsgIcon::Warning, GetWindow());
            pDX->Fail();
        }
        address = *parsed.value;
    }
    if (pDX->m_bSaveAndValidate)
        m_nAddress = address;
    DDV_MinMaxInt(pDX, address, 0, INT_MAX);
}

void CGotoAddressDlg::ExchangeLargeAddress(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate) {
        // HEX shows the 64-bit pattern, so a negative number kept from a failed OK reads as
        // the digits that were typed.
        SetDlgItemText(IDC_ADDRESS, m_nNumberBase == 0 ? QString::number(m_nAddress)
                                                       : QString::number(std::uint64_t(m_nAddress), 16));
        return;
    }
    pDX->PrepareEditCtrl(IDC_ADDRESS);
    const WideTextParse parsed = ParseLargeAddressText(GetDlgItemText(IDC_ADDRESS), m_nNumberBase);
    if (!parsed.value) {
        AfxMessageBox(parsed.message, MsgIcon::Warning, GetWindow());
        pDX->Fail();
    }
    m_nAddress = *parsed.value;
    if (const std::optional<QString> range = RangeMessage(m_nAddress, 0, kLargestAddress)) {
        AfxMessageBox(*range, MsgIcon::Warning, GetWindow());
        pDX->Fail();
    }
}

bool CGotoAddressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // 19 characters hold every offset up to 9223372036854775807.
    LimitText(IDC_ADDRESS, m_bLargeFile ? 19 : 10);
    return true;
}
