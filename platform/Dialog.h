#pragma once

// A modal dialog built from a template of the program's resources: controls with their ids,
// texts, styles and places in dialog units, data exchange between the dialog object's fields
// and its controls, and validation that keeps the dialog open on bad input.

#include "platform/Afx.h"
#include "platform/CmdTarget.h"

#include <QString>
#include <map>

class CDialog;
class QDialog;
class QWidget;
struct DialogResource;

// Thrown by CDataExchange::Fail; ends the exchange, not the dialog.
struct CUserException {};

class CDataExchange
{
public:
    CDataExchange(CDialog* pDlg, bool bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlg) {}

    // The control the next check is about: it gets the focus when the check fails.
    void PrepareCtrl(int nIDC);
    void PrepareEditCtrl(int nIDC);
    // The check failed: the focus goes to the prepared control (an edit's text selected) and
    // the exchange stops. The dialog stays open.
    [[noreturn]] void Fail();

    bool m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
};

class CDialog : public CCmdTarget
{
public:
    enum Notify { ButtonClicked, SelChange, DblClk };

    explicit CDialog(UINT nIDTemplate, QWidget* pParentWnd = nullptr);
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Builds the window, runs OnInitDialog and the modal loop; IDOK or IDCANCEL.
    virtual int DoModal();
    // Loads the fields into the controls. True: the focus goes to the first tab stop.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    // Save: controls -> fields with validation (false when a check failed). Load: fields -> controls.
    bool UpdateData(bool bSaveAndValidate = true);
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    // A control reported something (a button other than OK/Cancel, a list or combo change).
    virtual void OnControlNotify(int nID, Notify code);
    // The window is about to go, however the dialog ended.
    virtual void OnDestroyWindow();

    // The window and its controls, while the dialog is open.
    QDialog* GetWindow() const { return m_pWnd; }
    QWidget* GetDlgItem(int nID) const;
    template <class T>
    T* GetDlgItemAs(int nID) const
    {
        return qobject_cast<T*>(GetDlgItem(nID));
    }
    QString GetDlgItemText(int nID) const;
    void SetDlgItemText(int nID, const QString& text);
    // EM_LIMITTEXT: the edit takes at most nChars characters, typed or pasted.
    void LimitText(int nID, int nChars);
    // Clicks a button of the dialog as the user would (tests, and the default button).
    void ClickButton(int nID);
    UINT GetTemplateId() const { return m_nIDTemplate; }
    bool IsEnded() const { return m_bEnded; }

private:
    void Build(QDialog* wnd, const DialogResource& res);

    UINT m_nIDTemplate;
    QWidget* m_pParentWnd;
    QDialog* m_pWnd = nullptr;
    std::map<int, QWidget*> m_controls;
    int m_nResult = IDCANCEL;
    bool m_bEnded = false;
    bool m_bInLoop = false;
};

// Exchange functions, with the framework's messages for bad input.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, QString& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// A check box: 1 checked, 0 not.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBString(CDataExchange* pDX, int nIDC, QString& value);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MaxChars(CDataExchange* pDX, const QString& value, int nChars);

// Selects the first entry that begins with text, letters compared without regard to case,
// searching from the top. Returns the index or -1 (nothing selected then).
int AfxComboSelectString(class QComboBox* combo, const QString& text);
// Adds an entry; a sorted combo box keeps its entries in order, letters compared without regard
// to case.
int AfxComboAddString(class QComboBox* combo, const QString& text);
