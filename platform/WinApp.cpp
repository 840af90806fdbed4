#include "platform/WinApp.h"

#include "platform/CommandLineInfo.h"
#include "platform/DescriptorLimit.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/File.h"
#include "platform/FileDialog.h"
#include "platform/FrameWnd.h"
#include "platform/RecentFileList.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/SettingsFile.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
CWinApp* g_app = nullptr;

QByteArray CurrentDirectory()
{
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
        if (getcwd(buf.data(), buf.size()))
            return QByteArray(buf.data());
        if (errno != ERANGE)
            return QByteArray("/");
        buf.resize(buf.size() * 2);
    }
}

// A line on stderr for the one who started the program: there may be no window to show it in.
void SayOnStderr(const QString& text)
{
    const QString program = AfxLoadString(AFX_IDS_APP_TITLE).toLower();
    std::fprintf(stderr, "%s: %s\n", program.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The folder that holds the file at path (an absolute path); empty for no path.
QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray();
    return slash == 0 ? QByteArray("/") : path.left(slash);
}
}  // namespace

CWinApp* AfxGetApp()
{
    return g_app;
}

CWinApp::CWinApp(const char* pszAppName)
{
    if (pszAppName)
        m_strAppName = QString::fromUtf8(pszAppName);
    g_app = this;
}

CWinApp::~CWinApp()
{
    m_pDocTemplate.reset();
    if (g_app == this)
        g_app = nullptr;
}

bool CWinApp::InitInstance()
{
    return true;
}

int CWinApp::ExitInstance()
{
    if (m_pDocTemplate)
        m_pDocTemplate->CloseAllDocuments();
    if (m_pRecentFileList) {
        if (std::unique_ptr<QSettings> settings = OpenProfile(ProfileAccess::Write)) {
            m_pRecentFileList->WriteList(*settings);
            settings->sync();
        }
    }
    return 0;
}

void CWinApp::SetRegistryKey(const char* pszCompany)
{
    m_strRegistryKey = QString::fromUtf8(pszCompany);
    if (m_strAppName.isEmpty())
        m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
}

QByteArray CWinApp::GetProfilePath() const
{
    // Qt's own rule for a user's settings (organisation folder, application file), spelt out so
    // that the path can be looked at before anything opens it.
    const QString company = m_strRegistryKey.isEmpty() ? QStringLiteral("Unknown Organization") : m_strRegistryKey;
    const QString app = m_strAppName.isEmpty() ? AfxLoadString(AFX_IDS_APP_TITLE) : m_strAppName;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(folder + u'/' + company + u'/' + app + QStringLiteral(".conf"));
}

std::unique_ptr<QSettings> CWinApp::OpenProfile(ProfileAccess access)
{
    if (m_bProfileRefused)
        return nullptr;
    // QSettings reads the file when it is constructed and writes a new file over it (over a link's
    // target) at sync: the path is looked at first, at either time, since it may have changed
    // while the program ran. Only this one file is read; Qt's fallbacks (a folder-wide file,
    // the system's defaults) hold nothing of ours and would be opened unexamined.
    const QByteArray path = GetProfilePath();
    QByteArray refused;
    if (AfxExamineSettingsFile(path) == SettingsFileKind::Other)
        refused = path;
    else if (access == ProfileAccess::Write && !AfxIsUsableSettingsLock(path))
        refused = path + ".lock";
    if (!refused.isEmpty()) {
        m_bProfileRefused = true;
        SayOnStderr(AfxLoadString(access == ProfileAccess::Read ? AFX_IDP_PROFILE_NOT_READ : AFX_IDP_PROFILE_NOT_WRITTEN)
                        .arg(QFile::decodeName(refused)));
        return nullptr;
    }
    return std::make_unique<QSettings>(QFile::decodeName(path), QSettings::IniFormat);
}

int CWinApp::GetProfileInt(const QString& section, const QString& entry, int nDefault)
{
    std::unique_ptr<QSettings> settings = OpenProfile(ProfileAccess::Read);
    if (!settings)
        return nDefault;
    bool ok = false;
    const int value = settings->value(section + u'/' + entry).toInt(&ok);
    return ok ? value : nDefault;
}

bool CWinApp::WriteProfileInt(const QString& section, const QString& entry, int nValue)
{
    std::unique_ptr<QSettings> settings = OpenProfile(ProfileAccess::Write);
    if (!settings)
        return false;
    settings->setValue(section + u'/' + entry, nValue);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QString CWinApp::GetProfileString(const QString& section, const QString& entry, const QString& strDefault)
{
    std::unique_ptr<QSettings> settings = OpenProfile(ProfileAccess::Read);
    if (!settings)
        return strDefault;
    const QVariant value = settings->value(section + u'/' + entry);
    return value.isValid() ? value.toString() : strDefault;
}

bool CWinApp::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    std::unique_ptr<QSettings> settings = OpenProfile(ProfileAccess::Write);
    if (!settings)
        return false;
    settings->setValue(section + u'/' + entry, value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

void CWinApp::LoadStdProfileSettings(int nMaxMRU)
{
    m_pRecentFileList = std::make_unique<CRecentFileList>(nMaxMRU, QStringLiteral("Recent File List"),
                                                          QStringLiteral("File%1"));
    if (std::unique_ptr<QSettings> settings = OpenProfile(ProfileAccess::Read))
        m_pRecentFileList->ReadList(*settings);
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* pTemplate)
{
    m_pDocTemplate.reset(pTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    rCmdInfo.ParseCommandLine(m_args);
}

bool CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName,
                                rCmdInfo.m_bReadOnly ? OpenMode::ReadOnly : OpenMode::Edit) != nullptr;
    default:
        return false;
    }
}

namespace {

// The path made of the part of p that exists, resolved by the system, and the rest as written
// with its "." and ".." parts worked out by the text alone: a name that does not exist can hold
// no link, so the message about it names the file the user meant, as a whole, normal path.
QByteArray NormalizeMissingPath(const QByteArray& absolute)
{
    QByteArray resolved = "/";
    std::vector<QByteArray> missing;
    for (const QByteArray& part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!missing.empty())
                missing.pop_back();
            else if (resolved.size() > 1)
                resolved.truncate(std::max<qsizetype>(resolved.lastIndexOf('/'), 1));
            continue;
        }
        if (missing.empty()) {
            const QByteArray next = resolved.endsWith('/') ? resolved + part : resolved + '/' + part;
            if (char* real = realpath(next.constData(), nullptr)) {
                resolved = QByteArray(real);
                free(real);
                continue;
            }
        }
        missing.push_back(part);
    }
    for (const QByteArray& part : missing) {
        if (!resolved.endsWith('/'))
            resolved += '/';
        resolved += part;
    }
    return resolved;
}

}  // namespace

QByteArray CWinApp::CanonicalizePath(const QByteArray& path)
{
    // Quotes are a command-line matter (CCommandLineInfo removes them): on Linux a name chosen
    // in the Open dialog or kept in the recent-file list may itself begin with a quote.
    QByteArray p = path;
    // The system reads a name only up to a NUL: such a path names some other file, and it is
    // left as it is for the open to refuse.
    if (p.isEmpty() || p.contains('\0'))
        return p;
    if (!p.startsWith('/')) {
        QByteArray dir = CurrentDirectory();
        if (!dir.endsWith('/'))
            dir += '/';
        p = dir + p;
    }
    // A block device keeps the name it was given: /dev/disk/by-id/..., /dev/mapper/... and
    // /dev/loop3 say which disk the user meant, where the node they lead to (/dev/sdb,
    // /dev/dm-0) is a number the system handed out and may hand to another disk tomorrow.
    if (CFile::IsBlockDevicePath(p))
        return p;
    // A symbolic link stands for the file it points to; a path that does not resolve is kept,
    // so that opening it reports what is missing.
    if (char* resolved = realpath(p.constData(), nullptr)) {
        p = QByteArray(resolved);
        free(resolved);
        return p;
    }
    return NormalizeMissingPath(p);
}

CDocument* CWinApp::OpenDocumentFile(const QByteArray& path, OpenMode mode)
{
    if (!m_pDocTemplate)
        return nullptr;
    // Refused before anything resolves it: cut at the NUL, the path would open another file.
    if (path.contains('\0')) {
        AfxReportFileException(CFileException(CFileException::badPath, EINVAL, path));
        return nullptr;
    }
    const QByteArray full = CanonicalizePath(path);
    CDocument* current = m_pDocTemplate->GetDocument();
    if (current)
        mode = current->ModeFor(full, mode);
    // The same file asked for in the other mode is the document's to decide (it holds the
    // file, so it cannot simply open it again).
    if (current && current->IsOpenAs(full) && current->IsReadOnly() == (mode == OpenMode::ReadOnly)) {
        if (CFrameWnd* frame = m_pDocTemplate->GetFrame())
            frame->ActivateFrame();
        return current;
    }
    return m_pDocTemplate->OpenDocumentFile(&full, true, mode);
}

void CWinApp::AddToRecentFileList(const QByteArray& path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

bool CWinApp::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    static constexpr CommandMapEntry<CWinApp> kMap[] = {
        OnCommand(ID_APP_EXIT, &CWinApp::OnAppExit),
        OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, &CWinApp::OnOpenRecentFile),
        OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, &CWinApp::OnUpdateRecentFileMenu),
    };
    if (DispatchCommand<CWinApp>(this, kMap, nID, pCmdUI))
        return true;
    return CCmdTarget::OnCmdMsg(nID, pCmdUI);
}

void CWinApp::OnFileNew()
{
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen(OpenMode mode)
{
    const QByteArray path = PromptForOpenPath(AfxLoadString(AFX_IDS_OPENFILE));
    if (!path.isEmpty())
        OpenDocumentFile(path, mode);
}

QByteArray CWinApp::PromptForOpenPath(const QString& title)
{
    CFileDialog dialog(m_pMainWnd, title, AfxLoadString(AFX_IDS_ALLFILTER));
    // The dialog starts where the user is likely to look next: beside the file shown, else where
    // the last file was chosen, else in the working directory. A folder gone since is skipped.
    const CDocument* doc = m_pDocTemplate ? m_pDocTemplate->GetDocument() : nullptr;
    const QByteArray shown = doc ? FolderOf(doc->GetPathName()) : QByteArray();
    for (const QByteArray& folder : {shown, m_strLastOpenFolder, CurrentDirectory()}) {
        if (dialog.SetInitialFolder(folder))
            break;
    }
    if (dialog.DoModal() != IDOK)
        return {};
    const QByteArray path = dialog.GetPathName();
    m_strLastOpenFolder = FolderOf(path);
    return path;
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->close();
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    const int index = int(nID - ID_FILE_MRU_FILE1);
    if (!m_pRecentFileList || index >= m_pRecentFileList->GetSize())
        return;
    const QByteArray path = (*m_pRecentFileList)[index];
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    QMenu* menu = pCmdUI->m_pMenu;
    CFrameWnd* frame = m_pMainWnd;
    if (!m_pRecentFileList || !menu || !frame || pCmdUI->m_nID != ID_FILE_MRU_FILE1) {
        pCmdUI->Enable(m_pRecentFileList && !m_pRecentFileList->IsEmpty());
        return;
    }
    // The items of the list stand where the first one (or its placeholder) stands.
    QAction* first = frame->GetCommandAction(ID_FILE_MRU_FILE1);
    if (!menu->actions().contains(first)) {
        pCmdUI->Enable(false);
        return;
    }
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(first);
    QAction* before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
    for (UINT id = ID_FILE_MRU_FILE1 + 1; id <= ID_FILE_MRU_FILE4; ++id) {
        QAction* a = frame->GetCommandAction(id);
        menu->removeAction(a);
        if (before == a)
            before = nullptr;
    }
    // Find the item after the list again: what followed the first item, minus removed ones.
    const QList<QAction*> remaining = menu->actions();
    const qsizetype firstAt = remaining.indexOf(first);
    before = firstAt + 1 < remaining.size() ? remaining[firstAt + 1] : nullptr;

    if (m_pRecentFileList->IsEmpty()) {
        pCmdUI->Enable(false);  // the grey placeholder from the menu resource stays
        return;
    }
    const QByteArray cwd = CurrentDirectory();
    int shown = 0;
    for (int i = 0; i < m_pRecentFileList->GetSize(); ++i) {
        if ((*m_pRecentFileList)[i].isEmpty())
            continue;
        QAction* a = frame->GetCommandAction(ID_FILE_MRU_FILE1 + UINT(shown));
        a->setText(m_pRecentFileList->GetMenuText(i, cwd));
        a->setEnabled(true);
        if (shown > 0)
            menu->insertAction(before, a);
        ++shown;
    }
    pCmdUI->Enable(true);
}

QString CWinApp::GetUsageText() const
{
    return QStringLiteral("Usage: %1 [FILE]\n").arg(m_strAppName.toLower());
}

QString CWinApp::GetVersionText() const
{
    return m_strAppName + QLatin1Char('\n');
}

int AfxWinMain(int argc, char* argv[])
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    // --help and --version answer without a display.
    {
        std::vector<QByteArray> raw;
        for (int i = 1; i < argc; ++i)
            raw.emplace_back(argv[i]);
        CCommandLineInfo early;
        early.ParseCommandLine(raw);
        if (early.m_nShellCommand == CCommandLineInfo::PrintHelp) {
            std::fputs(app->GetUsageText().toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (early.m_nShellCommand == CCommandLineInfo::PrintVersion) {
            std::fputs(app->GetVersionText().toLocal8Bit().constData(), stdout);
            return 0;
        }
    }

    // With too few file descriptors Qt aborts or hangs while it starts: that is said plainly,
    // before any window could be made.
    if (const long long needed = app->GetDescriptorsNeeded(); needed > 0) {
        const long long available = AfxRaiseDescriptorLimit();
        if (available < needed) {
            SayOnStderr(AfxLoadString(AFX_IDP_TOO_FEW_DESCRIPTORS).arg(available).arg(needed));
            return 1;
        }
    }

    // Qt takes its own options (-reverse, -style, -platform, ...) out of the arguments wherever
    // they stand, even after "--": the names after it are kept from Qt and given back after.
    int qtArgc = 1;
    while (qtArgc < argc && std::strcmp(argv[qtArgc], "--") != 0)
        ++qtArgc;
    std::vector<char*> qtArgv(argv, argv + qtArgc);
    qtArgv.push_back(nullptr);
    const int namesFrom = qtArgc;
    QApplication qapp(qtArgc, qtArgv.data());  // takes Qt's own options out of qtArgv
    std::vector<QByteArray> args;
    for (int i = 1; i < qtArgc; ++i)
        args.emplace_back(qtArgv[size_t(i)]);
    for (int i = namesFrom; i < argc; ++i)
        args.emplace_back(argv[i]);
    app->SetArguments(std::move(args));

    // A logout, kill or Ctrl+C ends the program as File > Exit does, so that the list of this
    // run's files is written and the file closed.
    CTerminationSignals terminationSignals([app] {
        if (app->m_pMainWnd)
            app->m_pMainWnd->ExecuteCommand(ID_APP_EXIT);
        else
            QCoreApplication::quit();
    });

    int status = 0;
    if (app->InitInstance()) {
        qapp.exec();
        status = app->ExitInstance();
    } else {
        app->ExitInstance();
        status = 1;
    }
    return status;
}
