#include "selection/ClipboardData.h"

#include <QMimeData>

#include <utility>

std::unique_ptr<QMimeData> MakeCopyData(QByteArray utf8Text, QByteArray raw)
{
    auto data = std::make_unique<QMimeData>();
    // Set as bytes, not as a QString: the text of 16 MiB of digits stays 48 MiB, not 96, and
    // text() still reads it as UTF-8.
    data->setData(QStringLiteral("text/plain;charset=utf-8"), utf8Text);
    data->setData(QStringLiteral("text/plain"), std::move(utf8Text));
    data->setData(QString::fromLatin1(kRawBytesMime), std::move(raw));
    return data;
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
