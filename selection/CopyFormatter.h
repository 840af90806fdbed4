#pragma once

// The text a copy puts on the clipboard, apart from any window: the bytes as the numeric pane
// shows them in its radix, as the character pane shows them through its code page, or as a C
// array. The text is built block by block, so that a caller reading the file a block at a time
// holds no more than the text and one block.

#include <QString>

#include <cstdint>
#include <span>

enum class CopyFormat {
    Numeric,     // "4D 5A 90 00": the page's digits in its radix, one space between bytes
    Characters,  // the page's characters, "." for each byte it shows as no printable one
    CArray,      // "{ 0x4D, 0x5A, 0x90, 0x00 }"
};

// The most bytes one copy takes: 16 MiB.
inline constexpr std::int64_t kMaxCopyBytes = std::int64_t(16) << 20;

// Whether a selection of length bytes may be copied: at least one byte, at most kMaxCopyBytes.
bool MayCopy(std::int64_t length);

class CopyFormatter
{
public:
    // radix as the page's: 0 BIN, 1 OCT, 2 DEC, 3 HEX. codePage as the character column's:
    // 0 DOS, any other value Windows.
    CopyFormatter(CopyFormat format, int radix, int codePage);

    // The characters the text of byteCount bytes takes, for a length MayCopy allows.
    static qsizetype TextLength(CopyFormat format, int radix, std::int64_t byteCount);

    // Room for the text of byteCount bytes, made at once.
    void Reserve(std::int64_t byteCount);
    // The next bytes of the copy, in file order.
    void Append(std::span<const unsigned char> bytes);
    // The text of every byte appended; the formatter starts afresh.
    QString Take();

private:
    CopyFormat m_format;
    int m_nRadix;
    int m_nCodePage;
    std::int64_t m_nBytes = 0;
    QString m_strText;
};

// The text of bytes, all at once.
QString FormatCopy(CopyFormat format, int radix, int codePage, std::span<const unsigned char> bytes);
