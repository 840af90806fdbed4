#pragma once

// What another program opening a file would find of the locks Tolvane holds on it.

#include <QByteArray>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Whether another opener could take the lock `op` (LOCK_SH or LOCK_EX) on path now.
inline bool CanTakeLock(const QByteArray& path, int op)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, op | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}
