// The clipboard's offer of a copy and what a paste takes from it: the raw bytes beside the text,
// taken first and exactly, and the text where no bytes are offered.

#include "selection/ClipboardData.h"
#include "selection/CopyFormatter.h"
#include "view/input/ClipboardPaste.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <array>

namespace {

QByteArray EveryByte()
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    return all;
}

std::array<unsigned char, 256> IdentityTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = (i < 0x20) ? ' ' : static_cast<unsigned char>(i);
    return table;
}

TEST(ClipboardDataTest, ACopysBytesComeBackExactlyWhereTheTextLosesThem)
{
    const QByteArray raw = EveryByte();
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(raw.constData()), 256);
    // The character pane's text shows many bytes as "."; pasted as text they would all be 2E.
    QByteArray text = FormatCopy(CopyFormat::Characters, 3, 1, bytes).toUtf8();
    const std::unique_ptr<QMimeData> data = MakeCopyData(text, raw);
    EXPECT_EQ(data->text(), QString::fromUtf8(text));
    ASSERT_TRUE(RawBytesOf(*data));
    EXPECT_EQ(*RawBytesOf(*data), raw);
    const auto table = IdentityTable();
    for (int pane : {0, 1}) {
        const PasteParse parse = ParseClipboardPaste(*data, pane, 3, table.data());
        ASSERT_TRUE(parse.ok()) << "pane " << pane;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(parse.bytes.data()), qsizetype(parse.bytes.size())), raw);
    }
}

TEST(ClipboardDataTest, WithoutBytesOfferedThePasteReadsTheText)
{
    const auto table = IdentityTable();
    QMimeData data;
    data.setText(QStringLiteral("4D 5A"));
    EXPECT_FALSE(RawBytesOf(data));
    PasteParse parse = ParseClipboardPaste(data, 0, 3, table.data());
    ASSERT_TRUE(parse.ok());
    EXPECT_EQ(parse.bytes, (std::vector<unsigned char>{0x4D, 0x5A}));
    parse = ParseClipboardPaste(data, 1, 3, table.data());
    ASSERT_TRUE(parse.ok());
    EXPECT_EQ(parse.bytes, (std::vector<unsigned char>{'4', 'D', ' ', '5', 'A'}));
    // An empty offer of bytes is no offer: the text stands.
    data.setData(QString::fromLatin1(kRawBytesMime), QByteArray());
    parse = ParseClipboardPaste(data, 0, 3, table.data());
    EXPECT_EQ(parse.bytes.size(), 2u);
}

TEST(ClipboardDataTest, BytesOfferedPastTheLimitAreRefused)
{
    QMimeData data;
    data.setData(QString::fromLatin1(kRawBytesMime), QByteArray(kMaxPasteBytes + 1, 'x'));
    const auto table = IdentityTable();
    EXPECT_EQ(ParseClipboardPaste(data, 0, 3, table.data()).error, PasteError::TooLarge);
    data.setData(QString::fromLatin1(kRawBytesMime), QByteArray(kMaxPasteBytes, 'x'));
    EXPECT_TRUE(ParseClipboardPaste(data, 0, 3, table.data()).ok());
}

}  // namespace

namespace {

TEST(ClipboardDataTest, ACopyReadBlockByBlockOffersItsTextAndItsBytes)
{
    // 3 MiB and a bit: several blocks, the last one short.
    std::vector<unsigned char> file((std::size_t(3) << 20) + 5);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<unsigned char>(i * 131 + 7);
    const std::int64_t start = 3;
    const std::int64_t length = std::int64_t(file.size()) - 3 + 2;  // two bytes past the end
    auto read = [&](std::int64_t at, unsigned char* out, unsigned count) {
        for (unsigned i = 0; i < count && std::size_t(at) + i < file.size(); ++i)
            out[i] = file[std::size_t(at) + i];
    };
    for (CopyFormat format : {CopyFormat::Numeric, CopyFormat::Base64}) {
        const std::unique_ptr<QMimeData> data = MakeCopyData(read, start, length, format, 3, 1);
        std::vector<unsigned char> expected(file.begin() + start, file.end());
        expected.resize(std::size_t(length), 0);
        const QByteArray raw = *RawBytesOf(*data);
        ASSERT_EQ(raw.size(), length);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const unsigned char*>(raw.constData())));
        EXPECT_EQ(data->text(), FormatCopy(format, 3, 1, expected));
    }
}

}  // namespace
