// Another program writes, appends, truncates, deletes and renames over the file while Tolvane
// shows it: the page, the readout, the scroll bar and the caption follow, and no change is
// written into a file that lost its name.

#include "ViewFixture.h"
#include "DialogProbe.h"

#include "res/Resource.h"

#include "platform/Resources.h"

#include <QElapsedTimer>
#include <QStatusTipEvent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 5000;

bool WriteAt(const QByteArray& path, off_t offset, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset) == bytes.size();
    ::close(fd);
    return ok;
}

bool Append(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

}  // namespace

class OutsideChangeTest : public ViewFixture
{
protected:
    // Runs trigger with fill acting on every dialog it opens (cancelled if fill leaves it open);
    // returns how many opened.
    int WithDialog(const std::function<void()>& trigger, const std::function<void(CDialog&)>& fill)
    {
        int opened = 0;
        AfxSetDialogHook([&](CDialog& d) {
            ++opened;
            fill(d);
            if (!d.IsEnded())
                d.ClickButton(IDCANCEL);
        });
        trigger();
        AfxSetDialogHook(nullptr);
        return opened;
    }

    // Goes to the offset as the user does, with F5 and a decimal address.
    void GoToOffset(FileOffset offset)
    {
        const int opened = WithDialog([&] { Key(Qt::Key_F5); },
                                      [&](CDialog& d) {
                                          ClickRadio(d, IDC_DEC);
                                          Type(d, IDC_ADDRESS, QString::number(offset));
                                          d.ClickButton(IDOK);
                                      });
        ASSERT_EQ(opened, 1);
    }

    static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }
    bool WaitForLength(FileOffset n)
    {
        return WaitFor([&] { return HasLength(n); });
    }
    bool HasLength(FileOffset n) const { return view()->Page().FileLength() == n && pane(7) == QString::number(n); }
    QString Title() const { return frame()->windowTitle(); }
    unsigned PageByte(int index) const { return view()->Page().Data()[size_t(index)]; }
    QString Sibling(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

TEST_F(OutsideChangeTest, PageLengthAndCaretFollowTheFile)
{
    // The page is 256 bytes (16 x 16); the file starts as four pages.
    struct Case {
        const char* what;
        FileOffset caretBefore;            // where the user stands
        std::function<bool(const QByteArray&)> change;
        FileOffset length;                 // afterwards
        FileOffset caretAfter;
        FileOffset top;
    };
    const Case cases[] = {
        {"a byte written on the page", 20, [](const QByteArray& p) { return WriteAt(p, 20, "\xEE"); }, 1024, 20, 20},
        {"appended", 700, [](const QByteArray& p) { return Append(p, QByteArray(4000, 'a')); }, 5024, 700, 700},
        {"truncated below the caret", 1000,
         [](const QByteArray& p) { return ::truncate(p.constData(), 300) == 0; }, 300, 299, 44},
        {"truncated within the page, caret kept", 10,
         [](const QByteArray& p) { return ::truncate(p.constData(), 100) == 0; }, 100, 10, 0},
        {"emptied", 500, [](const QByteArray& p) { return ::truncate(p.constData(), 0) == 0; }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stop();
        StartOn(Counting(1024));
        GoToOffset(c.caretBefore);
        ASSERT_EQ(CaretOffset(), c.caretBefore);
        ASSERT_TRUE(c.change(path));
        const QByteArray disk = ReadAll(path);
        ASSERT_EQ(disk.size(), c.length);
        // The page holds the disk's bytes, and the readout describes the caret's byte on disk.
        auto shownBytes = [&] {
            const FileOffset n = std::min<FileOffset>(view()->Page().PageBytes(), c.length - view()->Page().Top());
            return QByteArray(reinterpret_cast<const char*>(view()->Page().Data()), qsizetype(std::max<FileOffset>(n, 0)));
        };
        ASSERT_TRUE(WaitFor([&] {
            return HasLength(c.length) && shownBytes() == disk.mid(view()->Page().Top(), shownBytes().size());
        })) << "length " << view()->Page().FileLength();
        EXPECT_EQ(view()->Page().Top(), c.top);
        EXPECT_EQ(CaretOffset(), c.caretAfter);
        if (c.length == 0) {
            EXPECT_FALSE(view()->IsCaretVisible());
            for (int i = 1; i <= 6; ++i)
                EXPECT_EQ(pane(i), QString()) << i;
            EXPECT_FALSE(Bar()->isEnabled());
            continue;
        }
        EXPECT_EQ(pane(4), QStringLiteral("%1").arg(unsigned(uchar(disk[c.caretAfter])), 2, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(pane(6), QStringLiteral("%1").arg(c.caretAfter, 10, 10, QLatin1Char('0')));
        EXPECT_TRUE(view()->IsCaretVisible());
        // The bar's scale is that of the new length, with the thumb where the page now is.
        EXPECT_EQ(Bar()->isEnabled(), c.length >= view()->Page().PageBytes());
        if (c.length >= view()->Page().PageBytes()) {
            EXPECT_EQ(view()->GetScrollInfo().nPage, int(std::int64_t(view()->Page().PageBytes()) * 32767 / c.length));
            EXPECT_EQ(view()->GetScrollPos(), int(std::int64_t(view()->Page().Top()) * 32767 / c.length));
        }
    }
}

TEST_F(OutsideChangeTest, AnEmptiedFileThatGrowsAgainGetsItsCaretBack)
{
    StartOn(Counting(64));
    ASSERT_EQ(::truncate(path.constData(), 0), 0);
    ASSERT_TRUE(WaitForLength(0));
    ASSERT_TRUE(Append(path, "\x41\x42"));
    ASSERT_TRUE(WaitForLength(2));
    EXPECT_TRUE(view()->IsCaretVisible());
    EXPECT_EQ(pane(4), QStringLiteral("41"));
    Key(Qt::Key_Right);
    EXPECT_EQ(pane(4), QStringLiteral("42"));
}

TEST_F(OutsideChangeTest, ABurstOfAppendsCostsAFewRebuildsASecond)
{
    StartOn(Counting(256));
    const int before = Builds();
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The event loop runs between the appends, as it would beside a program that logs into
    // the file: without gathering, each append would be a rebuild.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(::write(fd, "x", 1), 1);
        QApplication::processEvents();
    }
    ::close(fd);
    ASSERT_TRUE(WaitForLength(256 + 10000));
    const qint64 elapsed = clock.elapsed();
    const int rebuilds = Builds() - before;
    // One rebuild at the first append, then at most one per gathering interval, plus the one
    // that brings in the last appends.
    EXPECT_GE(rebuilds, 1);
    EXPECT_LE(rebuilds, 2 + int(elapsed / CFileWatcher::kGatherMs)) << rebuilds << " rebuilds in " << elapsed << " ms";
}

TEST_F(OutsideChangeTest, TheByteDialogOffersTheByteOnDiskNow)
{
    QByteArray bytes = Counting(512);
    bytes[0x30] = 0x12;
    StartOn(bytes);
    GoToOffset(0x30);
    ASSERT_EQ(pane(4), QStringLiteral("12"));
    // Enter comes before the watcher's notice has been handled.
    ASSERT_TRUE(WriteAt(path, 0x30, "\xEE"));
    const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                  [](CDialog& d) { EXPECT_EQ(Edit(d, IDC_VALUE)->text(), QStringLiteral("ee")); });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(PageByte(view()->Page().Caret()), 0xEEu);
    EXPECT_EQ(pane(4), QStringLiteral("EE"));
}

TEST_F(OutsideChangeTest, AReplacedFileRefusesChangesAndOpensAnewFromTheRecentList)
{
    StartOn(Counting(300));
    const QByteArray keep = QFile::encodeName(Sibling("old.bin"));
    ASSERT_EQ(::link(path.constData(), keep.constData()), 0);
    // As editors and build tools save: a new file renamed over the old name.
    const QByteArray fresh = MakeFile(QStringLiteral("data.bin.new"), QByteArray(40, '\x77'));
    ASSERT_EQ(::rename(fresh.constData(), path.constData()), 0);

    ASSERT_TRUE(WaitFor([&] { return Title().contains(QStringLiteral("(заменён на диске)")); })) << Title().toStdString();
    EXPECT_EQ(frame()->GetMessageText(), AfxLoadString(IDS_STATUS_REPLACED));
    EXPECT_EQ(view()->Page().FileLength(), 300) << "the old file stays shown";

    // A change is refused at OK too, when the name went while the dialog was open.
    ASSERT_EQ(::rename(path.constData(), QFile::encodeName(Sibling("aside.bin")).constData()), 0);
    ASSERT_EQ(::link(keep.constData(), path.constData()), 0);
    ASSERT_TRUE(WaitFor([&] { return frame()->GetMessageText() == QStringLiteral("Готово"); }));
    const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                  [&](CDialog& d) {
                                      ASSERT_EQ(::rename(QFile::encodeName(Sibling("aside.bin")).constData(),
                                                         path.constData()),
                                                0);
                                      Type(d, IDC_VALUE, QStringLiteral("ab"));
                                      d.ClickButton(IDOK);
                                  });
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("заменён на диске другим файлом"))) << boxes[0].text.toStdString();
    EXPECT_EQ(ReadAll(keep), Counting(300));
    EXPECT_EQ(ReadAll(path), QByteArray(40, '\x77'));

    // The recent list's first entry is the path: it now opens the file that has the name.
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_MRU_FILE1));
    EXPECT_EQ(view()->Page().FileLength(), 40);
    EXPECT_EQ(pane(4), QStringLiteral("77"));
    EXPECT_EQ(Title(), QStringLiteral("data.bin - Tolvane"));
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));
    // And changes go into it.
    const int edited = WithDialog([&] { Key(Qt::Key_Return); },
                                  [](CDialog& d) {
                                      Type(d, IDC_VALUE, QStringLiteral("5"));
                                      d.ClickButton(IDOK);
                                  });
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(ReadAll(path).left(2), QByteArray("\x05\x77"));
    EXPECT_EQ(ReadAll(keep), Counting(300));
}

TEST_F(OutsideChangeTest, ThePathStillNamingTheFileIsNotOpenedTwice)
{
    StartOn(Counting(300));
    CDocument* before = doc();
    const int builds = Builds();
    // Another name for the same file, and a touch of its attributes: still the same file.
    ASSERT_EQ(::link(path.constData(), QFile::encodeName(Sibling("alias.bin")).constData()), 0);
    ASSERT_EQ(::chmod(path.constData(), 0600), 0);
    Settle();
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));
    EXPECT_EQ(app->OpenDocumentFile(path), before);
    EXPECT_EQ(Builds(), builds) << "the already open file is not read again";
    EXPECT_TRUE(boxes.empty());
}

namespace {

// What the window says became of the open file's name: the words after the file's name in the
// caption, the message pane, and the first line of a refused change (%1 the path).
struct LostName {
    const char* caption;
    const char* status;
    const char* refusal;
};
const LostName kMoved{" (перемещён)", "Файл перемещён, только просмотр",
                      "Файл %1 перемещён или переименован другой программой: по этому пути его больше нет, но "
                      "сам файл цел."};
const LostName kDeleted{" (удалён с диска)", "Файл удалён с диска, только просмотр",
                        "Файл %1 удалён с диска другой программой."};
const LostName kReplaced{" (заменён на диске)", "Файл заменён на диске, только просмотр",
                         "Файл %1 заменён на диске другим файлом."};

void Create(const QByteArray& path, const QByteArray& bytes)
{
    QFile f(QFile::decodeName(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.constData();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void Rename(const QByteArray& from, const QByteArray& to)
{
    ASSERT_EQ(::rename(from.constData(), to.constData()), 0) << from.constData() << " -> " << to.constData();
}

void Unlink(const QByteArray& path)
{
    ASSERT_EQ(::unlink(path.constData()), 0) << path.constData();
}

// count bytes at offset of the file open on fd: the open file itself, whatever names it now.
QByteArray ReadHeld(int fd, int count)
{
    QByteArray bytes(count, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(count), 0);
    bytes.resize(n < 0 ? 0 : qsizetype(n));
    return bytes;
}

}  // namespace

// Another program deletes the file, moves it or its folder, takes one of its names, or puts
// another file under its name. After each step the caption and the message pane say what
// became of the name; at the end a change is refused in those words and reaches no file, or,
// where the name is the file's again, it is written.
TEST_F(OutsideChangeTest, TheWindowSaysWhatBecameOfTheName)
{
    // The file lives in a folder of its own, which a step may move.
    struct Paths {
        QByteArray outer, folder, file;
        QByteArray In(const char* name) const { return outer + '/' + name; }
    };
    struct Step {
        std::function<void(const Paths&)> change;
        const LostName* lost;  // nullptr: the path names the open file again
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"deleted", {{[](const Paths& p) { Unlink(p.file); }, &kDeleted}}},
        {"moved, then deleted where it went",
         {{[](const Paths& p) { Rename(p.file, p.In("elsewhere.bin")); }, &kMoved},
          {[](const Paths& p) { Unlink(p.In("elsewhere.bin")); }, &kDeleted}}},
        {"its folder moved", {{[](const Paths& p) { Rename(p.folder, p.In("moved")); }, &kMoved}}},
        {"its folder moved and moved back",
         {{[](const Paths& p) { Rename(p.folder, p.In("moved")); }, &kMoved},
          {[](const Paths& p) { Rename(p.In("moved"), p.folder); }, nullptr}}},
        {"one of two names removed, then given back",
         {{[](const Paths& p) {
               ASSERT_EQ(::link(p.file.constData(), p.In("second.bin").constData()), 0);
               Unlink(p.file);
           },
           &kMoved},
          {[](const Paths& p) { Rename(p.In("second.bin"), p.file); }, nullptr}}},
        {"deleted, then a new file under the name",
         {{[](const Paths& p) { Unlink(p.file); }, &kDeleted},
          {[](const Paths& p) { Create(p.file, QByteArray(40, '\x77')); }, &kReplaced}}},
        {"another file moved over the name",
         {{[](const Paths& p) {
               Create(p.In("new.bin"), QByteArray(40, '\x77'));
               Rename(p.In("new.bin"), p.file);
           },
           &kReplaced}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stop();
        boxes.clear();
        QTemporaryDir outer;
        Paths p;
        p.outer = QFile::encodeName(outer.path());
        p.folder = p.In("folder");
        p.file = p.folder + "/inner.bin";
        ASSERT_EQ(::mkdir(p.folder.constData(), 0755), 0);
        Create(p.file, Counting(300));
        ASSERT_TRUE(Start({p.file}));
        // The open file, held by the test too, to see that no change reaches it.
        const int held = ::open(p.file.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);

        const LostName* lost = nullptr;
        for (const Step& step : c.steps) {
            step.change(p);
            lost = step.lost;
            const QString title = QStringLiteral("inner.bin") + QString::fromUtf8(lost ? lost->caption : "") +
                                  QStringLiteral(" - Tolvane");
            ASSERT_TRUE(WaitFor([&] { return Title() == title; })) << Title().toStdString();
            const QString status = lost ? QString::fromUtf8(lost->status) : QStringLiteral("Готово");
            EXPECT_EQ(frame()->GetMessageText(), status);
            // A prompt that comes and goes gives the pane back to the state, not to "Готово".
            QStatusTipEvent tip{QString()};
            QApplication::sendEvent(frame(), &tip);
            EXPECT_EQ(frame()->GetMessageText(), status);
        }
        // The page of the open file stays shown.
        EXPECT_EQ(view()->Page().FileLength(), 300);
        EXPECT_EQ(pane(4), QStringLiteral("00"));

        const QByteArray atPath = ReadAll(p.file);
        const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                      [](CDialog& d) {
                                          Type(d, IDC_VALUE, QStringLiteral("ab"));
                                          d.ClickButton(IDOK);
                                      });
        QByteArray expected = Counting(300);
        if (lost) {
            // Refused before any dialog opens, in the state's own words.
            EXPECT_EQ(opened, 0);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.section(QLatin1Char('\n'), 0, 0),
                      QString::fromUtf8(lost->refusal).replace(QStringLiteral("%1"), QFile::decodeName(p.file)));
            EXPECT_EQ(ReadAll(p.file), atPath) << "the file that has the name now is untouched";
        } else {
            EXPECT_EQ(opened, 1);
            EXPECT_TRUE(boxes.empty());
            expected[0] = char(0xAB);
        }
        EXPECT_EQ(ReadHeld(held, 400), expected);
        ::close(held);
    }
}

// The check is made again at OK: a folder moved while the dialog was open, before any notice
// of it could arrive, still keeps the change out of the file.
TEST_F(OutsideChangeTest, AFolderMovedWhileTheDialogIsOpenTakesNoChange)
{
    const QByteArray folder = QFile::encodeName(Sibling("folder"));
    const QByteArray file = folder + "/inner.bin";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    Create(file, Counting(300));
    ASSERT_TRUE(Start({file}));
    const int held = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                  [&](CDialog& d) {
                                      Rename(folder, QFile::encodeName(Sibling("moved")));
                                      Type(d, IDC_VALUE, QStringLiteral("ab"));
                                      d.ClickButton(IDOK);
                                  });
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.section(QLatin1Char('\n'), 0, 0),
              QString::fromUtf8(kMoved.refusal).replace(QStringLiteral("%1"), QFile::decodeName(file)));
    EXPECT_EQ(ReadHeld(held, 400), Counting(300));
    ::close(held);
    EXPECT_TRUE(WaitFor([&] { return Title() == QStringLiteral("inner.bin (перемещён) - Tolvane"); }))
        << Title().toStdString();
}

// A file moved away is still the one the window holds, locked: opening it at its new place
// shows it under that name and takes changes again, instead of running into the window's own
// lock.
TEST_F(OutsideChangeTest, AMovedFileOpensAtItsNewPlace)
{
    StartOn(Counting(300));
    const QByteArray moved = QFile::encodeName(Sibling("moved.bin"));
    Rename(path, moved);
    ASSERT_TRUE(WaitFor([&] { return Title() == QStringLiteral("data.bin (перемещён) - Tolvane"); }))
        << Title().toStdString();

    ASSERT_EQ(app->OpenDocumentFile(moved), doc());
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
    EXPECT_EQ(Title(), QStringLiteral("moved.bin - Tolvane"));
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));
    EXPECT_EQ(doc()->GetPathName(), moved);
    const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                  [](CDialog& d) {
                                      Type(d, IDC_VALUE, QStringLiteral("ab"));
                                      d.ClickButton(IDOK);
                                  });
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(boxes.empty());
    QByteArray expected = Counting(300);
    expected[0] = char(0xAB);
    EXPECT_EQ(ReadAll(moved), expected);

    // Moved back under its first name, it is followed there again.
    Rename(moved, path);
    EXPECT_TRUE(WaitFor([&] { return Title() == QStringLiteral("moved.bin (перемещён) - Tolvane"); }))
        << Title().toStdString();
}
