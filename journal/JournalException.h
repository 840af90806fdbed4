#pragma once

// A failure of the undo journal's file work: what was being done, the system's error code and
// the file or folder it concerned. The document turns it into its question before a write that
// cannot be recorded, and a journal that cannot be read into a file shown without one; the user
// sees nothing else of it.

#include <QByteArray>

#include <utility>

class CJournalException
{
public:
    CJournalException(const char* operation, int osError, QByteArray path)
        : m_szOperation(operation), m_lOsError(osError), m_strPath(std::move(path))
    {
    }

    const char* m_szOperation;
    int m_lOsError;  // errno; 0 where the system reported nothing (a record too large)
    QByteArray m_strPath;
};
