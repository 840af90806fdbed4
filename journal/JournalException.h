#pragma once

// A failure of the undo journal's file work: what was being done, the system's error code and
// the file or folder it concerned. The document turns it into its question before a write that
// cannot be recorded; nothing else of the program sees it.

#include <QByteArray>
#include <QString>

#include <utility>

class CJournalException
{
public:
    CJournalException(const char* operation, int osError, QByteArray path)
        : m_szOperation(operation), m_lOsError(osError), m_strPath(std::move(path))
    {
    }

    // For a developer's eyes (test output): "operation path: error text".
    QString Describe() const;

    const char* m_szOperation;
    int m_lOsError;  // errno; 0 where the system reported nothing (a record too large)
    QByteArray m_strPath;
};
