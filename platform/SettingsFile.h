#pragma once

// What stands at the path of the settings file, learnt without opening anything. The settings
// layer opens the file to read it at start-up and writes a new file over it at the end; a FIFO
// there would block the open for ever, and a write through a link to a device would put a
// regular file in the device's place. So only a regular file, or a symbolic link to one, is
// read and written, and a path where nothing stands yet is created as usual.

#include <QByteArray>

enum class SettingsFileKind {
    Regular,  // a regular file, or a symbolic link (through any chain of links) to one
    Missing,  // nothing at the path: the settings start empty and the file can be made
    Other,    // a FIFO, device, socket or folder, a dangling or looping link, a path through a file
};

SettingsFileKind AfxExamineSettingsFile(const QByteArray& path);

// The settings layer takes a lock file beside the settings file while it writes (the file's
// path with ".lock" added) and reads one it finds, to learn whether it is stale. Only nothing,
// or the regular file such a lock is, may stand there; a link is no lock either.
bool AfxIsUsableSettingsLock(const QByteArray& settingsPath);
