#include "platform/PathDisplay.h"

#include <QFile>

namespace {

// The folder part of a path: "/a/b" for "/a/b/name", "/" for "/name", empty for "name".
QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray WithoutTrailingSlashes(QByteArray dir)
{
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    return dir;
}

QString ShortenedPath(const QString& path, int maxChars)
{
    if (path.size() <= maxChars)
        return path;

    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const QString name = path.mid(nameStart);

    // Root and first folder: "/home" of "/home/user/name"; nothing to keep for "/name" or a
    // relative path, where the name alone is the shortest form anyway.
    const qsizetype firstFolderEnd = path.startsWith(QLatin1Char('/')) ? path.indexOf(QLatin1Char('/'), 1) : -1;
    if (firstFolderEnd < 0 || firstFolderEnd >= nameStart - 1)
        return name;

    const QString head = path.left(firstFolderEnd) + QStringLiteral("/...");
    qsizetype tailStart = nameStart - 1;  // the '/' before the name
    if (head.size() + (path.size() - tailStart) > maxChars)
        return name;
    // Take whole folders from the right while the result still fits. The folders between the
    // first one and the name cannot all fit, since the whole path did not.
    while (tailStart > firstFolderEnd) {
        const qsizetype previous = path.lastIndexOf(QLatin1Char('/'), tailStart - 1);
        if (previous < firstFolderEnd || head.size() + (path.size() - previous) > maxChars)
            break;
        tailStart = previous;
    }
    return head + path.mid(tailStart);
}

}  // namespace

QString AbbreviatePath(const QByteArray& fullPath, const QByteArray& currentDir, int maxChars)
{
    QString shown;
    if (FolderOf(fullPath) == WithoutTrailingSlashes(currentDir))
        shown = QFile::decodeName(fullPath.mid(fullPath.lastIndexOf('/') + 1));
    else
        shown = ShortenedPath(QFile::decodeName(fullPath), maxChars);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return shown;
}

QString ShowableName(QString name)
{
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return name;
}
