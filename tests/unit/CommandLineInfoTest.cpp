/*
 * Feeds argument lists to CCommandLineInfo::ParseCommandLine and checks the fields it leaves
 * behind: the command, the file names, the read-only and compare flags and the skipped switches.
 * The lists hold no program name, so the first element already counts as an argument. Tables of
 * cases drive the rules that a list and its expected fields can state; single tests cover raw
 * bytes, the order of skipped switches and StripPathQuotes called directly. Each parse starts from
 * a fresh object, so no case sees the state of another.
 */
#include "platform/CommandLineInfo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Takes literals, so it suits arguments without embedded zero bytes: each QByteArray ends at the
// first one.
CCommandLineInfo Parse(std::initializer_list<const char*> args)
{
    std::vector<QByteArray> v;
    for (const char* a : args)
        v.emplace_back(a);
    CCommandLineInfo info;
    info.ParseCommandLine(v);
    return info;
}

// One row of the rule table; the expected file name is "" where the arguments give none.
struct Case {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<const char*> args;
    CCommandLineInfo::Shell shell;
    const char* fileName;
};

class CommandLineInfoTest : public ::testing::TestWithParam<Case> {};

// Command and file are checked together because they can vary apart: "a.bin --help" gives
// PrintHelp and still keeps "a.bin".
TEST_P(CommandLineInfoTest, FindsCommandAndFile)
{
    const Case& c = GetParam();
    std::vector<QByteArray> args(c.args.begin(), c.args.end());
    CCommandLineInfo info;
    info.ParseCommandLine(args);
    EXPECT_EQ(info.m_nShellCommand, c.shell);
    EXPECT_EQ(info.m_strFileName.toStdString(), c.fileName);
}

using CL = CCommandLineInfo;

// Quotes count only when the argument starts with one: that quote goes, and so does everything
// from the last quote on. Thus "/tmp/a" tail gives /tmp/a, while a"b" stays whole. Switches are
// recognised before quotes are removed, so a quoted -x is a file. A name left empty does not take
// the file's place, and the next argument can.
INSTANTIATE_TEST_SUITE_P(Rules, CommandLineInfoTest, ::testing::Values(
    Case{"NoArguments", {}, CL::FileNew, ""},
    Case{"OneFile", {"/tmp/a.bin"}, CL::FileOpen, "/tmp/a.bin"},
    Case{"RelativeFileKeptAsGiven", {"data/a.bin"}, CL::FileOpen, "data/a.bin"},
    Case{"SecondFileIgnored", {"first", "second"}, CL::FileOpen, "first"},
    Case{"SlashStartsAPathNotASwitch", {"/h"}, CL::FileOpen, "/h"},
    Case{"UnknownSwitchSkipped", {"-x", "--geometry=1", "file"}, CL::FileOpen, "file"},
    Case{"LoneDashIsAFile", {"-"}, CL::FileOpen, "-"},
    Case{"DoubleDashEndsSwitches", {"--", "-x"}, CL::FileOpen, "-x"},
    Case{"HelpAfterDoubleDashIsAFile", {"--", "--help"}, CL::FileOpen, "--help"},
    Case{"SecondDoubleDashIsAFile", {"--", "--"}, CL::FileOpen, "--"},
    Case{"Help", {"--help"}, CL::PrintHelp, ""},
    Case{"ShortHelp", {"-h"}, CL::PrintHelp, ""},
    Case{"Version", {"--version"}, CL::PrintVersion, ""},
    Case{"FirstOfHelpAndVersionWins", {"--version", "-h"}, CL::PrintVersion, ""},
    Case{"HelpStillParsesTheFile", {"a.bin", "--help"}, CL::PrintHelp, "a.bin"},
    Case{"QuotesRemoved", {"\"/tmp/a b.bin\""}, CL::FileOpen, "/tmp/a b.bin"},
    Case{"OpeningQuoteAlone", {"\"/tmp/a"}, CL::FileOpen, "/tmp/a"},
    Case{"CutAtTheLastQuote", {"\"/tmp/a\" tail"}, CL::FileOpen, "/tmp/a"},
    Case{"InnerQuoteKept", {"\"a\"b\""}, CL::FileOpen, "a\"b"},
    Case{"QuoteNotAtStartKept", {"a\"b\""}, CL::FileOpen, "a\"b\""},
    Case{"QuotedDashIsAFile", {"\"-x\""}, CL::FileOpen, "-x"},
    Case{"EmptyNameIsNoFile", {""}, CL::FileNew, ""},
    Case{"EmptyQuotesAreNoFile", {"\"\"", "next"}, CL::FileOpen, "next"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineInfo, KeepsBytesThatAreNotUtf8)
{
    // 0xFF and 0xFE never occur in UTF-8, and 0xC3 needs a continuation byte where "(" follows; a
    // detour through QString would replace them, so names are compared as bytes.
    const QByteArray name("/tmp/\xff\xfe\x80-\xc3(.bin", 13);
    CCommandLineInfo info;
    info.ParseCommandLine({name});
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_EQ(info.m_strFileName, name);

    const QByteArray quoted = '"' + name + '"';
    CCommandLineInfo fromQuoted;
    fromQuoted.ParseCommandLine({quoted});
    EXPECT_EQ(fromQuoted.m_strFileName, name);
}

TEST(CommandLineInfo, RecordsSkippedSwitchesInOrder)
{
    // "--help" is known and stays out of the list; "-z" comes after "--", so it is a name, and
    // ignored because "file" was taken first.
    const CCommandLineInfo info = Parse({"-p", "file", "--unknown", "--help", "--", "-z"});
    EXPECT_EQ(info.m_unknownSwitches, QStringList({"-p", "--unknown"}));
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::PrintHelp);
    EXPECT_EQ(info.m_strFileName, QByteArray("file"));
}

struct ReadOnlyCase {
    const char* name;
    std::vector<const char*> args;
    bool readOnly;
    CCommandLineInfo::Shell shell;
    const char* fileName;
};

// A fixture of its own, since a TEST_P runs for every table instantiated on its fixture.
class ReadOnlySwitchTest : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlySwitchTest, AsksForALookOnly)
{
    const ReadOnlyCase& c = GetParam();
    CCommandLineInfo info;
    info.ParseCommandLine(std::vector<QByteArray>(c.args.begin(), c.args.end()));
    EXPECT_EQ(info.m_bReadOnly, c.readOnly);
    EXPECT_EQ(info.m_nShellCommand, c.shell);
    EXPECT_EQ(info.m_strFileName.toStdString(), c.fileName);
    // An accepted switch must not also be recorded as skipped.
    EXPECT_TRUE(info.m_unknownSwitches.isEmpty());
}

// The switch counts on either side of the file but only before "--": in "-r -- -r" the first sets
// the flag and the second is the file. Alone it sets the flag and leaves the command at FileNew.
INSTANTIATE_TEST_SUITE_P(, ReadOnlySwitchTest, ::testing::Values(
    ReadOnlyCase{"NoSwitch", {"a.bin"}, false, CL::FileOpen, "a.bin"},
    ReadOnlyCase{"Short", {"-r", "a.bin"}, true, CL::FileOpen, "a.bin"},
    ReadOnlyCase{"Long", {"--read-only", "a.bin"}, true, CL::FileOpen, "a.bin"},
    ReadOnlyCase{"AfterTheFile", {"a.bin", "-r"}, true, CL::FileOpen, "a.bin"},
    ReadOnlyCase{"BeforeTheDoubleDash", {"-r", "--", "-r"}, true, CL::FileOpen, "-r"},
    ReadOnlyCase{"AfterTheDoubleDashIsAFile", {"--", "--read-only"}, false, CL::FileOpen, "--read-only"},
    ReadOnlyCase{"WithoutAFile", {"-r"}, true, CL::FileNew, ""}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

TEST(CommandLineInfo, StripPathQuotesLeavesUnquotedPathsAlone)
{
    EXPECT_EQ(CCommandLineInfo::StripPathQuotes("/a/b"), QByteArray("/a/b"));
    EXPECT_EQ(CCommandLineInfo::StripPathQuotes("\"/a/b\""), QByteArray("/a/b"));
    // An opening quote with no partner is still removed, which leaves nothing.
    EXPECT_EQ(CCommandLineInfo::StripPathQuotes("\""), QByteArray());
    EXPECT_EQ(CCommandLineInfo::StripPathQuotes(""), QByteArray());
}

}  // namespace

TEST(CommandLineInfo, CompareTakesTheNextNameAfterTheFile)
{
    // Hides the namespace's Case inside this test; its text goes only to SCOPED_TRACE, so it may
    // hold spaces.
    struct Case {
        const char* what;
        std::vector<const char*> args;
        const char* file;
        const char* second;  // nullptr: no comparison asked for
        bool readOnly;
    };
    // The switch takes no value of its own: names are collected in order wherever it stands, the
    // first as the file and the second as its partner.
    const Case cases[] = {
        {"two names", {"--compare", "a", "b"}, "a", "b", false},
        {"the switch anywhere", {"a", "b", "--compare"}, "a", "b", false},
        {"read-only first", {"-r", "--compare", "a", "b"}, "a", "b", true},
        {"names after --", {"--compare", "--", "-a", "-b"}, "-a", "-b", false},
        {"quotes removed", {"--compare", "a", "\"b c\""}, "a", "b c", false},
        {"a third name ignored", {"--compare", "a", "b", "c"}, "a", "b", false},
        {"one name only", {"--compare", "a"}, "a", "", false},
        {"no switch: the second name ignored", {"a", "b"}, "a", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QByteArray> args(c.args.begin(), c.args.end());
        CCommandLineInfo info;
        info.ParseCommandLine(args);
        EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
        EXPECT_EQ(info.m_strFileName, QByteArray(c.file));
        // A null second name and an empty one differ here: "--compare a" still sets the flag, with
        // the second name left empty.
        EXPECT_EQ(info.m_bCompare, c.second != nullptr);
        EXPECT_EQ(info.m_strCompareFileName, QByteArray(c.second ? c.second : ""));
        EXPECT_EQ(info.m_bReadOnly, c.readOnly);
        EXPECT_TRUE(info.m_unknownSwitches.isEmpty());
    }
}
