/*
 * Builds one clipboard offer from a byte range, its text beside its raw bytes, and reads raw bytes
 * back out of an offer. Each block is read into the raw buffer and formatted from there, so text
 * and bytes come from the same read. The formatter needs its calls in file order: bytes before,
 * blocks, bytes after, then the text.
 */
#include "selection/ClipboardData.h"

#include <QMimeData>

#include <algorithm>
#include <span>
#include <utility>

std::unique_ptr<QMimeData> MakeCopyData(QByteArray utf8Text, QByteArray raw)
{
    auto data = std::make_unique<QMimeData>();
    // Set as bytes, not as a QString: the text of 16 MiB of digits stays 48 MiB, not 96, and
    // text() still reads it as UTF-8.
    data->setData(QStringLiteral("text/plain;charset=utf-8"), utf8Text);
    // The text is moved only at its last use; QByteArray shares its data, so both text types hold
    // one buffer.
    data->setData(QStringLiteral("text/plain"), std::move(utf8Text));
    data->setData(QString::fromLatin1(kRawBytesMime), std::move(raw));
    return data;
}

std::unique_ptr<QMimeData> MakeCopyData(const std::function<void(std::int64_t, unsigned char*, unsigned)>& read,
                                        std::int64_t start, std::int64_t length, CopyFormat format, int radix,
                                        int codePage, std::int64_t fileLength)
{
    constexpr std::int64_t kBlock = std::int64_t(1) << 20;
    QByteArray raw(qsizetype(length), Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(raw.data());
    CopyFormatter formatter(format, radix, codePage, start);
    formatter.Reserve(length);
    const bool around = format == CopyFormat::Characters && !IsSingleByte(EncodingOf(codePage));
    unsigned char edge[kLookBehind > kLookAhead ? kLookBehind : kLookAhead] = {};
    if (around) {
        // Near the file's start fewer bytes exist: a copy from offset 1 has one byte before it.
        const auto before = unsigned(std::min<std::int64_t>(start, kLookBehind));
        read(start - before, edge, before);
        formatter.SetBytesBefore(std::span<const unsigned char>(edge, before));
    }
    for (std::int64_t done = 0; done < length;) {
        const auto count = unsigned(std::min(length - done, kBlock));
        // A file cut short meanwhile gives zeros, never what the buffer held.
        std::fill_n(bytes + done, count, 0);
        read(start + done, bytes + done, count);
        formatter.Append(std::span<const unsigned char>(bytes + done, count));
        done += count;
    }
    // The default fileLength of -1 fails this test, so nothing past the copy is read.
    if (around && fileLength > start + length) {
        const auto after = unsigned(std::min<std::int64_t>(fileLength - (start + length), kLookAhead));
        // The buffer may still hold the bytes before the copy, which a short read would pass off
        // as those after it.
        std::fill_n(edge, after, 0);
        read(start + length, edge, after);
        formatter.SetBytesAfter(std::span<const unsigned char>(edge, after));
    }
    return MakeCopyData(formatter.TakeUtf8(), std::move(raw));
}

std::optional<QByteArray> RawBytesOf(const QMimeData& data)
{
    const QString type = QString::fromLatin1(kRawBytesMime);
    if (!data.hasFormat(type))
        return std::nullopt;
    QByteArray bytes = data.data(type);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}
