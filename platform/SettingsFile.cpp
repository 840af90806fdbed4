#include "platform/SettingsFile.h"

#include <cerrno>
#include <sys/stat.h>

SettingsFileKind AfxExamineSettingsFile(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? SettingsFileKind::Missing : SettingsFileKind::Other;
    // A link is judged by what it leads to; one that leads nowhere (ENOENT) or round in a
    // circle (ELOOP) is no file, and the write would make one under a name nobody chose.
    if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0)
        return SettingsFileKind::Other;
    return S_ISREG(st.st_mode) ? SettingsFileKind::Regular : SettingsFileKind::Other;
}

bool AfxIsUsableSettingsLock(const QByteArray& settingsPath)
{
    const QByteArray lock = settingsPath + ".lock";
    struct stat st;
    if (::lstat(lock.constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}
