#pragma once

// The system calls by which a journal's records reach the disk, replaceable so that a test can
// make an append fail (a full disk, a failing device) or stop at a chosen point as a crash
// would. Only the journal's own code and the tests include this.

#include <sys/types.h>

struct iovec;

// An append is made durable by pwritev2 with RWF_DSYNC, one call; where the kernel or the file
// system refuses that (EOPNOTSUPP, EINVAL, ENOSYS), by pwrite and then fdatasync.
struct JournalSystemCalls {
    ssize_t (*pwrite)(int fd, const void* buf, size_t count, off_t offset);
    int (*fdatasync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    ssize_t (*pwritev2)(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags);
};

// The calls in force.
const JournalSystemCalls& JournalCalls();
// Tests only; nullptr restores the system's own.
void SetJournalSystemCallsForTesting(const JournalSystemCalls* calls);
