#pragma once

// The character chart: all 256 byte values as the view's character column shows them, 8 rows
// of 32, in a font chosen in the dialog. Returns the chosen cell's byte value.

#include "platform/Dialog.h"
#include "platform/Font.h"

#include <QString>

#include <array>
#include <memory>

class CSymbolDlg : public CDialog
{
public:
    explicit CSymbolDlg(QWidget* pParent = nullptr);
    ~CSymbolDlg() override;

    // The chart is filled column by column: item n shows byte (n mod 8) * 32 + n div 8.
    static int ByteOfItem(int item) { return (item % 8) * 32 + item / 8; }
    static int ItemOfByte(int byte) { return (byte % 32) * 8 + byte / 32; }

    int m_chSymbol = 0;
    const unsigned char* m_pCharTable = nullptr;  // the view's table, not owned
    // Where set, the character of each byte as Unicode (KOI8-R has no code-page-1251 table),
    // which wins over m_pCharTable; not owned.
    const std::array<char32_t, 256>* m_pCharacters = nullptr;
    // Where not empty, the encoding has no table of 256 characters: the chart is grey, takes no
    // choice, and says this in its tooltip.
    QString m_strNoTable;
    std::unique_ptr<CFont> m_pListFont;           // only while the dialog is open

    void OnSelChangeFont();
    void OnDblClkSymbolList();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnControlNotify(int nID, Notify code) override;
    void OnDestroyWindow() override;
};
