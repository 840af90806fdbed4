#pragma once

// The digits of a byte in each of the page's radixes, and the hexadecimal digits of an address.
// The page, the status bar, the selection's pane text, the copy and the paste all write bytes and
// addresses through these, so none of them can disagree with another.

#include "document/FileOffset.h"

// Hexadecimal digits of the address column: 8 while the file's last offset fits in them (files
// up to 4 GiB), beyond that as many as the last offset needs, up to 16.
int AddressDigits(FileOffset fileLength);

// radix as the page's: 0 BIN (8 digits), 1 OCT and 2 DEC (3), 3 HEX (2).
int DigitsForRadix(int radix);

// Writes exactly DigitsForRadix(radix) characters, no terminator.
void FormatByte(unsigned value, int radix, char* out);
