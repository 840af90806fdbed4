/*
 * Words a failure as operation, path and the system's error text, or "refused" for error 0.
 */
#include "journal/JournalException.h"

#include <QFile>

#include <cstring>

QString CJournalException::Describe() const
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(m_szOperation), QFile::decodeName(m_strPath),
             QString::fromLocal8Bit(m_lOsError ? std::strerror(m_lOsError) : "refused"));
}
