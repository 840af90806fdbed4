// The command-line parser on any list of arguments (the input split at NUL bytes, which no
// argument can hold). The outcome is compared with the rules restated here: switches end at
// "--", the first of --help/-h/--version wins, -r/--read-only before "--" asks for a look only,
// the first other non-empty argument is the file, its bytes kept exactly apart from the
// surrounding quotes, and with --compare the next such argument is the file compared with it.

#include "FuzzCheck.h"

#include "platform/CommandLineInfo.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QByteArray ReferenceStrip(const QByteArray& arg)
{
    if (arg.isEmpty() || arg[0] != '"')
        return arg;
    QByteArray rest = arg.mid(1);
    for (qsizetype i = rest.size() - 1; i >= 0; --i) {
        if (rest[i] == '"')
            return rest.left(i);
    }
    return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<QByteArray> args;
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!all.isEmpty()) {
        for (const QByteArray& part : all.split('\0'))
            args.push_back(part);
    }

    CCommandLineInfo info;
    info.ParseCommandLine(args);

    CCommandLineInfo::Shell print = CCommandLineInfo::FileNew;
    QByteArray file;
    QByteArray second;
    qsizetype unknown = 0;
    bool readOnly = false;
    bool compare = false;
    bool ended = false;
    for (const QByteArray& arg : args) {
        if (!ended && arg == "--") {
            ended = true;
        } else if (!ended && arg.size() > 1 && arg[0] == '-') {
            const bool help = arg == "--help" || arg == "-h";
            const bool version = arg == "--version";
            const bool look = arg == "--read-only" || arg == "-r";
            if (look)
                readOnly = true;
            else if (arg == "--compare")
                compare = true;
            else if (!help && !version)
                ++unknown;
            else if (print == CCommandLineInfo::FileNew)
                print = help ? CCommandLineInfo::PrintHelp : CCommandLineInfo::PrintVersion;
        } else if (file.isEmpty()) {
            file = ReferenceStrip(arg);
        } else if (second.isEmpty()) {
            second = ReferenceStrip(arg);
        }
        CHECK(CCommandLineInfo::StripPathQuotes(arg) == ReferenceStrip(arg));
    }

    CHECK(info.m_strFileName == file);
    CHECK(info.m_unknownSwitches.size() == unknown);
    CHECK(info.m_bReadOnly == readOnly);
    CHECK(info.m_bCompare == compare);
    CHECK(info.m_strCompareFileName == (compare ? second : QByteArray()));
    if (print != CCommandLineInfo::FileNew)
        CHECK(info.m_nShellCommand == print);
    else
        CHECK(info.m_nShellCommand == (file.isEmpty() ? CCommandLineInfo::FileNew : CCommandLineInfo::FileOpen));
    CHECK(!info.m_strFileName.contains('\0'));
    return 0;
}
