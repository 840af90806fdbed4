#pragma once

// A character typed in the character pane as the bytes that pane would show it with, in the
// encoding it shows. For a single-byte code page this is the inverse of the pane's table, by the
// same rule the find dialog's text follows (where several bytes show one character, the byte
// that shows itself wins); UTF-8 and UTF-16LE write any character.

#include "text/TextEncoding.h"

#include <QString>

#include <array>
#include <utility>

enum class CharEncoding {
    Byte,           // bytes hold the character's bytes (one for a single-byte code page)
    Ignored,        // a control character (Backspace, Tab, Enter, Esc, Delete): not typed text
    NotInCodePage,  // no byte of the code page shows it: the caller beeps and shows the message
};

struct EncodedChar {
    CharEncoding kind = CharEncoding::Ignored;
    unsigned char byte = 0;  // the first of bytes
    CharBytes bytes;
};

class CCharEncoder
{
public:
    // charTable maps a byte to the code-page-1251 character the pane draws for it (BuildCharTable).
    explicit CCharEncoder(const unsigned char* charTable);
    explicit CCharEncoder(TextEncoding encoding);

    // ch is a whole code point; the halves of a surrogate pair are no characters and are ignored.
    EncodedChar Encode(char32_t ch) const;

private:
    void Invert(const SingleByteTable& table);

    bool m_singleByte = true;
    TextEncoding m_encoding = TextEncoding::Windows;
    // The characters the pane shows, in ascending order, each with its byte.
    std::array<std::pair<char16_t, unsigned char>, 256> m_inverse{};
    int m_count = 0;
};
