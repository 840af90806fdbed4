#pragma once

// The display name of a recent file in the File menu. Paths are bytes; they are turned into text
// with QFile::decodeName only for showing, and lengths are counted in QString characters (UTF-16
// code units, so a character outside the Basic Multilingual Plane counts as two).

#include <QByteArray>
#include <QString>

// A file whose folder is `currentDir` shows its name alone. Otherwise a path of at most
// `maxChars` characters shows whole; a longer one keeps the root and the first folder, then
// "/...", then as many of the last folders and the file name as fit ("/home/.../docs/name"); if
// even "/first/.../name" does not fit, the file name shows alone, however long. Every '&' is
// doubled so that a menu shows it as itself rather than as an access key.
QString AbbreviatePath(const QByteArray& fullPath, const QByteArray& currentDir, int maxChars = 30);

// A name for a caption or a menu: line breaks and other control characters, which neither can
// show, get the mark that bytes which are no character get.
QString ShowableName(QString name);
