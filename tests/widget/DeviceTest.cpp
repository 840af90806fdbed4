// Block devices in the program: loop devices over sparse images, opened from the command line
// and the recent-file list, shown for viewing, written once the user allows it, refused while
// mounted, searched, and read again when the window comes back to the front.

#include "AppFixture.h"
#include "DialogProbe.h"
#include "ShellProbe.h"

#include "../unit/LoopDevice.h"
#include "../unit/TempDir.h"

#include "res/Resource.h"
#include "view/FindCommands.h"

#include "platform/Dialog.h"
#include "platform/RecentFileList.h"
#include "platform/TestHooks.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kTiB = std::uint64_t(1) << 40;
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// A write whose bytes reach the device's cache but never the device, as a failing device
// reports it: the durable write, or the sync after a plain one, fails with EIO.
int FailingSync(int)
{
    errno = EIO;
    return -1;
}
ssize_t UnsyncedWrite(int fd, const struct iovec* iov, int iovcnt, off_t offset, int)
{
    if (::pwritev(fd, iov, iovcnt, offset) < 0)
        return -1;
    errno = EIO;
    return -1;
}
const FileSystemCalls kFailingSync = {::pread, ::pwrite, FailingSync, UnsyncedWrite};

class DeviceTest : public AppFixture
{
protected:
    void SetUp() override
    {
        if (const std::string why = CLoopDevice::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        AppFixture::SetUp();
        AfxSetMessageBoxAnswerHook([this](const MessageBoxRecord&) { return answerYes; });
    }
    void TearDown() override
    {
        AfxSetFileSystemCalls(nullptr);
        AppFixture::TearDown();
        loop.reset();
    }

    // A device of size bytes with bytes at offset in its image.
    void MakeDevice(std::uint64_t size, std::uint64_t offset = 0, const QByteArray& bytes = {})
    {
        if (!bytes.isEmpty())
            PutBytes(images.File("disk.img"), offset, bytes);
        loop = std::make_unique<CLoopDevice>(images.File("disk.img"), size);
    }
    QByteArray Device() const { return loop->Path(); }
    QString Title() const { return frame()->windowTitle(); }
    unsigned char CaretByte() const { return view()->Page().Data()[size_t(view()->Page().Caret())]; }

    // The byte under the caret changed as the user does: Enter, the value in HEX, OK.
    void EditCaretByte(const char* hex)
    {
        const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                      [&](CDialog& d) {
                                          Type(d, IDC_VALUE, QString::fromLatin1(hex));
                                          d.ClickButton(IDOK);
                                      });
        ASSERT_EQ(opened, 1);
        Activate();
    }
    // The command with the question answered; false where it ended with a reported failure.
    bool AllowWrite(bool yes)
    {
        answerYes = yes;
        return frame()->ExecuteCommand(ID_DEVICE_ALLOW_WRITE);
    }
    bool IsEnabled(UINT id) const
    {
        CCmdUI ui(id);
        frame()->UpdateCommand(&ui);
        return ui.m_bEnabled;
    }

    CTempDir images;
    std::unique_ptr<CLoopDevice> loop;
    bool answerYes = false;
};

// The whole of a 1 TiB device: its length, its last byte, the device's path in the caption
// and what it is in the message pane.
TEST_F(DeviceTest, ADeviceFromTheCommandLineShowsItsLengthAndLastByteForViewing)
{
    MakeDevice(kTiB, kTiB - 1, "\x5A");
    ASSERT_TRUE(Start({Device()}));
    EXPECT_EQ(Title(), QFile::decodeName(Device()) + QStringLiteral(" (только просмотр) - Tolvane"));
    EXPECT_EQ(pane(0), QStringLiteral("Блочное устройство, сектор 512 байт"));
    EXPECT_EQ(view()->Page().FileLength(), FileOffset(kTiB));
    EXPECT_EQ(pane(7), QStringLiteral("1099511627776"));
    EXPECT_EQ(view()->Page().AddressDigits(), 10);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view()->Page().Top() + view()->Page().Caret(), FileOffset(kTiB - 1));
    EXPECT_EQ(CaretByte(), 0x5A);
    EXPECT_EQ(pane(4), QStringLiteral("5A"));

    EXPECT_TRUE(doc()->IsReadOnly());
    EXPECT_FALSE(IsEnabled(ID_CHANGE_VALUE));
    EXPECT_TRUE(IsEnabled(ID_DEVICE_ALLOW_WRITE));
    int opened = WithDialog([&] { Key(Qt::Key_Return); }, [](CDialog& d) { d.ClickButton(IDOK); });
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(boxes.empty());
}

// The command is a device's: grey without a file and for a regular file, viewed or edited.
TEST_F(DeviceTest, AllowingWritesIsGreyWithoutADevice)
{
    const QByteArray file = MakeFile(QStringLiteral("plain.bin"), Counting(64));
    ASSERT_TRUE(Start());
    EXPECT_FALSE(IsEnabled(ID_DEVICE_ALLOW_WRITE));
    ASSERT_NE(app->OpenDocumentFile(file), nullptr);
    EXPECT_FALSE(IsEnabled(ID_DEVICE_ALLOW_WRITE));
    ASSERT_NE(app->OpenDocumentFile(MakeFile(QStringLiteral("other.bin"), Counting(64)), OpenMode::ReadOnly), nullptr);
    EXPECT_FALSE(IsEnabled(ID_DEVICE_ALLOW_WRITE));
    EXPECT_FALSE(frame()->ExecuteCommand(ID_DEVICE_ALLOW_WRITE));
    EXPECT_TRUE(boxes.empty());
}

// No first, then Yes: the box names the device and its size; once allowed, a change goes
// through the journal onto the device, and is in the image after the device is detached.
TEST_F(DeviceTest, AChangeReachesTheDeviceOnlyAfterTheUserAllowsIt)
{
    MakeDevice(64 * kMiB, 0, "\x01\x02\x03");
    ASSERT_TRUE(Start({Device()}));
    ASSERT_TRUE(AllowWrite(false));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].question);
    EXPECT_FALSE(boxes[0].defaultYes);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Разрешить запись на устройство ") + QFile::decodeName(Device()) +
                                         QStringLiteral(" (64 МиБ, 67108864 байт)?")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(doc()->IsReadOnly());
    EXPECT_TRUE(Title().contains(QStringLiteral("(только просмотр)")));

    ASSERT_TRUE(AllowWrite(true));
    EXPECT_FALSE(doc()->IsReadOnly());
    EXPECT_EQ(Title(), QFile::decodeName(Device()) + QStringLiteral(" - Tolvane"));
    EXPECT_FALSE(IsEnabled(ID_DEVICE_ALLOW_WRITE));
    Key(Qt::Key_Right);
    EditCaretByte("ee");
    EXPECT_EQ(boxes.size(), 2u);  // the two questions; no failure
    EXPECT_EQ(CaretByte(), 0xEE);
    EXPECT_TRUE(doc()->CanUndo());
    Stop();
    loop->Detach();
    ASSERT_FALSE(loop->IsAttached());
    EXPECT_EQ(GetBytes(loop->Image(), 0, 3), QByteArray("\x01\xEE\x03"));
}

TEST_F(DeviceTest, AMountedDeviceIsRefusedForWritingAndStaysForViewing)
{
    if (const std::string why = CMountedFileSystem::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    MakeDevice(8 * kMiB);
    CMountedFileSystem mounted(Device(), images.File("mnt"));
    ASSERT_TRUE(Start({Device()}));
    AllowWrite(true);  // the refusal ends the command, and reports itself
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].icon, MsgIcon::Stop);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Устройство %1 занято: на нём смонтирована файловая система или его "
                                            "монопольно держит другая программа.\nЗапись не разрешена, устройство "
                                            "по-прежнему открыто только для просмотра.")
                                 .arg(QFile::decodeName(Device())));
    EXPECT_TRUE(doc()->IsReadOnly());
    EXPECT_TRUE(Title().contains(QStringLiteral("(только просмотр)")));
    EXPECT_FALSE(IsEnabled(ID_CHANGE_VALUE));
    EXPECT_TRUE(IsEnabled(ID_DEVICE_ALLOW_WRITE));
}

// The recent-file list opens its entries for editing, but a device for viewing all the same;
// a device shown with writing allowed is only brought forward, still writable.
TEST_F(DeviceTest, TheRecentListReopensADeviceForViewing)
{
    MakeDevice(8 * kMiB);
    const QByteArray file = MakeFile(QStringLiteral("plain.bin"), Counting(64));
    ASSERT_TRUE(Start({Device()}));
    ASSERT_TRUE(AllowWrite(true));
    ASSERT_FALSE(doc()->IsReadOnly());
    ASSERT_NE(app->OpenDocumentFile(file), nullptr);
    ASSERT_EQ((*app->GetRecentFileList())[1], Device());
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(doc()->GetPathName(), Device());
    EXPECT_TRUE(doc()->IsReadOnly());
    EXPECT_TRUE(Title().endsWith(QStringLiteral("(только просмотр) - Tolvane")));
    EXPECT_EQ(pane(0), QStringLiteral("Блочное устройство, сектор 512 байт"));

    ASSERT_TRUE(AllowWrite(true));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_MRU_FILE1));
    EXPECT_FALSE(doc()->IsReadOnly());
    EXPECT_TRUE(std::none_of(boxes.begin(), boxes.end(), [](const MessageBoxRecord& r) { return !r.question; }));

    // A regular file after the device takes the device's note away.
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(doc()->GetPathName(), CWinApp::CanonicalizePath(file));
    EXPECT_EQ(pane(0), QStringLiteral("Готово"));
}

// The Open dialog takes a device's path typed in, though it lists no devices, and the device
// it names opens for viewing, as from anywhere else.
TEST_F(DeviceTest, APathTypedIntoTheOpenDialogOpensTheDeviceForViewing)
{
    MakeDevice(8 * kMiB);
    ASSERT_TRUE(Start());
    FileDialogAnswerer fileDialogs([&](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus(Qt::OtherFocusReason);
        // Pasted whole: typed a key at a time, the dialog's completer pops up after the first
        // "/" and takes the keys that follow.
        edit->setText(QFile::decodeName(Device()));
        QTest::keyClick(edit, Qt::Key_Return);
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << edit->text().toStdString();
            d->reject();
        }
    });
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_OPEN));
    ASSERT_EQ(fileDialogs.titles.size(), 1);
    ASSERT_TRUE(doc()->HasFile());
    EXPECT_EQ(doc()->GetPathName(), Device());
    EXPECT_TRUE(doc()->IsReadOnly());
    EXPECT_EQ(Title(), QFile::decodeName(Device()) + QStringLiteral(" (только просмотр) - Tolvane"));
    EXPECT_TRUE(boxes.empty());
}

// A link to a device (as /dev/disk/by-id/... are) is shown by the name the user gave.
TEST_F(DeviceTest, ADeviceKeepsThePathItWasOpenedBy)
{
    MakeDevice(8 * kMiB);
    const QByteArray link = images.File("by-name");
    ASSERT_EQ(::symlink(Device().constData(), link.constData()), 0);
    ASSERT_TRUE(Start({link}));
    EXPECT_EQ(doc()->GetPathName(), link);
    EXPECT_EQ(Title(), QFile::decodeName(link) + QStringLiteral(" (только просмотр) - Tolvane"));
}

TEST_F(DeviceTest, FindRunsOverADevice)
{
    MakeDevice(16 * kMiB, 16 * kMiB - 1000, "MZ");
    ASSERT_TRUE(Start({Device()}));
    const int opened = WithDialog([&] { Key(Qt::Key_F, Qt::ControlModifier); },
                                  [&](CDialog& d) {
                                      QLineEdit* edit = Edit(d, IDC_FIND_WHAT);
                                      edit->setFocus(Qt::TabFocusReason);
                                      QTest::keyClicks(edit, QStringLiteral("4D 5A"));
                                      QTest::keyClick(edit, Qt::Key_Return);
                                  });
    ASSERT_EQ(opened, 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view()->Find().IsRunning(); }, 20000));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(view()->Page().Top() + view()->Page().Caret(), FileOffset(16 * kMiB - 1000));
    EXPECT_EQ(CaretByte(), 'M');
}

// Writes through another node of the device raise no notice here; the page is read again
// when the window comes back to the front, and not before.
TEST_F(DeviceTest, ThePageIsReadAgainWhenTheWindowComesBack)
{
    MakeDevice(8 * kMiB, 0, "\x11");
    ASSERT_TRUE(Start({Device()}));
    ASSERT_EQ(CaretByte(), 0x11);
    const QByteArray alias = images.File("alias");
    ASSERT_EQ(::mknod(alias.constData(), S_IFBLK | 0600, loop->Number()), 0);
    const int fd = ::open(alias.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "\x22", 1, 0), 1);
    ASSERT_EQ(::fdatasync(fd), 0);
    ::close(fd);
    QTest::qWait(2 * CFileWatcher::kGatherMs);
    EXPECT_EQ(CaretByte(), 0x11);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 2000));
    Activate();
    EXPECT_EQ(CaretByte(), 0x22);
    EXPECT_EQ(pane(4), QStringLiteral("22"));
}

// A write the device refuses (set read-only meanwhile, as a card's switch does) or loses (its
// sync fails) is reported, and the page shows what the device holds, whatever reached it, at
// once: not only once the window comes back to the front. A regular file's page does the same.
TEST_F(DeviceTest, AFailingWriteIsReportedAndThePageShowsWhatTheFileHolds)
{
    struct Case {
        const char* name;
        bool device;
        std::function<void(CLoopDevice*)> fault;
        const char* message;
        unsigned char shown;  // what the page shows after the failure
    };
    const Case cases[] = {
        {"device set read-only", true, [](CLoopDevice* l) { l->SetReadOnly(true); }, "Access to %1 was denied.",
         0x33},
        {"device's sync fails", true, [](CLoopDevice*) { AfxSetFileSystemCalls(&kFailingSync); },
         "A hardware I/O error was reported while accessing %1.", 0x44},
        {"file's sync fails", false, [](CLoopDevice*) { AfxSetFileSystemCalls(&kFailingSync); },
         "A hardware I/O error was reported while accessing %1.", 0x44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        QByteArray path;
        if (c.device) {
            MakeDevice(8 * kMiB, 0, "\x33");
            path = Device();
            ASSERT_TRUE(Start({path}));
            ASSERT_TRUE(AllowWrite(true));
        } else {
            path = CWinApp::CanonicalizePath(MakeFile(QStringLiteral("plain.bin"), QByteArray("\x33\x00", 2)));
            ASSERT_TRUE(Start({path}));
        }
        const size_t before = boxes.size();
        c.fault(loop.get());
        // The value dialog, and nothing after it: no event may bring the window back first.
        const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                      [&](CDialog& d) {
                                          Type(d, IDC_VALUE, QStringLiteral("44"));
                                          d.ClickButton(IDOK);
                                      });
        ASSERT_EQ(opened, 1);
        AfxSetFileSystemCalls(nullptr);
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().text, QString::fromLatin1(c.message).arg(QFile::decodeName(path)));
        EXPECT_EQ(CaretByte(), c.shown);
        EXPECT_EQ(CaretByte(), static_cast<unsigned char>(GetBytes(path, 0, 1)[0]));
        Stop();
        loop.reset();
        QFile::remove(QFile::decodeName(images.File("disk.img")));
    }
}

}  // namespace
