#pragma once

// Where tests and benchmarks reach into the platform layer: message boxes and dialogs answered
// without being shown, and the few system calls of a file replaced to simulate faults or to count
// reads. The program itself never sets these; no header of the layer includes this one, only the
// files that implement the hooks.

#include "platform/MessageBox.h"

#include <functional>
#include <sys/types.h>

struct iovec;

class CDialog;

// While set, every box AfxMessageBox would show is handed to the hook instead.
using MessageBoxHook = std::function<void(const MessageBoxRecord&)>;
// A question gets its default answer unless an answer hook gives another.
void AfxSetMessageBoxHook(MessageBoxHook hook);
// Answers the questions the record hook sees; true is Yes.
using MessageBoxAnswerHook = std::function<bool(const MessageBoxRecord&)>;
void AfxSetMessageBoxAnswerHook(MessageBoxAnswerHook hook);

// While set, AfxMessageBeep calls it instead of beeping.
void AfxSetBeepHook(std::function<void()> hook);

// While set, called with every dialog once it is shown, before its modal loop. A hook that ends
// the dialog (a button clicked) keeps the loop from running at all.
void AfxSetDialogHook(std::function<void(CDialog&)> hook);

// The system calls a CFile reads and writes through. A write is made durable by pwritev2 with
// RWF_DSYNC, one call; where that is refused (EOPNOTSUPP, EINVAL, ENOSYS) by pwrite and then
// fdatasync.
struct FileSystemCalls {
    ssize_t (*pread)(int fd, void* buf, size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buf, size_t count, off_t offset);
    int (*fdatasync)(int fd);
    ssize_t (*pwritev2)(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags);
};
// nullptr gives back the system's own.
void AfxSetFileSystemCalls(const FileSystemCalls* calls);

// How many times a path has been measured against an open file (the statx of the whole path that
// tells whether it still names the file), for tests that see when the measure is spared.
unsigned long long AfxPathChecksMade();
