#pragma once

// A character typed in the character pane as the byte that pane would show it with, in the code
// page it shows: the inverse of the pane's table, by the same rule the find dialog's text follows
// (where several bytes show one character, the byte that shows itself wins).

#include <QString>

#include <array>
#include <utility>

enum class CharEncoding {
    Byte,           // byte holds the character's byte
    Ignored,        // a control character (Backspace, Tab, Enter, Esc, Delete): not typed text
    NotInCodePage,  // no byte of the code page shows it: the caller beeps and shows the message
};

struct EncodedChar {
    CharEncoding kind = CharEncoding::Ignored;
    unsigned char byte = 0;
};

class CCharEncoder
{
public:
    // charTable maps a byte to the code-page-1251 character the pane draws for it (BuildCharTable).
    explicit CCharEncoder(const unsigned char* charTable);

    // ch is a whole code point; the halves of a surrogate pair are no characters and are ignored.
    EncodedChar Encode(char32_t ch) const;

    // For the message pane: ch cannot be written in the code page, named as the menu names it.
    static QString NotInCodePageMessage(char32_t ch, const QString& codePage);

private:
    // The characters the pane shows, in ascending order, each with its byte.
    std::array<std::pair<char16_t, unsigned char>, 256> m_inverse{};
    int m_count = 0;
};
