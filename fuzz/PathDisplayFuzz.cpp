// The File menu's display name of a recent file, for any path bytes, current folder and width.
// Checked: every '&' comes doubled; a file in the current folder shows its name alone; a path
// that fits shows whole; a shortened one keeps the root and first folder, then "/...", then a
// tail of whole folders of the path, and fits the width, or else is the file name alone.
//
// Input: byte 0 is the width (-8 to 247), then the path and the current folder separated by
// the first NUL.

#include "FuzzCheck.h"

#include "platform/PathDisplay.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The text with every "&&" turned back into '&'; nullopt-like empty flag when a lone '&' is seen.
bool Undouble(const QString& shown, QString& out)
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('&')) {
            if (i + 1 >= shown.size() || shown[i + 1] != QLatin1Char('&'))
                return false;
            ++i;
        }
        out.append(shown[i]);
    }
    return true;
}

QByteArray Folder(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int maxChars = int(data[0]) - 8;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype nul = rest.indexOf('\0');
    const QByteArray path = nul < 0 ? rest : rest.left(nul);
    QByteArray cwd = nul < 0 ? QByteArray() : rest.mid(nul + 1);

    const QString shown = AbbreviatePath(path, cwd, maxChars);
    QString plain;
    CHECK(Undouble(shown, plain));

    while (cwd.size() > 1 && cwd.endsWith('/'))
        cwd.chop(1);
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    if (Folder(path) == cwd) {
        CHECK(plain == name);
        return 0;
    }
    const QString whole = QFile::decodeName(path);
    if (whole.size() <= maxChars) {
        CHECK(plain == whole);
        return 0;
    }
    // The name alone, as decoded with the rest of the path.
    const QString decodedName = whole.mid(whole.lastIndexOf(QLatin1Char('/')) + 1);
    if (plain == decodedName)
        return 0;
    CHECK(plain.size() <= maxChars);
    const qsizetype firstEnd = whole.indexOf(QLatin1Char('/'), 1);
    CHECK(whole.startsWith(QLatin1Char('/')) && firstEnd > 0);
    const QString head = whole.left(firstEnd) + QStringLiteral("/...");
    CHECK(plain.startsWith(head));
    const QString tail = plain.mid(head.size());
    CHECK(tail.startsWith(QLatin1Char('/')));
    CHECK(whole.endsWith(tail));
    // The tail starts at a folder boundary of the path, after the first folder.
    CHECK(whole.size() - tail.size() > firstEnd);
    return 0;
}
