#pragma once

// Asks which checksums to compute over which range, and shows the values of the last run: the
// selection (while there is one) or the whole file, a box for every algorithm, the parametrised
// CRC's parameters, and a table of results that Ctrl+C copies as "NAME: VALUE" lines. The
// choice of algorithms and the CRC's parameters are remembered in the settings from one
// "Вычислить" to the next, also across runs of the program.

#include "checksum/RangeChecksums.h"
#include "document/FileOffset.h"

#include "platform/Dialog.h"

#include <QString>
#include <vector>

class QObject;
class QPoint;

class CChecksumDlg : public CDialog
{
public:
    // Reads the remembered choice (CRC-32, MD5, SHA-1 and SHA-256 the first time).
    explicit CChecksumDlg(QWidget* pParent = nullptr);

    // Set by the caller before DoModal.
    bool m_bHasSelection = false;
    FileOffset m_nSelectionStart = 0;
    FileOffset m_nSelectionLength = 0;
    FileOffset m_nFileLength = 0;
    std::vector<ChecksumValue> m_results;  // shown in the table

    // Exchanged with the controls.
    int m_nRange = 0;  // 0 = the selection, 1 = the whole file
    std::vector<ChecksumId> m_chosen;  // in the catalogue's order
    CrcParameters m_custom;

    // After OK ("Вычислить"): what to compute.
    ChecksumRequest Request() const;

    // The rows as the clipboard gets them: "NAME: VALUE", one a line.
    static QString RowsText(const std::vector<ChecksumValue>& rows);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnControlNotify(int nID, Notify code) override;

private:
    void ExchangeCrc(CDataExchange* pDX);
    void EnableCrcFields();
    void FillResults();
    void CopyRows();
    void ShowValueMenu(const QPoint& at);
    void SaveChoice() const;

    QString m_strPoly, m_strInit, m_strXorout;
    int m_nWidth = 0, m_bRefin = 0, m_bRefout = 0;
    QObject* m_pCopyKeys = nullptr;
    friend class ChecksumCopyKeys;
};
