// Long sessions on the largest file: many key steps and thumb movements must not make the
// program grow. Each step rebuilds at most one page, so the resident size after the first
// hundred steps stays where it was.

#include "AppFixture.h"

#include <QScrollBar>

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// VmRSS of /proc/self/status, in KiB; -1 when it cannot be read.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Freed blocks stay resident in AddressSanitizer's quarantine, so the size says nothing there;
// its leak check at exit covers the same ground.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeaningful = false;
#else
constexpr bool kResidentSizeMeaningful = true;
#endif

constexpr long kAllowedGrowthKiB = 4 * 1024;

}  // namespace

class LoadTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        path = MakeFile(QStringLiteral("largest.bin"), {});
        ASSERT_EQ(::truncate(path.constData(), INT32_MAX), 0);
        ASSERT_TRUE(Start({path}));
        ASSERT_EQ(view()->Page().FileLength(), INT32_MAX);
    }

    void ExpectInRange()
    {
        const FileOffset top = view()->Page().Top();
        ASSERT_GE(top, 0);
        ASSERT_LE(top, INT32_MAX - view()->Page().PageBytes());
        ASSERT_GE(view()->Page().Caret(), 0);
        ASSERT_LT(view()->Page().Caret(), view()->Page().PageBytes());
    }

    QByteArray path;
};

TEST_F(LoadTest, TenThousandKeyStepsDoNotGrowTheProgram)
{
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    // A walk that goes both ways and reaches both ends of the file now and then.
    const Step walk[] = {
        {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier},      {Qt::Key_Right, Qt::ControlModifier},
        {Qt::Key_Right, Qt::NoModifier},    {Qt::Key_End, Qt::NoModifier},       {Qt::Key_PageDown, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},       {Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_PageUp, Qt::NoModifier},
        {Qt::Key_Home, Qt::NoModifier},     {Qt::Key_End, Qt::ControlModifier},  {Qt::Key_Down, Qt::NoModifier},
        {Qt::Key_PageUp, Qt::NoModifier},   {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Tab, Qt::NoModifier},
    };
    long afterWarmUp = -1;
    const int builds = ViewProbes::PageBuilds();
    for (int i = 0; i < 10000; ++i) {
        const Step& s = walk[size_t(i) % std::size(walk)];
        Key(s.key, s.mods);
        if (i % 100 == 99) {
            QCoreApplication::processEvents();  // paints the page now and then, as a session would
            ExpectInRange();
        }
        if (i == 99)
            afterWarmUp = ResidentKiB();
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_GT(ViewProbes::PageBuilds() - builds, 5000);
    const long grown = ResidentKiB() - afterWarmUp;
    RecordProperty("ResidentGrowthKiB", std::to_string(grown));
    if (kResidentSizeMeaningful) {
        ASSERT_GT(afterWarmUp, 0);
        EXPECT_LT(grown, kAllowedGrowthKiB) << "resident size grew by " << grown << " KiB";
    }
}

TEST_F(LoadTest, AThousandThumbMovementsDoNotGrowTheProgram)
{
    QScrollBar* bar = view()->verticalScrollBar();
    ASSERT_TRUE(bar->isEnabled());
    long afterWarmUp = -1;
    bar->setSliderDown(true);
    for (int i = 0; i < 1000; ++i) {
        // Back and forth over the whole scale, with steps of every size.
        const int position = (i * 7919) % (kScrollMax + 1);
        bar->setSliderPosition(position);
        ASSERT_EQ(view()->Page().Top(),
                  std::min<FileOffset>(TrackedTopOffset(position, INT32_MAX, view()->Page().BytesPerLine()),
                           INT32_MAX - view()->Page().PageBytes()))
            << "at position " << position;
        ExpectInRange();
        if (i % 100 == 99)
            QCoreApplication::processEvents();
        if (i == 99)
            afterWarmUp = ResidentKiB();
    }
    bar->setSliderDown(false);
    EXPECT_TRUE(boxes.empty());
    const long grown = ResidentKiB() - afterWarmUp;
    RecordProperty("ResidentGrowthKiB", std::to_string(grown));
    if (kResidentSizeMeaningful) {
        ASSERT_GT(afterWarmUp, 0);
        EXPECT_LT(grown, kAllowedGrowthKiB) << "resident size grew by " << grown << " KiB";
    }
}
