#include "platform/RecentFileList.h"

#include "platform/PathDisplay.h"

#include <QSettings>

#include <algorithm>
#include <climits>

CRecentFileList::CRecentFileList(int nSize, QString section, QString entryFormat)
    : m_entries(size_t(std::max(nSize, 1))), m_strSection(std::move(section)),
      m_strEntryFormat(std::move(entryFormat))
{
}

bool CRecentFileList::IsEmpty() const
{
    for (const QByteArray& e : m_entries) {
        if (!e.isEmpty())
            return false;
    }
    return true;
}

void CRecentFileList::Add(const QByteArray& path)
{
    if (path.isEmpty())
        return;
    // Linux names are case-sensitive: two paths that differ only in case are two files.
    size_t k = m_entries.size() - 1;
    for (size_t i = 0; i + 1 < m_entries.size(); ++i) {
        if (m_entries[i] == path) {
            k = i;
            break;
        }
    }
    for (size_t i = k; i > 0; --i)
        m_entries[i] = m_entries[i - 1];
    m_entries[0] = path;
}

void CRecentFileList::ReadList(QSettings& settings)
{
    settings.beginGroup(m_strSection);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const QVariant value = settings.value(m_strEntryFormat.arg(i + 1));
        if (value.typeId() == QMetaType::QByteArray)
            m_entries[i] = value.toByteArray();
        else if (value.canConvert<QString>())
            m_entries[i] = value.toString().toUtf8();
        else
            m_entries[i].clear();
        // Only full paths are offered again; anything else in the file is not ours, and neither
        // is a path longer than the system takes, whose every menu drop would cost seconds.
        if (!m_entries[i].startsWith('/') || m_entries[i].size() >= PATH_MAX)
            m_entries[i].clear();
    }
    settings.endGroup();
    // A gap left by a damaged entry must not hide the entries after it.
    std::stable_partition(m_entries.begin(), m_entries.end(), [](const QByteArray& e) { return !e.isEmpty(); });
}

void CRecentFileList::WriteList(QSettings& settings) const
{
    settings.remove(m_strSection);
    settings.beginGroup(m_strSection);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const QByteArray& path = m_entries[i];
        if (path.isEmpty())
            continue;
        const QString asText = QString::fromUtf8(path);
        if (asText.toUtf8() == path)
            settings.setValue(m_strEntryFormat.arg(i + 1), asText);
        else
            settings.setValue(m_strEntryFormat.arg(i + 1), path);
    }
    settings.endGroup();
}

QString CRecentFileList::GetMenuText(int index, const QByteArray& currentDir) const
{
    return QStringLiteral("&%1 ").arg(index + 1) + ShowableName(AbbreviatePath(m_entries[size_t(index)], currentDir, 30));
}
