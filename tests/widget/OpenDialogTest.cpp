// File > Open: the folder its dialog starts in, and a dialog wide enough for the details of the
// files it lists.

#include "AppFixture.h"
#include "ShellProbe.h"

#include "res/Resource.h"

#include <QAbstractItemModel>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the event loop until done() holds or about five seconds have passed.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Runs the event loop for ms milliseconds.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string Str(const QString& s)
{
    return s.toStdString();
}

}  // namespace

class OpenDialogTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_oldCurrent = QDir::currentPath();
        const QString current = Folder(QStringLiteral("cwd"));
        m_current = Str(current);
        ASSERT_TRUE(QDir::setCurrent(current));
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        QDir::setCurrent(m_oldCurrent);
    }

    // A folder of that name in the scratch folder, made where missing.
    QString Folder(const QString& name)
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(name));
        return QDir(dir.filePath(name)).absolutePath();
    }

    // Runs File > Open, cancels it, and returns the folder the dialog showed first.
    std::string StartingFolder()
    {
        std::string shown;
        FileDialogAnswerer answerer([&](QFileDialog* d) {
            shown = Str(d->directory().absolutePath());
            d->reject();
        });
        frame()->ExecuteCommand(ID_FILE_OPEN);
        EXPECT_EQ(answerer.titles.size(), 1);
        return shown;
    }

    // Runs File > Open and picks path in it.
    void Choose(const QByteArray& path)
    {
        FileDialogAnswerer answerer([&](QFileDialog* d) {
            ChooseInFileDialog(d, QFile::decodeName(path));
        });
        frame()->ExecuteCommand(ID_FILE_OPEN);
        EXPECT_EQ(answerer.titles.size(), 1);
    }

    // Runs File > Open, goes to the folder `name` in it and cancels: the dialog was used, but no
    // file was chosen.
    void BrowseAndCancel(const QString& name)
    {
        const QString folder = Folder(name);
        FileDialogAnswerer answerer([&](QFileDialog* d) {
            d->setDirectory(folder);
            d->reject();
        });
        frame()->ExecuteCommand(ID_FILE_OPEN);
        EXPECT_EQ(answerer.titles.size(), 1);
    }

    // Picks path in the dialog while another handle holds it locked, so that opening it fails
    // with the sharing violation's box and nothing else changes.
    void ChooseLocked(const QByteArray& path)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        const size_t before = boxes.size();
        Choose(path);
        ::close(fd);
        EXPECT_EQ(boxes.size(), before + 1) << "the locked file was opened";
    }

    // The dialog's detailed list once it has read its folder of `entries` files: every column's
    // header and every file's text in it shown in full, all the columns side by side in the
    // list, and the whole dialog on the screen.
    static void ExpectEveryColumnWhole(QFileDialog* d, int entries)
    {
        auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible()) << "the dialog does not show its detailed list";
        QAbstractItemModel* model = list->model();
        ASSERT_TRUE(WaitFor([&] { return model->rowCount(list->rootIndex()) == entries; }))
            << model->rowCount(list->rootIndex());
        // The list fills in from a thread; its texts settle a moment after the last row.
        Settle(200);

        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.font = list->font();
        option.fontMetrics = list->fontMetrics();
        QHeaderView* header = list->header();
        int total = 0;
        for (int column = 0; column < 4; ++column) {
            ASSERT_FALSE(header->isSectionHidden(column)) << column;
            const int width = header->sectionSize(column);
            total += width;
            EXPECT_GE(width, header->sectionSizeHint(column))
                << "the header of column " << column << " is cut: " << Str(model->headerData(column, Qt::Horizontal).toString());
            for (int row = 0; row < entries; ++row) {
                const QModelIndex index = model->index(row, column, list->rootIndex());
                const int needed = list->itemDelegateForIndex(index)->sizeHint(option, index).width() +
                                   (column == 0 ? list->indentation() * int(list->rootIsDecorated()) : 0);
                EXPECT_GE(width, needed) << "column " << column << " cuts " << Str(index.data().toString());
            }
        }
        EXPECT_LE(total, list->viewport()->width()) << "the columns need a horizontal scroll";
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());

        const QRect screen = d->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(d->frameGeometry()))
            << d->frameGeometry().width() << " x " << d->frameGeometry().height();
        // Over its owner, centred across it as Qt places a dialog, also after it has grown.
        const QRect owner = d->parentWidget()->window()->frameGeometry();
        EXPECT_LE(std::abs(d->frameGeometry().center().x() - owner.center().x()), 16)
            << "at " << d->frameGeometry().x() << ", " << d->frameGeometry().y();
        EXPECT_LT(d->frameGeometry().top(), owner.center().y()) << "at " << d->frameGeometry().y();
    }

    std::string m_current;
    QString m_oldCurrent;
};

TEST_F(OpenDialogTest, StartsInTheOpenFilesFolder)
{
    const QString shown = Folder(QStringLiteral("shown"));
    const QByteArray path = MakeFile(QStringLiteral("shown/a.bin"), Counting(40));
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(doc()->GetPathName(), path);
    EXPECT_EQ(StartingFolder(), Str(shown));

    // A file chosen elsewhere that does not open leaves the shown file's folder first.
    Folder(QStringLiteral("other"));
    ChooseLocked(MakeFile(QStringLiteral("other/locked.bin"), Counting(8)));
    ASSERT_EQ(doc()->GetPathName(), path);
    EXPECT_EQ(StartingFolder(), Str(shown));

    // Once another file is open, its folder is where the dialog starts.
    const QString next = Folder(QStringLiteral("next/deeper"));
    const QByteArray nextFile = MakeFile(QStringLiteral("next/deeper/b.bin"), Counting(9));
    Choose(nextFile);
    ASSERT_EQ(doc()->GetPathName(), nextFile);
    EXPECT_EQ(StartingFolder(), Str(next));
}

TEST_F(OpenDialogTest, WithNoFileStartsWhereTheLastFileWasChosen)
{
    ASSERT_TRUE(Start());
    ASSERT_FALSE(doc()->HasFile());
    const QString chosen = Folder(QStringLiteral("chosen"));
    ChooseLocked(MakeFile(QStringLiteral("chosen/locked.bin"), Counting(8)));
    ASSERT_FALSE(doc()->HasFile());
    EXPECT_EQ(StartingFolder(), Str(chosen));

    // Cancelling the dialog elsewhere is no choice: the folder stays.
    BrowseAndCancel(QStringLiteral("browsed"));
    EXPECT_EQ(StartingFolder(), Str(chosen));

    // That folder gone, the working directory is next.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    BrowseAndCancel(QStringLiteral("elsewhere"));
    EXPECT_EQ(StartingFolder(), m_current);
}

TEST_F(OpenDialogTest, WithNoFileAndNoEarlierChoiceStartsInTheWorkingDirectory)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(StartingFolder(), m_current);
    // Not in a folder the dialog of an earlier run of the program last showed.
    Stop();
    ASSERT_TRUE(Start());
    BrowseAndCancel(QStringLiteral("earlier"));
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(StartingFolder(), m_current);
}

TEST_F(OpenDialogTest, AFolderMovedAwayFromTheOpenFileIsPassedOver)
{
    Folder(QStringLiteral("old"));
    const QByteArray path = MakeFile(QStringLiteral("old/a.bin"), Counting(40));
    ASSERT_TRUE(Start({path}));
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("old"), QStringLiteral("new")));
    BrowseAndCancel(QStringLiteral("browsed"));
    EXPECT_EQ(StartingFolder(), m_current);
}

// A folder whose name is not text the dialog can hold would come back as another, missing folder.
TEST_F(OpenDialogTest, AFolderTheDialogCannotNameIsPassedOver)
{
    const QByteArray folder = QFile::encodeName(dir.path()) + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray path = folder + "/a.bin";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abcd", 4), 4);
    ::close(fd);
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(doc()->GetPathName(), path);
    // Wherever the dialog was left last time: the next folder in line is the working directory.
    BrowseAndCancel(QStringLiteral("browsed"));
    EXPECT_EQ(StartingFolder(), m_current);
}

// At the main window's size as it opens, the dialog shows every file's size, type and date in
// full beside its name, without a horizontal scroll, and stays on the screen.
TEST_F(OpenDialogTest, OpensWideEnoughForEveryColumn)
{
    const QString files = Folder(QStringLiteral("files"));
    Folder(QStringLiteral("files/a folder"));
    MakeFile(QStringLiteral("files/notes.txt"), "plain words\n");
    MakeFile(QStringLiteral("files/script.sh"), "#!/bin/sh\nexit 0\n");
    MakeFile(QStringLiteral("files/archive.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // A type wider than any the dialog reckons with before it has read the folder.
    MakeFile(QStringLiteral("files/slides.pptx"), "not really slides\n");
    MakeFile(QStringLiteral("files/data.bin"), QByteArray(1500000, '\x7f'));
    const QByteArray big = MakeFile(QStringLiteral("files/disk image.img"), QByteArray());
    ASSERT_TRUE(QFile(QFile::decodeName(big)).resize(qint64(5) << 30));
    const QByteArray path = MakeFile(QStringLiteral("files/shown.bin"), Counting(64));
    const int entries = 8;

    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(frame()->size(), QSize(640, 480));

    bool ran = false;
    FileDialogAnswerer answerer([&](QFileDialog* d) {
        ran = true;
        EXPECT_EQ(Str(d->directory().absolutePath()), Str(files));
        ExpectEveryColumnWhole(d, entries);
        d->reject();
    });
    frame()->ExecuteCommand(ID_FILE_OPEN);
    EXPECT_TRUE(ran);
}
