/*
 * Holds one file open for reading, with a watcher on its descriptor whose notices are passed on to
 * the owner. Open, Close and the destructor each stop the watcher before closing the file it
 * follows. With no file held, the path and name come back empty and the length zero.
 */
#include "compare/ComparedFile.h"

#include "platform/PathDisplay.h"

#include <QFile>

#include <algorithm>
#include <utility>

CComparedFile::CComparedFile()
{
    // The owner's callback is looked up at each notice, so it may be set or replaced after
    // construction.
    m_watcher.m_onContentChanged = [this] {
        if (m_onContentChanged)
            m_onContentChanged();
    };
    m_watcher.m_onPathStateChanged = [this](CFileWatcher::PathState state) {
        if (m_onPathStateChanged)
            m_onPathStateChanged(state);
    };
}

CComparedFile::~CComparedFile()
{
    m_watcher.Stop();
    CloseQuietly(std::move(m_pFile));
}

void CComparedFile::Open(const QByteArray& path)
{
    // Opened before anything is torn down: if this throws, the old file and its watch are
    // untouched.
    auto file = std::make_unique<CFile>(path, CFile::modeRead | CFile::shareDenyWrite);
    m_watcher.Stop();
    CloseQuietly(std::exchange(m_pFile, std::move(file)));
    // Without a watch (the system's are used up) the file is compared all the same, only not
    // followed.
    m_watcher.Watch(m_pFile->GetHandle(), path);
}

void CComparedFile::Close()
{
    m_watcher.Stop();
    CloseQuietly(std::move(m_pFile));
}

const QByteArray& CComparedFile::GetPath() const
{
    // Static, because the returned reference must outlive the call.
    static const QByteArray kNone;
    return m_pFile ? m_pFile->GetFilePath() : kNone;
}

QString CComparedFile::GetDisplayName() const
{
    if (!m_pFile)
        return {};
    const QByteArray& path = m_pFile->GetFilePath();
    if (m_pFile->IsBlockDevice())
        return ShowableName(QFile::decodeName(path));
    QByteArray name = path;
    // "/data/log/" is cut to "/data/log" and then to "log"; a lone "/" stays, since the loop stops
    // at one character.
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    const qsizetype slash = name.lastIndexOf('/');
    if (slash >= 0 && slash + 1 < name.size())
        name = name.mid(slash + 1);
    return ShowableName(QFile::decodeName(name));
}

std::int64_t CComparedFile::GetLength() const
{
    if (!m_pFile)
        return 0;
    // The system's lengths are signed 64-bit, so every regular file's fits.
    return std::int64_t(std::min<std::uint64_t>(m_pFile->GetLength(), std::uint64_t(INT64_MAX)));
}

unsigned CComparedFile::Read(std::int64_t offset, unsigned char* buffer, unsigned count)
{
    if (!m_pFile || count == 0)
        return 0;
    try {
        m_pFile->Seek(offset, CFile::begin);
        return m_pFile->Read(buffer, count);
    } catch (CFileException& e) {
        // A failing read names no file; beside the document's, the user must know which.
        if (e.m_strFileName.isEmpty())
            e.m_strFileName = m_pFile->GetFilePath();
        // Rethrows the object caught by reference, so the name filled in above travels with it.
        throw;
    }
}

CompareSource CComparedFile::Source() const
{
    CompareSource source;
    source.fd = GetHandle();
    source.length = GetLength();
    source.mayHaveHoles = !IsBlockDevice();
    return source;
}
