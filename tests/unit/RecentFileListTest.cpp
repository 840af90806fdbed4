// The recent-file list: its order rules, and its section in a real settings file.

#include "tests/unit/TempDir.h"

#include "platform/PathDisplay.h"
#include "platform/RecentFileList.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <vector>

namespace {

// The list is read through GetSize and operator[], and empty slots are copied too. A list that
// holds one path therefore gives four elements, as in {"/a", "", "", ""}, so a comparison also
// checks where the empty slots are.
std::vector<QByteArray> Entries(const CRecentFileList& list)
{
    std::vector<QByteArray> out;
    for (int i = 0; i < list.GetSize(); ++i)
        out.push_back(list[i]);
    return out;
}

// Four slots are enough to test overflow with five paths. The two names fix the keys that the
// settings tests spell out by hand: File1 to File4 in the section "Recent File List".
CRecentFileList NewList()
{
    return CRecentFileList(4, QStringLiteral("Recent File List"), QStringLiteral("File%1"));
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. expected must list all four slots, because the vectors are also compared by size.
struct AddCase {
    const char* name;
    std::vector<QByteArray> added;
    std::vector<QByteArray> expected;
};

class RecentFileAddTest : public ::testing::TestWithParam<AddCase>
{
};

// A path that is already present moves to the top, and only the entries above its old place shift
// down. With /d /c /b /a, adding /c gives /c /d /b /a: /d moves down by one, while /b and /a stay.
TEST_P(RecentFileAddTest, KeepsTheNewestFirstWithoutDuplicates)
{
    CRecentFileList list = NewList();
    for (const QByteArray& p : GetParam().added)
        list.Add(p);
    EXPECT_EQ(Entries(list), GetParam().expected);
}

const AddCase kAddCases[] = {
    {"One", {"/a"}, {"/a", "", "", ""}},
    {"FourFill", {"/a", "/b", "/c", "/d"}, {"/d", "/c", "/b", "/a"}},
    {"FifthPushesOutTheOldest", {"/a", "/b", "/c", "/d", "/e"}, {"/e", "/d", "/c", "/b"}},
    {"SameAgainStays", {"/a", "/b", "/b"}, {"/b", "/a", "", ""}},
    {"SecondMovesToTop", {"/a", "/b", "/c", "/d", "/c"}, {"/c", "/d", "/b", "/a"}},
    {"LastMovesToTop", {"/a", "/b", "/c", "/d", "/a"}, {"/a", "/d", "/c", "/b"}},
    {"MoveInAShortList", {"/a", "/b", "/c", "/a"}, {"/a", "/c", "/b", ""}},
    // Linux names are case-sensitive: these are two files.
    {"CaseMatters", {"/data/File.bin", "/data/file.bin"}, {"/data/file.bin", "/data/File.bin", "", ""}},
    {"EmptyIsNotAdded", {"/a", ""}, {"/a", "", "", ""}},
};

INSTANTIATE_TEST_SUITE_P(, RecentFileAddTest, ::testing::ValuesIn(kAddCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RecentFileSettingsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own dir and no
    // settings left by another.
    QString SettingsFile() const { return QFile::decodeName(dir.File("Tolvane.conf")); }
    // QSettings cannot be copied. Returning it by value works because the object is constructed
    // directly in the caller's variable.
    QSettings Settings() const { return QSettings(SettingsFile(), QSettings::IniFormat); }

    CTempDir dir;
};

TEST_F(RecentFileSettingsTest, WritesTheListAndReadsItBack)
{
    CRecentFileList list = NewList();
    for (const char* p : {"/one/a.bin", "/two/b.bin", "/three/c d.bin"})
        list.Add(p);
    {
        // The QSettings destructor writes pending changes to the file, so the block must end
        // before the next object reads it.
        QSettings settings = Settings();
        list.WriteList(settings);
    }
    {
        QSettings settings = Settings();
        EXPECT_EQ(settings.value("Recent File List/File1").toString(), QStringLiteral("/three/c d.bin"));
        EXPECT_EQ(settings.value("Recent File List/File2").toString(), QStringLiteral("/two/b.bin"));
        EXPECT_EQ(settings.value("Recent File List/File3").toString(), QStringLiteral("/one/a.bin"));
        // An unused slot writes no key at all, rather than a key with an empty value.
        EXPECT_FALSE(settings.contains("Recent File List/File4"));
    }
    CRecentFileList again = NewList();
    QSettings settings = Settings();
    again.ReadList(settings);
    EXPECT_EQ(Entries(again), Entries(list));
}

// The section starts with a stale File4 and a key that isn't the list's own. Overwriting File1
// alone would leave both behind, and the old path in File4 would return at the next read.
TEST_F(RecentFileSettingsTest, WritingReplacesTheWholeSection)
{
    {
        QSettings settings = Settings();
        settings.setValue("Recent File List/File1", "/old/1");
        settings.setValue("Recent File List/File4", "/old/4");
        settings.setValue("Recent File List/Stray", "x");
        settings.setValue("Other/Keep", "kept");
    }
    CRecentFileList list = NewList();
    list.Add("/new");
    {
        QSettings settings = Settings();
        list.WriteList(settings);
    }
    QSettings settings = Settings();
    settings.beginGroup("Recent File List");
    // Comparing the full key list makes any leftover key fail the test, whatever its name.
    EXPECT_EQ(settings.childKeys(), QStringList{"File1"});
    EXPECT_EQ(settings.value("File1").toString(), QStringLiteral("/new"));
    settings.endGroup();
    EXPECT_EQ(settings.value("Other/Keep").toString(), QStringLiteral("kept"));
}

// A Linux name is bytes; one that is not UTF-8 must come back as the same bytes, or the list
// would offer a path that names no file.
TEST_F(RecentFileSettingsTest, APathThatIsNotUtf8ComesBackAsTheSameBytes)
{
    // 0xE9 would start a three-byte UTF-8 sequence, but the 't' and the '.' after it cannot
    // continue one. Neither is a hex digit, so each escape ends where it should.
    const QByteArray odd("/data/\xE9t\xE9.bin");
    CRecentFileList list = NewList();
    list.Add("/data/plain.bin");
    list.Add(odd);
    {
        QSettings settings = Settings();
        list.WriteList(settings);
    }
    CRecentFileList again = NewList();
    QSettings settings = Settings();
    again.ReadList(settings);
    EXPECT_EQ(again[0], odd);
    EXPECT_EQ(again[1], QByteArray("/data/plain.bin"));
}

// File1 is relative and File3 is absent, so the paths from File2 and File4 end up in slots 0 and
// 1.
TEST_F(RecentFileSettingsTest, ReadingSkipsEntriesThatAreNotFullPathsAndClosesTheGaps)
{
    {
        QSettings settings = Settings();
        settings.setValue("Recent File List/File1", "relative/name");
        settings.setValue("Recent File List/File2", "/kept/2");
        settings.setValue("Recent File List/File4", "/kept/4");
    }
    CRecentFileList list = NewList();
    QSettings settings = Settings();
    list.ReadList(settings);
    EXPECT_EQ(Entries(list), (std::vector<QByteArray>{"/kept/2", "/kept/4", "", ""}));
    EXPECT_FALSE(list.IsEmpty());
}

// A path the system cannot take is a damaged entry: kept, a 10 MB one made every File menu drop
// take seconds. The longest path the system takes stays.
TEST_F(RecentFileSettingsTest, ReadingSkipsEntriesTooLongForTheSystem)
{
    // PATH_MAX counts the terminating null, so the longest usable path has PATH_MAX - 1 bytes: the
    // slash and PATH_MAX - 2 letters.
    const QByteArray longest = '/' + QByteArray(PATH_MAX - 2, 'a');
    {
        QSettings settings = Settings();
        settings.setValue("Recent File List/File1", '/' + QByteArray(10 * 1024 * 1024, 'x'));
        settings.setValue("Recent File List/File2", longest);
        // One byte longer than longest, which pins the limit from both sides.
        settings.setValue("Recent File List/File3", '/' + QByteArray(PATH_MAX - 1, 'b'));
        settings.setValue("Recent File List/File4", "/kept/4");
    }
    CRecentFileList list = NewList();
    QSettings settings = Settings();
    list.ReadList(settings);
    ASSERT_EQ(longest.size(), PATH_MAX - 1);
    EXPECT_EQ(Entries(list), (std::vector<QByteArray>{longest, "/kept/4", "", ""}));
}

TEST_F(RecentFileSettingsTest, AMissingSectionGivesAnEmptyList)
{
    CRecentFileList list = NewList();
    QSettings settings = Settings();
    list.ReadList(settings);
    EXPECT_TRUE(list.IsEmpty());
}

// The index counts from 0 and the shown number from 1; the & makes that digit the menu's access
// key. The last path added is entry 0.
TEST(RecentFileMenuTextTest, IsTheNumberAndTheDisplayName)
{
    CRecentFileList list = NewList();
    const QByteArray longPath("/home/someone/projects/firmware/images/boot&loader.bin");
    list.Add("/work/x.bin");
    list.Add(longPath);
    EXPECT_EQ(list.GetMenuText(0, "/work"), QStringLiteral("&1 ") + AbbreviatePath(longPath, "/work", 30));
    EXPECT_EQ(list.GetMenuText(1, "/work"), QStringLiteral("&2 x.bin"));
    // The same entry loses its folder only when that folder is the one passed in.
    EXPECT_EQ(list.GetMenuText(1, "/elsewhere"), QStringLiteral("&2 /work/x.bin"));
}

}  // namespace
