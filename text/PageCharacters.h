#pragma once

// The characters of the page's character column as Unicode: what the page shows for each byte
// through the table of a single-byte code page (codePage a TextEncoding: DOS, WINDOWS or KOI8-R),
// and whether what it shows is a printable character. The values window and the copy of the character pane both read the
// page's characters here, so that they can never disagree with what the page draws.

#include "text/TextEncoding.h"

#include <optional>

inline constexpr int kKoi8rCodePage = int(TextEncoding::Koi8r);

// The character the page shows for byte, through the table of codePage. The NUL byte stands
// for itself (U+0000): the table shows it as a blank only because a text line may hold no NUL
// before its end, and a blank is not a character the byte has.
char32_t PageCharacter(unsigned char byte, int codePage);

// Whether the page shows byte as a printable character: not a control or format code, not a
// code the code page leaves undefined, and not the NUL.
bool IsPageCharacterPrintable(unsigned char byte, int codePage);

// The byte the page shows as ch in codePage. Where several bytes show the same character (the
// DOS table shows some of its pseudo-graphics through the characters of other bytes), the
// byte the code page itself gives that character wins; otherwise the last of them. Nothing
// when no byte shows ch.
std::optional<unsigned char> ByteShowing(char32_t ch, int codePage);
