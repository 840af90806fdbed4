#pragma once

// The application: settings, the recent-file list, the document template and start-up.

#include "platform/WinApp.h"

class CTolvaneApp : public CWinApp
{
public:
    CTolvaneApp();

    bool InitInstance() override;
    bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
    QString GetUsageText() const override;
    QString GetVersionText() const override;
    long long GetDescriptorsNeeded() const override;

    void OnAppAbout();
    void OnFileNewCmd() { OnFileNew(); }
    void OnFileOpenCmd() { OnFileOpen(); }
    void OnFileOpenReadOnlyCmd() { OnFileOpen(OpenMode::ReadOnly); }

private:
    // At start-up: the journals whose files no longer exist under their identity go.
    void RemoveOrphanJournals();
};


