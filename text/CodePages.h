#pragma once

// The single-byte code pages of the character column: the table of the page's text (DOS and
// WINDOWS through code page 1251), each page's characters as Unicode, and the inverse that turns
// a character back into the byte that shows it.

#include <array>
#include <vector>

// The character column's table: 0 = DOS (code page 866 shown through 1251), else Windows. Maps a
// byte to the code-page-1251 character the page draws for it.
void BuildCharTable(unsigned char* table, int codePage);

// The code-page-1251 character of one byte, as Unicode (the one table the page draws with).
char16_t Cp1251Char(unsigned char code);

// A single-byte code page as the character column shows it: the character of each byte, and
// which byte wins where several bytes show one character.
struct SingleByteTable {
    std::array<char16_t, 256> shown{};
    // 0: the code page's own character, on a byte that shows itself; 1: the code page's own
    // character; 2: a character shown only for want of a better one (the DOS table shows some of
    // code page 866's pseudo-graphics through code-page-1251 letters). The lowest rank wins,
    // then the lowest byte.
    std::array<unsigned char, 256> rank{};
};

// The table of a code page's character column as BuildCharTable gives it.
SingleByteTable TableFromCharTable(const unsigned char* charTable);

// KOI8-R as the page shows it: the system's converter for every byte, the NUL shown as a blank
// like the other tables do.
const SingleByteTable& Koi8rTable();

// Unicode character (of the basic plane) -> the byte the table shows it with, by rank; -1 where
// no byte shows it.
std::vector<int> BuildInverse(const SingleByteTable& table);
