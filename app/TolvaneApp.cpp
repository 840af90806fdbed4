#include "app/TolvaneApp.h"

#include "app/AboutDlg.h"
#include "app/Version.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "journal/JournalException.h"
#include "journal/JournalFolder.h"
#include "journal/JournalStop.h"
#include "res/Resource.h"
#include "view/CompareCommands.h"
#include "view/TolvaneView.h"

#include "platform/CommandLineInfo.h"
#include "platform/DocTemplate.h"
#include "platform/FrameWnd.h"
#include "platform/QtTranslation.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/TerminationSignals.h"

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
        OnCommand(ID_FILE_OPEN_READ_ONLY, &A::OnFileOpenReadOnlyCmd),
    };
    if (DispatchCommand<A>(this, kMap, nID, pCmdUI))
        return true;
    return CWinApp::OnCmdMsg(nID, pCmdUI);
}

bool CTolvaneApp::InitInstance()
{
    // The interface is Russian, whatever the system's language: so are Qt's own labels and
    // buttons in the file dialog, the message boxes and the context menus.
    AfxInstallQtTranslation(QStringLiteral("ru"));
    SetRegistryKey("Pemu");
    LoadStdProfileSettings(4);
    AddDocTemplate(CSingleDocTemplate::Create<CTolvaneDoc, CMainFrame, CTolvaneView>(IDR_MAINFRAME));
    RemoveOrphanJournals();

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return false;
    // "--compare FIRST SECOND": the second file beside the first, once the first is shown. One
    // that cannot be opened is reported as an open is, and the first stays shown alone.
    if (cmdInfo.m_bCompare && !cmdInfo.m_strCompareFileName.isEmpty()) {
        if (auto* view = dynamic_cast<CTolvaneView*>(m_pMainWnd->GetActiveView()))
            AfxCallHandler([&] { view->Compare().Open(cmdInfo.m_strCompareFileName); });
    }

    m_pMainWnd->show();
    m_pMainWnd->update();
    return true;
}

void CTolvaneApp::RemoveOrphanJournals()
{
    // The journals of files that are gone hold old bytes nobody can undo into any more. A
    // signal to end stops the reading of journals here and at every later open.
    SetJournalStopCheck(&CTerminationSignals::Requested);
    try {
        CJournalFolder folder;
        folder.Open(CJournalFolder::DefaultPath(), false);
        folder.RemoveOrphans();
    } catch (const CJournalException&) {
        // No folder yet, or none that may be used: there is nothing to remove.
    }
}

void CTolvaneApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

QString CTolvaneApp::GetUsageText() const
{
    // Russian, as every other word of the program; the options themselves are names, not words.
    return QStringLiteral(
        "Использование: tolvane [-r] [--] [ФАЙЛ]\n"
        "       tolvane [-r] --compare [--] ФАЙЛ ВТОРОЙ\n"
        "Редактирует байты существующего ФАЙЛА на месте; каждое изменение сразу записывается в файл.\n"
        "\n"
        "  -r, --read-only  открыть ФАЙЛ только для просмотра: ничего не записывается\n"
        "      --compare    сравнить ФАЙЛ с файлом ВТОРОЙ байт за байтом; ВТОРОЙ только для просмотра\n"
        "  -h, --help       показать эту справку и выйти\n"
        "      --version    показать версию и выйти\n"
        "  --               конец ключей: следующий аргумент - имя файла, даже если он начинается с '-'\n"
        "\n"
        "Код завершения: 0 при успехе, 1, если файл не удалось открыть или не хватает дескрипторов файлов.\n");
}

long long CTolvaneApp::GetDescriptorsNeeded() const
{
    // Counted on a running program (/proc/PID/fd) under a real X server: the standard three,
    // the X connection, a dozen wake-up descriptors of Qt's event loops and threads, the
    // termination pipe, the file watcher's inotify, the name check's sentinel (an inotify, an
    // epoll set and the mount table), the open file and its journal: 24 while a file is shown.
    // The settings file while it is read or written with its lock, the search's own handle on
    // the file, and two folders for a moment while the sentinel walks the path come and go. While
    // the Open dialog shows, a second inotify, its threads' wake-ups and the icon and MIME caches
    // make 28, and with the sentinel's walk 30 at the most. Below 27 Qt aborts in that dialog;
    // with a session bus, an input method or the accessibility bus a desktop adds a few
    // connections more. Twice the count leaves room.
    return 64;
}

QString CTolvaneApp::GetVersionText() const
{
    return QStringLiteral("tolvane %1\n").arg(QLatin1String(TolvaneVersion()));
}
