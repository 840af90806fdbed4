#pragma once

// What to look for: bytes typed as hexadecimal pairs, or text encoded through the table the
// character column shows, optionally matched without regard to the case of its letters.

#include <QString>

#include <array>
#include <vector>

// For each byte value, the byte that stands for its letter's case class; identity for every
// byte that shows no Latin or Cyrillic letter.
using CaseFold = std::array<unsigned char, 256>;

struct SearchPattern {
    std::vector<unsigned char> bytes;  // already folded when caseBlind
    bool caseBlind = false;
    CaseFold fold{};                   // meaningful when caseBlind

    // Whether some run of zero bytes could match; if not, holes of a sparse file hold no match.
    bool CanMatchZeros() const;
    // Whether bytes, as many as the pattern has, are a match of it (a hit checked again).
    bool Matches(const std::vector<unsigned char>& found) const;
};

enum class PatternError {
    None,
    Empty,          // nothing but blanks
    LoneDigit,      // a hexadecimal digit without its partner (odd count, or a blank inside a pair)
    BadCharacter,   // neither a hexadecimal digit nor a blank
    NotInCodePage,  // a character the character column cannot show
};

// The outcome of reading the dialog's entry: the bytes, or what is wrong and where.
struct PatternParse {
    std::vector<unsigned char> bytes;
    PatternError error = PatternError::None;
    qsizetype position = -1;  // index of the offending character in the text
    QChar character;          // the offending character

    bool ok() const { return error == PatternError::None; }
};

// "4D 5A", "4d5a", "4D\t5A": pairs of hexadecimal digits, blanks (spaces, tabs) between pairs.
PatternParse ParseHexPattern(const QString& text);

// Each character becomes the byte that the character column shows as it: charTable maps a byte
// to the code-page-1251 character drawn for it. Where several bytes show the same character
// (0x00 and 0x20 both show a space), the byte that shows itself wins, then the lowest.
PatternParse EncodeTextPattern(const QString& text, const unsigned char* charTable);

// Folds the Latin and Cyrillic letters that charTable shows onto one byte per letter pair.
CaseFold BuildCaseFold(const unsigned char* charTable);

// The pattern ready for matching; caseBlind folds its bytes through the table's letters.
SearchPattern MakeSearchPattern(std::vector<unsigned char> bytes, bool caseBlind, const unsigned char* charTable);

// The code-page-1251 character of one byte, as Unicode (the one table the view draws with).
char16_t Cp1251Char(unsigned char code);
