#pragma once

// The application object: one per program. It holds the document template, the recent-file
// list and the settings store, runs the start-up and the message loop, and carries the
// application-wide commands (open, recent files, exit).

#include "platform/Afx.h"
#include "platform/CmdTarget.h"
#include "platform/Document.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class CCommandLineInfo;
class CFrameWnd;
class CRecentFileList;
class CSingleDocTemplate;
class QSettings;

class CWinApp : public CCmdTarget
{
public:
    // Without a name the application takes it from string AFX_IDS_APP_TITLE.
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;

    virtual bool InitInstance();
    virtual int ExitInstance();

    // The arguments after the program name, as bytes.
    void SetArguments(std::vector<QByteArray> args) { m_args = std::move(args); }
    const std::vector<QByteArray>& GetArguments() const { return m_args; }

    // Settings.
    void SetRegistryKey(const char* pszCompany);
    void LoadStdProfileSettings(int nMaxMRU);
    // The settings store, to read (at start-up) or to write (at the end). Null when the settings
    // file is anything but a regular file (or a link to one) or nothing yet: that is said once on
    // stderr, and the run neither reads nor writes settings from then on.
    enum class ProfileAccess { Read, Write };
    std::unique_ptr<QSettings> OpenProfile(ProfileAccess access);
    // The settings file: $XDG_CONFIG_HOME/COMPANY/APP.conf, as Qt places a user's settings.
    QByteArray GetProfilePath() const;
    // One number of the settings, read from the file as it is now; nDefault where it holds none
    // or none can be read.
    int GetProfileInt(const QString& section, const QString& entry, int nDefault);
    // Writes one number into the settings file at once; false where the file may not be written.
    bool WriteProfileInt(const QString& section, const QString& entry, int nValue);
    // The same for a text.
    QString GetProfileString(const QString& section, const QString& entry, const QString& strDefault = {});
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);

    // The file descriptors the program needs at the least; the start-up refuses to go on with
    // fewer. Zero: no check.
    virtual long long GetDescriptorsNeeded() const { return 0; }

    void AddDocTemplate(CSingleDocTemplate* pTemplate);
    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    bool ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Opens path as the document, for mode: made absolute, a symbolic link replaced by its
    // target; the file already open for the same mode is only brought to the front.
    virtual CDocument* OpenDocumentFile(const QByteArray& path, OpenMode mode = OpenMode::Edit);
    virtual void AddToRecentFileList(const QByteArray& path);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

    // The path as it will be opened: absolute, links resolved (but a block device's path
    // only made absolute).
    static QByteArray CanonicalizePath(const QByteArray& path);

    bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    const QString& GetAppName() const { return m_strAppName; }
    virtual QString GetUsageText() const;
    virtual QString GetVersionText() const;

    CFrameWnd* m_pMainWnd = nullptr;

    // The Open dialog, started where the user is likely to look next; the chosen file's path,
    // or empty when the user cancelled. A file asked for besides the document (the second file
    // of a comparison) is chosen the same way.
    QByteArray PromptForOpenPath(const QString& title);

protected:
    void OnFileNew();
    // The Open dialog, then the chosen file opened for mode.
    void OnFileOpen(OpenMode mode = OpenMode::Edit);
    void OnAppExit();
    void OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

private:
    QString m_strAppName;
    QString m_strRegistryKey;
    bool m_bProfileRefused = false;
    std::vector<QByteArray> m_args;
    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    // Where the Open dialog last had a file chosen in this run.
    QByteArray m_strLastOpenFolder;
};

CWinApp* AfxGetApp();

// The program's entry: command line, application, message loop. Returns the exit status.
int AfxWinMain(int argc, char* argv[]);
