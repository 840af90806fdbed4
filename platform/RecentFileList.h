#pragma once

// The most recently opened files, newest first, kept in the settings store under one
// section. Paths are bytes; a path that is not valid UTF-8 is stored as bytes so that it
// comes back exactly.

#include <QByteArray>
#include <QString>
#include <vector>

class QSettings;

class CRecentFileList
{
public:
    CRecentFileList(int nSize, QString section, QString entryFormat);

    // Puts path at the top; a path already listed moves there, and with the list full the
    // oldest entry drops out.
    void Add(const QByteArray& path);
    // Reads the section; entries that cannot be read are skipped, the others kept.
    void ReadList(QSettings& settings);
    // Deletes the whole section, then writes each non-empty entry.
    void WriteList(QSettings& settings) const;

    int GetSize() const { return int(m_entries.size()); }
    const QByteArray& operator[](int index) const { return m_entries[size_t(index)]; }
    bool IsEmpty() const;
    // The menu text of entry index (0-based): "&1 " and the shortened path.
    QString GetMenuText(int index, const QByteArray& currentDir) const;

private:
    std::vector<QByteArray> m_entries;
    QString m_strSection;
    QString m_strEntryFormat;
};
