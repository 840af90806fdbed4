#pragma once

// What the command line asks the application to do at start-up, and the parser that finds it.
// Linux form of the framework's rules: only an argument that starts with '-' (and is more than a
// lone "-") is a switch, because '/' starts a path here; "--" ends the switches; the first other
// argument is the file and later ones are ignored. The file name stays in bytes exactly as given:
// a path that is not valid UTF-8 must reach the system unchanged.

#include <QByteArray>
#include <QStringList>

#include <vector>

class CCommandLineInfo
{
public:
    enum Shell { FileNew, FileOpen, PrintHelp, PrintVersion };

    Shell m_nShellCommand = FileNew;
    QByteArray m_strFileName;       // the file's bytes, surrounding double quotes removed
    bool m_bReadOnly = false;       // "-r" or "--read-only": the file is only to be looked at
    // "--compare": the file is compared with the next argument that is no switch, which is then
    // not ignored. Empty where none follows.
    bool m_bCompare = false;
    QByteArray m_strCompareFileName;
    QStringList m_unknownSwitches;  // switches skipped, in order, for a warning if wanted

    // `args` without argv[0]. "--help"/"-h" and "--version" answer before anything is opened;
    // the first of them wins, and the rest of the line is still parsed.
    void ParseCommandLine(const std::vector<QByteArray>& args);

    // A path that begins with a double quote loses it, and if it then holds another double
    // quote it is cut at the last one. A shell removes quotes itself; a desktop launcher or a
    // script may pass them through.
    static QByteArray StripPathQuotes(const QByteArray& path);
};
