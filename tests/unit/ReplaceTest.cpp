// Replace all: hits that never overlap, a hit across a block's end, one undo step made of one
// record per block of hits, a stop that keeps what is done as that step, and the refusal of a
// replacement of another length.

#include "tests/unit/TempDir.h"

#include "dialogs/ReplaceDlg.h"
#include "document/TolvaneDoc.h"
#include "replace/ReplaceAll.h"
#include "replace/ReplaceJob.h"

#include "platform/MessageBox.h"
#include "platform/TestHooks.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The length stops at the terminating zero, so a pattern that holds a 00 byte cannot be built
// here; the test with holes lists its bytes in braces instead.
Bytes B(const char* s)
{
    return Bytes(s, s + std::char_traits<char>::length(s));
}

// Each test gets its own folder with one file in it and a document open on that file. Run changes
// the file through the document, while Read looks at it through a handle of its own, so the tests
// compare what the file holds and not what the document believes.
class ReplaceTest : public ::testing::Test
{
protected:
    // Path is set before anything can fail, and opening with WriteOnly empties a file left there
    // by an earlier call. A failed ASSERT leaves only this helper, not the test that called it.
    void Open(const QByteArray& bytes)
    {
        path = dir.File("data.bin");
        QFile f(QString::fromUtf8(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(doc.OnOpenDocument(path));
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray Read()
    {
        QFile f(QString::fromUtf8(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every block through the document, the first one a new step and the rest joining it.
    ReplaceResult Run(const char* find, const char* with, std::int64_t from, std::size_t blockSize,
                      const std::atomic<bool>* cancel = nullptr, std::function<void()> afterBlock = {})
    {
        ReplaceRequest request;
        request.pattern.bytes = B(find);
        request.replacement = B(with);
        request.from = from;
        // This is the length of the whole file even when from is past 0: "aXbXcX" searched from 2
        // still passes 6.
        request.length = std::int64_t(doc.GetFileLength());
        ReplaceControl control;
        control.blockSize = blockSize;
        control.cancel = cancel;
        // The sink holds this flag by reference and clears it after its first call. That is how
        // the later blocks come to join the step which the first one began.
        bool first = true;
        blocks = 0;
        auto sink = [&](std::vector<WritePiece>& pieces, std::int64_t) {
            const bool written =
                doc.WritePieces(pieces, first ? CTolvaneDoc::UndoStep::New : CTolvaneDoc::UndoStep::JoinLast);
            first = false;
            // Counted before afterBlock runs, so the callback already sees the block just written
            // in the number.
            ++blocks;
            if (afterBlock)
                afterBlock();
            // The document's answer goes back to the engine; a false ends the replace with the
            // outcome Stopped, as the test without a journal shows.
            return written;
        };
        return ReplaceAll(doc.GetFileHandle(), request, sink, control);
    }

    CTempDir dir;
    QByteArray path;
    CTolvaneDoc doc;
    int blocks = 0;
};

TEST_F(ReplaceTest, HitsNeverOverlapAndTheSearchGoesOnAfterEach)
{
    struct Case {
        const char* file;
        const char* find;
        const char* with;
        std::int64_t from;
        const char* after;
        std::int64_t count;
    };
    // In "AAAAA" the hits are at 0 and 2, and the A at 4 is left without a partner. In "aXbXcX"
    // the X at 1 lies before the start at 2 and stays, while those at 3 and 5 change.
    const Case cases[] = {
        {"AAAAA", "AA", "BB", 0, "BBBBA", 2},
        {"AAAAAAA", "AAA", "xyz", 0, "xyzxyzA", 2},
        // A replacement that makes a new hit with what follows is not matched again.
        {"ABAB", "AB", "BA", 0, "BABA", 2},
        {"aXbXcX", "X", "-", 2, "aXb-c-", 2},
        {"hello", "zz", "yy", 0, "hello", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every case reuses the same path, so the document lets go of the last case's file before
        // Open writes it anew.
        doc.OnCloseDocument();
        Open(c.file);
        // A block of 1 MiB is larger than any file in the table, so block ends play no part in
        // these cases.
        const ReplaceResult r = Run(c.find, c.with, c.from, 1 << 20);
        EXPECT_EQ(r.outcome, ReplaceResult::Done);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(Read(), QByteArray(c.after));
    }
}

TEST_F(ReplaceTest, AHitAcrossABlocksEndIsFoundOnceAndUndoneWithTheRest)
{
    // Blocks of 8: hits at 6..9 (across the first end), 14..17, and one far in the third block.
    QByteArray file(40, '.');
    file.replace(6, 4, "WXYZ");
    file.replace(14, 4, "WXYZ");
    file.replace(30, 4, "WXYZ");
    Open(file);
    const ReplaceResult r = Run("WXYZ", "1234", 0, 8);
    EXPECT_EQ(r.outcome, ReplaceResult::Done);
    EXPECT_EQ(r.count, 3);
    QByteArray expected = file;
    // QByteArray replaces every occurrence by its own code, which gives an expected result that
    // does not depend on the engine under test.
    expected.replace("WXYZ", "1234");
    EXPECT_EQ(Read(), expected);
    // With a single block the undo below would prove nothing about joining.
    EXPECT_GT(blocks, 1);
    // One undo step brings back every byte, then one redo writes them all again.
    ASSERT_TRUE(doc.CanUndo());
    const CTolvaneDoc::StepResult undo = doc.Undo();
    EXPECT_EQ(undo.outcome, CTolvaneDoc::StepResult::Outcome::Written);
    EXPECT_EQ(Read(), file);
    // Had each block made its own step, an older one would still be waiting here.
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.Redo().outcome, CTolvaneDoc::StepResult::Outcome::Written);
    EXPECT_EQ(Read(), expected);
}

TEST_F(ReplaceTest, UndoOfAllRestoresEveryByteOnDiskAfterAnotherRun)
{
    QByteArray file;
    for (int i = 0; i < 3000; ++i)
        file += (i % 7 == 0) ? "MZ" : "--";
    Open(file);
    const unsigned char before = '#';
    ASSERT_TRUE(doc.WriteBytes(1, &before, 1));  // an older step, which must stay
    // Keeps the expected copy equal to the file. Byte 1 was the Z of the first "MZ", so that pair
    // is no longer a hit: of the 429 pairs written, at i = 0, 7, up to 2996, the replace finds
    // 428.
    file[1] = '#';
    const ReplaceResult r = Run("MZ", "PE", 0, 1000);
    EXPECT_EQ(r.count, file.count("MZ"));
    EXPECT_NE(Read(), file);
    // The journal read back by the next run knows the replace as one step too.
    doc.OnCloseDocument();
    CTolvaneDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(again.Undo().outcome, CTolvaneDoc::StepResult::Outcome::Written);
    EXPECT_EQ(Read(), file);
    ASSERT_TRUE(again.CanUndo());
    // The replace is gone after one undo, so the next step back must be the single byte written at
    // offset 1.
    EXPECT_EQ(again.Undo().offset, 1);
}

TEST_F(ReplaceTest, HolesAreSkippedAndAHitThatStartsInOneIsFound)
{
    // 1 GiB of hole and two pages of data. The pattern 00 41 cannot lie wholly in a hole, so the
    // holes are skipped; its hit at 2^29 - 1 starts on the hole's last byte and ends on the
    // data's first.
    constexpr qint64 kData = qint64(1) << 29;
    // Makes an empty file and sets path; the document is closed again so that the file can grow
    // outside it and be opened at its full length.
    Open(QByteArray());
    doc.OnCloseDocument();
    {
        QFile f(QString::fromUtf8(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(qint64(1) << 30));
        f.seek(kData);
        f.write("A");
        f.seek((qint64(1) << 30) - 2);
        // The length is given because the text begins with a zero byte, which would otherwise end
        // it at once. This hit starts in written data, two bytes before the end of the file.
        f.write(QByteArray("\0A", 2));
    }
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ReplaceRequest request;
    request.pattern.bytes = {0x00, 0x41};
    request.replacement = {0x01, 0x42};
    request.length = std::int64_t(doc.GetFileLength());
    const ReplaceResult r = ReplaceAll(doc.GetFileHandle(), request, [&](std::vector<WritePiece>& pieces, std::int64_t) {
        return doc.WritePieces(pieces);
    });
    EXPECT_EQ(r.outcome, ReplaceResult::Done);
    EXPECT_EQ(r.count, 2);
    QFile f(QString::fromUtf8(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (qint64 at : {kData - 1, (qint64(1) << 30) - 2}) {
        f.seek(at);
        // The literal is in two parts because B is a hex digit: "\x01B" would be read as one
        // escape.
        EXPECT_EQ(f.read(2), QByteArray("\x01" "B")) << at;
    }
}

TEST_F(ReplaceTest, AStopKeepsWhatIsDoneAsOneUndoStep)
{
    QByteArray file;
    for (int i = 0; i < 100; ++i)
        file += "ab......";
    Open(file);
    std::atomic<bool> cancel{false};
    // Blocks of 64 bytes hold 8 hits each: stopped after the third block.
    const ReplaceResult r = Run("ab", "AB", 0, 64, &cancel, [&] {
        // The flag is raised from inside the sink, after the third block is on disk. Three blocks
        // of 8 hits make about 24, well inside the bounds checked below.
        if (blocks == 3)
            cancel = true;
    });
    EXPECT_EQ(r.outcome, ReplaceResult::Cancelled);
    // The file began with lower-case "ab" only, so each "AB" on disk is a replacement, and the
    // count must agree with what was really written.
    EXPECT_EQ(r.count, Read().count("AB"));
    EXPECT_GT(r.count, 8);
    EXPECT_LT(r.count, 100);
    EXPECT_EQ(doc.Undo().outcome, CTolvaneDoc::StepResult::Outcome::Written);
    EXPECT_EQ(Read(), file);
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(ReplaceTest, AnUndoOverBytesAnotherProgramChangedWritesNothing)
{
    Open("xAxxxxxxxxxxxxxxxxxxAx");
    Run("A", "B", 0, 8);
    ASSERT_EQ(Read(), QByteArray("xBxxxxxxxxxxxxxxxxxxBx"));
    {
        QFile f(QString::fromUtf8(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(20);
        f.write("C");
    }
    const CTolvaneDoc::StepResult undo = doc.Undo();
    // The C at 20 is neither the old A nor the new B, so the undo reports that offset. Byte 1
    // still matches the record, yet it stays B too: the step goes back whole or not at all. It
    // also remains available afterwards.
    EXPECT_EQ(undo.outcome, CTolvaneDoc::StepResult::Outcome::Changed);
    EXPECT_EQ(undo.offset, 20);
    EXPECT_EQ(Read(), QByteArray("xBxxxxxxxxxxxxxxxxxxCx"));
    EXPECT_TRUE(doc.CanUndo());
}

TEST_F(ReplaceTest, APieceACrashCutIsUndoneWithTheRest)
{
    Open("xABxxxxxxxxxxxxxxxxxABx");
    Run("AB", "CD", 0, 8);
    ASSERT_EQ(Read(), QByteArray("xCDxxxxxxxxxxxxxxxxxCDx"));
    {
        // The second hit's write cut after its first byte.
        QFile f(QString::fromUtf8(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(21);
        // Bytes 20 and 21 now read "CB", the first new and the second old. Each byte is one that
        // the record knows, so the undo goes through, unlike the foreign C of the test before.
        f.write("B");
    }
    EXPECT_EQ(doc.Undo().outcome, CTolvaneDoc::StepResult::Outcome::Written);
    EXPECT_EQ(Read(), QByteArray("xABxxxxxxxxxxxxxxxxxABx"));
}

TEST_F(ReplaceTest, AJobReplacesOnItsOwnThread)
{
    Open("..ab..ab..");
    ReplaceRequest request;
    request.pattern.bytes = B("ab");
    request.replacement = B("ba");
    request.length = 10;
    std::vector<std::vector<WritePiece>> got;
    ReplaceJob job;
    // This sink only keeps a copy of the pieces and writes nothing. It runs on the job's thread,
    // so got is read only after WaitFor has returned true.
    ASSERT_TRUE(job.Start(doc.GetFileHandle(), request, [&](std::vector<WritePiece>& pieces, std::int64_t) {
        got.push_back(pieces);
        return true;
    }));
    ASSERT_TRUE(job.WaitFor(std::chrono::seconds(10)));
    EXPECT_EQ(job.Result().count, 2);
    // Hits 4 bytes apart share one piece, the bytes between them as they are.
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 1u);
    EXPECT_EQ(got[0][0].offset, 2);
    EXPECT_EQ(got[0][0].bytes, B("ba..ba"));
}

TEST(ReplaceWithoutJournalTest, OneQuestionStandsForEveryBlockOfTheReplace)
{
    // A journal folder that cannot be made: every change asks whether to go on without undo.
    CTempDir dir;
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    // A plain file stands where the state folder should be, so no folder can be made beneath it.
    QFile(QString::fromUtf8(dir.File("state"))).open(QIODevice::WriteOnly);
    qputenv("XDG_STATE_HOME", dir.File("state"));
    int asked = 0;
    bool answer = true;
    AfxSetMessageBoxHook([](const MessageBoxRecord&) {});
    // The comma counts the question first and then returns the current answer.
    AfxSetMessageBoxAnswerHook([&](const MessageBoxRecord&) { return ++asked, answer; });
    const QByteArray path = dir.File("data.bin");
    {
        QFile f(QString::fromUtf8(path));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("ab......").repeated(40));
    }
    // The refusal comes first because it leaves the file as it was; after a yes there would be no
    // "ab" left for the other round to find.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        answer = yes;
        asked = 0;
        CTolvaneDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_FALSE(doc.GetJournal().IsOpen());
        ReplaceRequest request;
        request.pattern.bytes = B("ab");
        request.replacement = B("AB");
        request.length = std::int64_t(doc.GetFileLength());
        ReplaceControl control;
        control.blockSize = 64;  // five blocks
        bool first = true;
        const ReplaceResult r = ReplaceAll(
            doc.GetFileHandle(), request,
            [&](std::vector<WritePiece>& pieces, std::int64_t) {
                const bool ok = doc.WritePieces(pieces, first ? CTolvaneDoc::UndoStep::New : CTolvaneDoc::UndoStep::JoinLast);
                first = false;
                return ok;
            },
            control);
        // On yes, the four joining blocks go through without a question of their own. On no, the
        // refused first block ends the replace before a second could ask.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(r.count, yes ? 40 : 0);
        EXPECT_EQ(r.outcome, yes ? ReplaceResult::Done : ReplaceResult::Stopped);
    }
    // The answer hook refers to locals of this test, so it must be taken out before they go.
    AfxSetMessageBoxAnswerHook(nullptr);
    AfxSetMessageBoxHook(nullptr);
    qputenv("XDG_STATE_HOME", saved);
}

TEST(ReplaceLengthTest, AnotherLengthIsRefusedBecauseTheFileKeepsItsLength)
{
    EXPECT_TRUE(ReplaceLengthMessage(4, 4).isEmpty());
    const std::string message = ReplaceLengthMessage(4, 3).toStdString();
    EXPECT_NE(message.find("4 байт"), std::string::npos) << message;
    EXPECT_NE(message.find("3 байт"), std::string::npos) << message;
    EXPECT_NE(message.find("никогда не меняет длину файла"), std::string::npos) << message;
    // The engine itself writes nothing for such a pair.
    ReplaceRequest request;
    request.pattern.bytes = B("ab");
    request.replacement = B("abc");
    request.length = 10;
    int calls = 0;
    // The descriptor is invalid on purpose: the result must come from the lengths, 2 against 3,
    // with the sink never called.
    const ReplaceResult r = ReplaceAll(-1, request, [&](std::vector<WritePiece>&, std::int64_t) { return ++calls, true; });
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(calls, 0);
}

TEST(ReplaceEntriesTest, BothEntriesAreReadAsFindReadsThemAndMustMatchInLength)
{
    // Each byte stands for the character of the same number, so "MZ" in text mode encodes to 4D
    // 5A.
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    // Mode 0 reads both entries as hex digits and mode 1 as text. Field is the entry at fault, 0
    // for the pattern and 1 for the replacement; it is compared only in rows that expect a
    // message, and bytes only in the others.
    struct Case {
        const char* find;
        const char* with;
        int mode;
        const char* message;  // part of it; "" for none
        int field;
        std::size_t bytes;
    };
    // Positions in messages count from 1: in "4D 5Z" the Z has index 4 and is reported at 5. When
    // both entries can be read but differ in length, the fault is laid on the replacement.
    const Case cases[] = {
        {"4D 5A", "50 45", 0, "", 1, 2},
        {"4d5a", "5045", 0, "", 1, 2},
        {"MZ", "PE", 1, "", 1, 2},
        {"4D 5A", "50", 0, "никогда не меняет длину файла", 1, 0},
        {"4D 5A", "", 0, "а замена 0 байт", 1, 0},
        {"MZ", "PE!", 1, "Образец занимает 2 байт, а замена 3 байт", 1, 0},
        {"4D 5Z", "50 45", 0, "«Z» в позиции 5", 0, 0},
        {"", "50", 0, "Введите, что искать", 0, 0},
        {"4D", "5", 0, "нет пары", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find + std::string(" / ") + c.with);
        std::vector<unsigned char> find, with;
        // Starts at a value that names neither entry, so a fault that leaves it unset fails the
        // comparison.
        int field = -1;
        const std::string message = CReplaceDlg::ParseEntries(QString::fromUtf8(c.find), QString::fromUtf8(c.with), c.mode,
                                                              table.data(), QStringLiteral("WINDOWS"), find, with, field)
                                        .toStdString();
        if (*c.message == 0) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(find.size(), c.bytes);
            EXPECT_EQ(with, B("PE"));  // 50 45 either way
        } else {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_EQ(field, c.field);
        }
    }
}

}  // namespace
