#include "document/TolvaneDoc.h"

#include <QFile>

CTolvaneDoc::~CTolvaneDoc() = default;

void CTolvaneDoc::DeleteContents()
{
    if (m_pFile) {
        // Closing is the end of the file's use; a failure to close cannot lose a change, since
        // every write already waited for the device.
        std::unique_ptr<CFile> file = std::move(m_pFile);
        try {
            file->Close();
        } catch (const CFileException&) {
        }
    }
    CDocument::DeleteContents();
}

bool CTolvaneDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

bool CTolvaneDoc::OnOpenDocument(const QByteArray& path)
{
    auto file = std::make_unique<CFile>(path, CFile::modeReadWrite);
    if (file->GetLength() > std::uint64_t(kMaxFileLength)) {
        throw CFileException::WithText(
            CFileException::genericException,
            QStringLiteral("%1 is too large: Tolvane edits files shorter than 2 GiB (2147483648 bytes)."), path);
    }
    DeleteContents();
    m_pFile = std::move(file);
    UpdateAllViews(nullptr, 0, nullptr);
    return true;
}

void CTolvaneDoc::ReadBlock(FileOffset offset, unsigned char* buffer, unsigned count)
{
    if (!m_pFile)
        return;
    m_pFile->Seek(offset, CFile::begin);
    m_pFile->Read(buffer, count);
}

std::uint32_t CTolvaneDoc::GetFileLength() const
{
    if (!m_pFile)
        return 0;
    return std::uint32_t(std::min<std::uint64_t>(m_pFile->GetLength(), std::uint64_t(kMaxFileLength)));
}

void CTolvaneDoc::WriteByte(FileOffset offset, unsigned char value)
{
    if (!m_pFile)
        return;
    if (offset < 0 || std::uint64_t(offset) >= m_pFile->GetLength())
        throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
    m_pFile->Seek(offset, CFile::begin);
    m_pFile->Write(&value, 1);
}
