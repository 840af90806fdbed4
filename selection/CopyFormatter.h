#pragma once

// The text a copy puts on the clipboard, apart from any window: the bytes as the numeric pane
// shows them in its radix, as the character pane shows them through its code page, or as a C
// array. The text is built block by block, so that a caller reading the file a block at a time
// holds no more than the text and one block. The text is built as UTF-8, the clipboard's own
// form: a QString of 16 MiB of digits would take twice as much again.

#include "text/TextEncoding.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

enum class CopyFormat {
    Numeric,     // "4D 5A 90 00": the page's digits in its radix, one space between bytes
    Characters,  // the page's characters, "." for each byte it shows as no printable one
    // "unsigned char data[4] = {\n    0x4D, 0x5A, 0x90, 0x00\n};": 16 values a line
    CArray,
    Base64,      // "TVqQAA==": the bytes in Base64, on one line
};

// The most bytes one copy takes: 16 MiB.
inline constexpr std::int64_t kMaxCopyBytes = std::int64_t(16) << 20;

// Whether a selection of length bytes may be copied: at least one byte, at most kMaxCopyBytes.
bool MayCopy(std::int64_t length);

class CopyFormatter
{
public:
    // radix as the page's: 0 BIN, 1 OCT, 2 DEC, 3 HEX. codePage as the character column's, a
    // TextEncoding. start is the file offset of the copy's first byte (UTF-16LE's units start at
    // even offsets).
    CopyFormatter(CopyFormat format, int radix, int codePage, std::int64_t start = 0);

    // The characters the text of byteCount bytes takes, for a length MayCopy allows.
    static qsizetype TextLength(CopyFormat format, int radix, std::int64_t byteCount);

    // The characters of UTF-8 and UTF-16LE need the bytes around the copy: the file's bytes just
    // before its first one (up to kLookBehind), given before the first Append, so that a copy
    // starting inside a character reads as the pane shows it; and those just after its last one
    // (up to kLookAhead), given before the text is taken, so that a character begun in the copy
    // is whole.
    void SetBytesBefore(std::span<const unsigned char> before);
    void SetBytesAfter(std::span<const unsigned char> after);

    // Room for the text of byteCount bytes, made at once.
    void Reserve(std::int64_t byteCount);
    // The next bytes of the copy, in file order.
    void Append(std::span<const unsigned char> bytes);
    // The text of every byte appended, as UTF-8 or as a string; the formatter starts afresh.
    QByteArray TakeUtf8();
    QString Take() { return QString::fromUtf8(TakeUtf8()); }

private:
    void AppendArray(std::span<const unsigned char> bytes);
    void AppendBase64(std::span<const unsigned char> bytes);
    void AppendCharacter(char32_t c);
    bool DecodesRuns() const;
    // Appends the text of m_pending's cells [m_pendingFirst, end).
    void DecodePending(std::size_t end);

    CopyFormat m_format;
    int m_nRadix;
    int m_nCodePage;
    std::int64_t m_nBytes = 0;
    QByteArray m_text;
    // Base64: the bytes of a group of three not yet complete.
    unsigned char m_carry[2] = {};
    int m_nCarry = 0;
    // UTF-8 and UTF-16LE: the bytes whose cells wait for what follows them, after the bytes
    // before them that their decoding may need.
    std::vector<unsigned char> m_pending;
    std::size_t m_pendingFirst = 0;
    std::int64_t m_pendingOffset = 0;  // the file offset of m_pending[0]
    std::vector<TextCell> m_cells;
};

// The text of bytes, all at once.
QString FormatCopy(CopyFormat format, int radix, int codePage, std::span<const unsigned char> bytes);
