#include "app/TolvaneApp.h"

#include "app/AboutDlg.h"
#include "app/Version.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"
#include "view/TolvaneView.h"

#include "platform/CommandLineInfo.h"
#include "platform/DocTemplate.h"
#include "platform/FrameWnd.h"
#include "platform/Resources.h"

CTolvaneApp::CTolvaneApp()
{
    AfxSetResources(&TolvaneResources());
}

bool CTolvaneApp::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    using A = CTolvaneApp;
    static constexpr CommandMapEntry<A> kMap[] = {
        OnCommand(ID_APP_ABOUT, &A::OnAppAbout),
        OnCommand(ID_FILE_NEW, &A::OnFileNewCmd),
        OnCommand(ID_FILE_OPEN, &A::OnFileOpenCmd),
    };
    if (DispatchCommand<A>(this, kMap, nID, pCmdUI))
        return true;
    return CWinApp::OnCmdMsg(nID, pCmdUI);
}

bool CTolvaneApp::InitInstance()
{
    SetRegistryKey("Pemu");
    LoadStdProfileSettings(4);
    AddDocTemplate(CSingleDocTemplate::Create<CTolvaneDoc, CMainFrame, CTolvaneView>(IDR_MAINFRAME));

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return false;

    m_pMainWnd->show();
    m_pMainWnd->update();
    return true;
}

void CTolvaneApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

QString CTolvaneApp::GetUsageText() const
{
    return QStringLiteral(
        "Usage: tolvane [--] [FILE]\n"
        "Edit the bytes of an existing FILE in place; every change is written at once.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "  --             end of options: a later argument is a file name even if it starts with '-'\n"
        "\n"
        "Exit status: 0 on success, 1 when the file cannot be opened.\n");
}

QString CTolvaneApp::GetVersionText() const
{
    return QStringLiteral("tolvane %1\n").arg(QLatin1String(TolvaneVersion()));
}
