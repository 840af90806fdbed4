/*
 * Sorts the arguments into flags, names and unknown switches in one pass, then settles what
 * depends on the whole line: "--compare" may follow both names, so the second is kept until the
 * loop ends.
 */
#include "platform/CommandLineInfo.h"

#include <QFile>

void CCommandLineInfo::ParseCommandLine(const std::vector<QByteArray>& args)
{
    bool switchesEnded = false;
    bool printRequested = false;
    for (const QByteArray& arg : args) {
        if (!switchesEnded && arg == "--") {
            switchesEnded = true;
            continue;
        }
        if (!switchesEnded && arg.size() > 1 && arg.startsWith('-')) {
            // FileNew here means that this switch asks for no printing.
            Shell print = FileNew;
            if (arg == "--help" || arg == "-h")
                print = PrintHelp;
            else if (arg == "--version")
                print = PrintVersion;
            else if (arg == "--read-only" || arg == "-r")
                m_bReadOnly = true;
            else if (arg == "--compare")
                m_bCompare = true;
            else
                m_unknownSwitches.append(QFile::decodeName(arg));
            // "--version -h a.txt" gives PrintVersion, with a.txt still stored as the file name.
            if (print != FileNew && !printRequested) {
                m_nShellCommand = print;
                printRequested = true;
            }
            continue;
        }
        // An empty name names no file, so a later argument may still be the file.
        if (m_strFileName.isEmpty())
            m_strFileName = StripPathQuotes(arg);
        else if (m_strCompareFileName.isEmpty())
            m_strCompareFileName = StripPathQuotes(arg);
    }
    // Without the switch a second name is ignored, as it always was.
    if (!m_bCompare)
        m_strCompareFileName.clear();
    // A name made only of quotes strips to nothing and so counts as FileNew.
    if (!printRequested)
        m_nShellCommand = m_strFileName.isEmpty() ? FileNew : FileOpen;
}

QByteArray CCommandLineInfo::StripPathQuotes(const QByteArray& path)
{
    if (!path.startsWith('"'))
        return path;
    // The opening quote goes first, so lastIndexOf can't find it again: "a"b"c becomes a"b, and "a
    // with no second quote becomes a.
    QByteArray stripped = path.mid(1);
    const qsizetype lastQuote = stripped.lastIndexOf('"');
    if (lastQuote >= 0)
        stripped.truncate(lastQuote);
    return stripped;
}
