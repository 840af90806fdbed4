#pragma once

// What to look for: bytes typed as hexadecimal pairs, or text encoded in the encoding the
// character column shows, optionally matched without regard to the case of its letters.

#include "text/TextEncoding.h"

#include <QString>

#include <array>
#include <vector>

// For each byte value, the byte that stands for its letter's case class; identity for every
// byte that shows no Latin or Cyrillic letter.
using CaseFold = std::array<unsigned char, 256>;

// One character of a case-blind pattern in a multi-byte encoding: where its bytes lie in the
// pattern, and the bytes of each of its cases that are as long as it (the pattern's own first).
// In UTF-8 the cases of a letter may differ in their lead byte ("Р" is D0 A0, "р" D1 80), so no
// byte-by-byte fold can hold them.
struct CaseUnit {
    int at = 0;
    int size = 1;
    int count = 1;
    std::array<std::array<unsigned char, 4>, 4> cases{};
};

struct SearchPattern {
    std::vector<unsigned char> bytes;  // already folded when caseBlind in a single-byte code page
    bool caseBlind = false;
    CaseFold fold{};                   // meaningful when caseBlind, identity for units
    // Case-blind in UTF-8 or UTF-16LE: the pattern's characters, covering bytes in order.
    std::vector<CaseUnit> units;
    // Case-blind in UTF-8 or UTF-16LE: the byte of the first and of the last character whose
    // cases tell most about a start (a UTF-8 lead byte or a UTF-16LE high byte is the same in
    // most text, the other bytes are not).
    int firstAnchor = 0;
    int lastAnchor = 0;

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
PatternParse EncodeTextPattern(const QString& text, const SingleByteTable& table);
// The text in any encoding; a single-byte one as above.
PatternParse EncodeTextPattern(const QString& text, TextEncoding encoding);

// Folds the Latin and Cyrillic letters that the table shows onto one byte per letter pair.
CaseFold BuildCaseFold(const unsigned char* charTable);
CaseFold BuildCaseFold(const SingleByteTable& table);

// The pattern ready for matching; caseBlind folds its bytes through the table's letters.
SearchPattern MakeSearchPattern(std::vector<unsigned char> bytes, bool caseBlind, const unsigned char* charTable);
// The same in any encoding: in UTF-8 and UTF-16LE a case-blind pattern's letters become units.
SearchPattern MakeSearchPattern(std::vector<unsigned char> bytes, bool caseBlind, TextEncoding encoding);
