#pragma once

// The one open file. Nothing of its contents is held here: the view reads a page at a time and
// every change is written into the file at once.

#include "view/PageLayout.h"

#include "platform/Document.h"
#include "platform/File.h"

#include <cstdint>
#include <memory>

class CTolvaneDoc : public CDocument
{
public:
    CTolvaneDoc() = default;
    ~CTolvaneDoc() override;

    void DeleteContents() override;
    bool OnNewDocument() override;
    // Opens path for reading and writing with exclusive access; every failure is raised as a
    // CFileException and leaves the previous file open.
    bool OnOpenDocument(const QByteArray& path) override;

    // Reads up to count bytes at offset; where the file ends first, the rest of buffer keeps
    // what it held. Does nothing without a file.
    void ReadBlock(FileOffset offset, unsigned char* buffer, unsigned count);
    // The length in bytes; 0 without a file.
    std::uint32_t GetFileLength() const;
    // Writes one byte of the file at once. The file never grows: an offset at or past its
    // end (it shrank behind our back) is refused.
    void WriteByte(FileOffset offset, unsigned char value);

    bool HasFile() const { return m_pFile != nullptr; }

private:
    std::unique_ptr<CFile> m_pFile;
};
