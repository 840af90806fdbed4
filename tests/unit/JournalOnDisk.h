#pragma once

// The records a document's journal holds on disk now, read by a reader of the test's own rather
// than through the journal that wrote them.

#include "document/TolvaneDoc.h"
#include "journal/JournalReader.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

inline std::vector<JournalRecord> JournalRecordsOnDisk(const CTolvaneDoc& doc)
{
    std::vector<JournalRecord> records;
    const int fd = ::open(doc.GetJournal().JournalPath().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return records;
    CJournalReader reader(fd, doc.GetJournal().JournalPath());
    JournalRecord r;
    while (reader.Next(r))
        records.push_back(r);
    ::close(fd);
    return records;
}
