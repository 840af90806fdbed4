// Message boxes fit the screen whatever they say: a path of thousands of characters is wrapped
// and, where it must be, shortened in the middle, with its start and file name kept.

#include "AppFixture.h"

#include "platform/MessageText.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace {

// Spaces and line breaks aside, the text is the same.
QString Bare(QString s)
{
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char(' '));
    return s;
}

// A path of about `length` characters in folders of ten characters, ending in name.
QString LongPath(int length, const QString& name)
{
    QString path;
    for (int i = 0; path.size() + 11 + name.size() < length; ++i)
        path += QStringLiteral("/folder%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
    return path + QLatin1Char('/') + name;
}

TEST(MessageText, WrapsAndShortensToTheLinesGiven)
{
    const QFontMetrics fm(QApplication::font());
    const int width = 300;
    const QString path = LongPath(4000, QStringLiteral("имя файла.bin"));
    struct Case {
        const char* what;
        QString text;
        int maxLines;
        bool whole;        // every character kept
        QString head = {};  // else: what the fitted text still starts with
        QString tail = {};  // and ends with, spaces aside
    };
    const QString folders = QStringLiteral("/folder000/folder001");
    const Case cases[] = {
        {"a short text stays as it is", QStringLiteral("Файл не найден."), 5, true},
        {"words wrap at spaces", QStringLiteral("a sharing violation occurred while accessing a file that "
                                                "another program holds open at the moment"), 10, true},
        {"a long path wraps whole when the lines allow", path.left(600) + QStringLiteral(" was not found."), 40, true},
        {"a very long path loses its middle", path + QStringLiteral(" was not found."), 12, false, folders,
         QStringLiteral("/имяфайла.binwasnotfound.")},
        {"a path in the middle of the text", QStringLiteral("Access to ") + path + QStringLiteral(" was denied."), 6,
         false, QStringLiteral("Accessto") + folders, QStringLiteral("/имяфайла.binwasdenied.")},
        {"line breaks of the text stay", QStringLiteral("first\nsecond"), 5, true},
        {"a text of a million characters", QStringLiteral("/start") + QString(1000000, QChar(u'x')) +
                                               QStringLiteral("/name.bin was not found."),
         8, false, QStringLiteral("/startxxxx"), QStringLiteral("/name.binwasnotfound.")},
        {"characters beyond 16 bits are never split", QString(400, QChar(u'x')) + QStringLiteral("😀😀😀😀"), 3,
         false, QStringLiteral("xxxx"), QStringLiteral("😀😀😀😀")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fitted = FitMessageText(c.text, fm, width, c.maxLines);
        const QStringList lines = fitted.split(QLatin1Char('\n'));
        EXPECT_LE(lines.size(), c.maxLines);
        for (const QString& line : lines) {
            EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
            ASSERT_FALSE(!line.isEmpty() && line.back().isHighSurrogate()) << "a broken pair";
            ASSERT_FALSE(!line.isEmpty() && line.front().isLowSurrogate()) << "a broken pair";
        }
        if (c.whole) {
            EXPECT_EQ(Bare(fitted), Bare(c.text));
        } else {
            EXPECT_TRUE(fitted.contains(QChar(0x2026)));
            // The text's start, the file name and what follows it are all there.
            EXPECT_TRUE(Bare(fitted).startsWith(c.head)) << fitted.toStdString();
            EXPECT_TRUE(Bare(fitted).endsWith(c.tail)) << fitted.toStdString();
        }
    }
}

using MessageBoxTest = AppFixture;

// The real message of a failed open, on a 1024 x 768 screen: the whole box and its button are
// on the screen, and the path's start and file name can be read.
TEST_F(MessageBoxTest, ABoxForAFourThousandCharacterPathFitsTheScreen)
{
    ASSERT_TRUE(Start());
    const QString path = dir.path() + LongPath(4000 - int(dir.path().size()), QStringLiteral("missing.bin"));
    ASSERT_GE(path.size(), 3990);
    EXPECT_EQ(app->OpenDocumentFile(QFile::encodeName(path)), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(boxes[0].text.endsWith(QStringLiteral("missing.bin contains an invalid path.")))
        << boxes[0].text.right(60).toStdString();

    std::unique_ptr<QMessageBox> box = AfxCreateMessageBox(boxes[0], frame());
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QApplication::processEvents();

    const QRect screen = box->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->frameGeometry().width() << " x "
                                                       << box->frameGeometry().height();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box.get(), QPoint(0, 0)), ok->size())));

    // The label shows every line whole: none is cut at the box's edge.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    const QString shown = label->text();
    for (const QString& line : shown.split(QLatin1Char('\n')))
        EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width());
    EXPECT_LE(label->sizeHint().height(), label->height());
    EXPECT_TRUE(Bare(shown).startsWith(Bare(dir.path() + QStringLiteral("/folder000/folder001"))));
    EXPECT_TRUE(Bare(shown).endsWith(QStringLiteral("/missing.bincontainsaninvalidpath.")));

    // Enter answers it, as a click on OK would.
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
}

// A box with a short text reads as it always did.
TEST_F(MessageBoxTest, AShortMessageIsShownAsItIs)
{
    ASSERT_TRUE(Start());
    const MessageBoxRecord record{QStringLiteral("Tolvane"), QStringLiteral("/tmp/a.bin was not found."),
                                  MsgIcon::Stop};
    std::unique_ptr<QMessageBox> box = AfxCreateMessageBox(record, frame());
    EXPECT_EQ(box->text(), record.text);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Tolvane"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

// A question has Yes and No, in Russian; Enter takes the default it was given, Esc says No.
TEST_F(MessageBoxTest, AQuestionAnswersWithItsDefaultOnEnterAndNoOnEscape)
{
    ASSERT_TRUE(Start());
    struct Case {
        bool defaultYes;
        Qt::Key key;
        QMessageBox::StandardButton answer;
    };
    const Case cases[] = {
        {false, Qt::Key_Return, QMessageBox::No},
        {true, Qt::Key_Return, QMessageBox::Yes},
        {true, Qt::Key_Escape, QMessageBox::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.defaultYes ? "default Yes, " : "default No, ") +
                     (c.key == Qt::Key_Return ? "Enter" : "Esc"));
        const MessageBoxRecord record{QStringLiteral("Tolvane"), QStringLiteral("Записать?"), MsgIcon::Warning,
                                      true, c.defaultYes};
        std::unique_ptr<QMessageBox> box = AfxCreateMessageBox(record, frame());
        ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
        ASSERT_NE(box->button(QMessageBox::No), nullptr);
        EXPECT_EQ(box->button(QMessageBox::Ok), nullptr);
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
        EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("&Нет"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClick(box.get(), c.key);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->result(), int(c.answer));
    }
}

// Under the tests' record hook a question is recorded and gets its default answer, or the one
// an answer hook gives.
TEST_F(MessageBoxTest, AQuestionUnderTheHookTakesItsDefaultOrTheHooksAnswer)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(AfxQuestionBox(QStringLiteral("a"), MsgIcon::Warning, false));
    EXPECT_TRUE(AfxQuestionBox(QStringLiteral("b"), MsgIcon::Warning, true));
    AfxSetMessageBoxAnswerHook([](const MessageBoxRecord& r) { return r.text == QStringLiteral("c"); });
    EXPECT_TRUE(AfxQuestionBox(QStringLiteral("c"), MsgIcon::Warning, false));
    EXPECT_FALSE(AfxQuestionBox(QStringLiteral("d"), MsgIcon::Warning, true));
    AfxSetMessageBoxAnswerHook(nullptr);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_TRUE(boxes[0].question);
    EXPECT_EQ(boxes[3].text, QStringLiteral("d"));
}

}  // namespace
