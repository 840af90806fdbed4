// The full path a file is opened, listed and reported by: links resolved where the path exists,
// and "." and ".." worked out where it does not, so that a message names the file as a whole,
// normal path.

#include "tests/unit/TempDir.h"

#include "platform/WinApp.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The current folder for one test.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QByteArray& path) : m_saved(QDir::currentPath()) { QDir::setCurrent(QFile::decodeName(path)); }
    ~CurrentFolder() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

struct PathCase {
    const char* name;
    const char* given;     // relative to the scratch folder, or absolute when it starts with '/'
    const char* expected;  // relative to the scratch folder's real path, or absolute
};

// The scratch folder holds files/data.bin and link -> files/inner.
constexpr PathCase kPathCases[] = {
    {"Existing", "files/data.bin", "files/data.bin"},
    {"ExistingThroughDotDot", "files/../files/data.bin", "files/data.bin"},
    {"MissingThroughDotDot", "files/../files/nope", "files/nope"},
    {"MissingWithDotsAndDoubleSlashes", ".//files/./nope//", "files/nope"},
    {"MissingFolderThenDotDot", "gone/../files/nope", "files/nope"},
    {"DotDotInsideTheMissingPart", "files/gone/deeper/../nope", "files/gone/nope"},
    // The link is followed before its "..": the parent is the link target's, as the system sees it.
    {"MissingAfterALinkAndDotDot", "link/../nope", "files/nope"},
    {"MissingBelowALink", "link/nope", "files/inner/nope"},
    {"AboveTheRoot", "/../../nope", "/nope"},
};

class CanonicalPathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(CanonicalPathTest, IsFullAndNormal)
{
    CTempDir dir;
    const QByteArray real = QFile::encodeName(QDir(QFile::decodeName(dir.Path())).canonicalPath());
    ASSERT_EQ(::mkdir(dir.File("files").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("files/inner").constData(), 0755), 0);
    QFile(QFile::decodeName(dir.File("files/data.bin"))).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink("files/inner", dir.File("link").constData()), 0);
    CurrentFolder here(dir.Path());

    const QByteArray expected(GetParam().expected);
    EXPECT_EQ(CWinApp::CanonicalizePath(GetParam().given), expected.startsWith('/') ? expected : real + '/' + expected);
}

INSTANTIATE_TEST_SUITE_P(, CanonicalPathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanonicalPath, APathWithANulIsLeftAsItIsForTheOpenToRefuse)
{
    const QByteArray path("/tmp\0/etc/passwd", 16);
    EXPECT_EQ(CWinApp::CanonicalizePath(path), path);
    EXPECT_EQ(CWinApp::CanonicalizePath(QByteArray("rel\0ative", 9)), QByteArray("rel\0ative", 9));
}

}  // namespace
