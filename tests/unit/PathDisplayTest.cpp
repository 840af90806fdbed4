/*
 * Checks how a file path is shortened for display, given the path and the current folder as bytes.
 * A file directly in the current folder shows as its bare name; any other path stays whole up to
 * 30 characters. Beyond that it falls back step by step to the first folder, an ellipsis and the
 * last folder with the name, then to the same without the last folder, then to the name alone.
 * Ampersands are doubled only after the form has been chosen.
 */
#include "platform/PathDisplay.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* what;
    const char* path;
    const char* currentDir;
    const char* expected;
};

TEST(AbbreviatePath, ShortensToThirtyCharacters)
{
    // The boundaries sit one character apart. With "abcdefghijk.bin" the whole path is 31 and the
    // form with "docs" exactly 30, so that form is used. "/home/.../abcdefghijklmnop.bin" is 30
    // and stays; one more letter makes 31 and leaves only the name.
    const Case cases[] = {
        {"short path whole", "/home/user/a.bin", "/tmp", "/home/user/a.bin"},
        {"exactly 30 whole", "/home/user/docs/abcdefghij.bin", "/tmp", "/home/user/docs/abcdefghij.bin"},
        {"31 shortened", "/home/user/docs/abcdefghijk.bin", "/tmp", "/home/.../docs/abcdefghijk.bin"},
        {"deep path keeps the last two", "/home/user/projects/tolvane/data/sample.bin", "/tmp",
         "/home/.../data/sample.bin"},
        {"keeps only the name when no folder fits", "/home/user/projects/longfolder/abcdefghijklmnop.bin",
         "/tmp", "/home/.../abcdefghijklmnop.bin"},
        {"name alone when /first/.../name is 31", "/home/user/projects/abcdefghijklmnopq.bin", "/tmp",
         "abcdefghijklmnopq.bin"},
        {"a name longer than 30 shows whole", "/home/user/abcdefghijklmnopqrstuvwxyz0123456789.bin", "/tmp",
         "abcdefghijklmnopqrstuvwxyz0123456789.bin"},
        {"long file in the first folder", "/home/abcdefghijklmnopqrstuvwxyz.bin", "/tmp",
         "abcdefghijklmnopqrstuvwxyz.bin"},
        {"directly under the root", "/verylongfilenamethatgoesonandon.bin", "/tmp",
         "verylongfilenamethatgoesonandon.bin"},
        {"short file under the root", "/a.bin", "/tmp", "/a.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = AbbreviatePath(c.path, c.currentDir);
        EXPECT_EQ(shown.toStdString(), c.expected);
        // Only the name alone may exceed the limit.
        if (shown.contains(QLatin1Char('/'))) {
            EXPECT_LE(shown.size(), 30);
        }
    }
}

TEST(AbbreviatePath, FileInTheCurrentFolderShowsItsName)
{
    // The folder must match in full: "/home/user" is a prefix of "/home/username" but not the same
    // folder. For "/a.bin" the text before the last slash is empty, and that must not be taken as
    // equal to an empty current folder.
    const Case cases[] = {
        {"same folder", "/home/user/projects/tolvane/data/sample.bin", "/home/user/projects/tolvane/data",
         "sample.bin"},
        {"trailing slash on the folder", "/home/user/a.bin", "/home/user/", "a.bin"},
        {"root folder", "/a.bin", "/", "a.bin"},
        {"a subfolder is not the folder", "/home/user/sub/a.bin", "/home/user", "/home/user/sub/a.bin"},
        {"a parent is not the folder", "/home/a.bin", "/home/user", "/home/a.bin"},
        {"a folder name prefix is not the folder", "/home/username/a.bin", "/home/user", "/home/username/a.bin"},
        {"letter case matters", "/home/User/a.bin", "/home/user", "/home/User/a.bin"},
        {"an unknown current folder matches nothing", "/a.bin", "", "/a.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AbbreviatePath(c.path, c.currentDir).toStdString(), c.expected);
    }
}

TEST(AbbreviatePath, DoublesAmpersandsAfterTheLengthDecision)
{
    // 30 characters with the single '&': shown whole, 31 once doubled.
    EXPECT_EQ(AbbreviatePath("/home/user/docs/R&D-report.bin", "/tmp").toStdString(),
              "/home/user/docs/R&&D-report.bin");
    // Qt menu text takes a lone '&' as a mnemonic mark and "&&" as a literal one; each one in the
    // path is doubled, not just the first.
    EXPECT_EQ(AbbreviatePath("/home/user/a&b&c", "/tmp").toStdString(), "/home/user/a&&b&&c");
    EXPECT_EQ(AbbreviatePath("/home/a/x&y.bin", "/home/a").toStdString(), "x&&y.bin");
    // "/R&Dxxxxxx" fits in 30 with one '&' and would not with two.
    EXPECT_EQ(AbbreviatePath("/home/user/documents/R&Dxxxxxx/report.bin", "/tmp").toStdString(),
              "/home/.../R&&Dxxxxxx/report.bin");
}

TEST(AbbreviatePath, CountsCharactersNotBytes)
{
    // 30 characters, far more bytes in UTF-8: shown whole. Counted in bytes, even the
    // shortened form of the longer path would not fit and only the name would show.
    const QString path = QStringLiteral("/home/Юля/документы/отчёт.bin");
    // Guards the count the next lines build on; one more letter makes exactly 30.
    ASSERT_EQ(path.size(), 29);
    const QString longer = path + QStringLiteral("ы");
    EXPECT_EQ(AbbreviatePath(QFile::encodeName(longer), "/tmp"), longer);
    // At 31 characters the path is shortened. Keeping "документы" would again take 31, so the
    // folder goes too.
    EXPECT_EQ(AbbreviatePath(QFile::encodeName(longer + QStringLiteral("ы")), "/tmp"),
              QStringLiteral("/home/.../отчёт.binыы"));
}

TEST(AbbreviatePath, BytesThatAreNotUtf8DoNotBreakIt)
{
    const QByteArray bad("/home/\xff\xfe/\x80\x81\xc3/\xe9t\xe9-long-file\xff.bin");
    const QString shown = AbbreviatePath(bad, "/tmp");
    EXPECT_FALSE(shown.isEmpty());
    // The characters that stand in for the bad bytes are not pinned down, only the length and the
    // readable ends.
    EXPECT_LE(shown.size(), 30);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/.../"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".bin")));

    // The current-folder test compares the bytes themselves.
    EXPECT_EQ(AbbreviatePath("/tmp/\xff/a.bin", "/tmp/\xff"), QStringLiteral("a.bin"));
    // Decoded as text, 0xFF and 0xFE could both become the same replacement character, and two
    // different folders would then seem equal.
    EXPECT_NE(AbbreviatePath("/tmp/\xff/a.bin", "/tmp/\xfe"), QStringLiteral("a.bin"));
}

}  // namespace
