#include "AppFixture.h"

#include <QFileInfo>
#include <unistd.h>

using StartupTest = AppFixture;

TEST_F(StartupTest, WithoutArgumentTheEmptyDocumentIsUntitled)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Untitled - Tolvane"));
    EXPECT_EQ(view()->m_nFileLength, 0);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(pane(i), QString()) << "pane " << i;
    EXPECT_EQ(pane(7), QStringLiteral("0"));
    EXPECT_FALSE(view()->IsCaretVisible());
}

TEST_F(StartupTest, OpensTheFileNamedOnTheCommandLine)
{
    const QByteArray path = MakeFile(QStringLiteral("data.bin"), Counting(1000));
    ASSERT_TRUE(Start({path}));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("data.bin - Tolvane"));
    EXPECT_EQ(view()->m_nFileLength, 1000);
    EXPECT_EQ(pane(7), QStringLiteral("1000"));
    EXPECT_EQ(pane(5), QStringLiteral("00000000"));
    EXPECT_EQ(QByteArray(view()->m_pPageText.get(), 9), QByteArray("00000000:"));
}

TEST_F(StartupTest, AMissingFileEndsStartUpWithItsMessage)
{
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("missing.bin")));
    EXPECT_FALSE(Start({path}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QFile::decodeName(path) + QStringLiteral(" was not found."));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Tolvane"));
}
