#pragma once

// The arithmetic of the byte view, apart from any window: page geometry, the clamp, line
// formatting, the key steps, the hit test, the scroll scale and the status texts. The view's
// members call these; tests and benchmarks call them directly. A byte's digits and characters
// come from text/, below the view.

#include "document/FileOffset.h"
#include "text/ByteDigits.h"
#include "text/CodePages.h"

#include <QString>
#include <array>
#include <cstdint>

// Files up to this length keep the go-to dialog's 32-bit rules.
inline constexpr FileOffset kLargestSmallFile = INT32_MAX;

inline constexpr int kScrollMax = 32767;

struct PageGeometry {
    int rows = 0;
    int bytesPerLine = 0;
    int pageBytes = 0;
    int lineLength = 0;  // characters per line, the terminating NUL included
    int addressDigits = 8;

    bool operator==(const PageGeometry&) const = default;
};

// The first column of the numeric pane: the address, its colon and a space.
inline int NumericColumn(const PageGeometry& g)
{
    return g.addressDigits + 2;
}

PageGeometry ComputeLayout(int cx, int cy, int charWidth, int lineHeight, int digits, int addressDigits = 8);
void ClampPosition(FileOffset& top, int& caret, FileOffset fileLength, int pageBytes);

// Formats the page text: rows lines of lineLength characters, each ending in a NUL. Only the
// first min(fileLength - top, pageBytes) bytes of data are shown.
void FormatPage(char* text, const unsigned char* data, FileOffset top, FileOffset fileLength,
                const PageGeometry& g, int radix, const unsigned char* charTable);

// The byte at index of a page that FormatPage laid out, formatted anew for value: its digits
// and its character, as FormatPage would write them.
void FormatPageByte(char* text, int index, unsigned value, const PageGeometry& g, int radix,
                    const unsigned char* charTable);

// One key step of the caret and the page.
struct KeyStep {
    FileOffset top;
    int caret;
};
// Whether vk is one of the keys that move the caret or the page: the arrows, Home, End, Page Up
// and Page Down. With Shift each of them selects.
bool IsCaretKey(unsigned vk);
// vk is the virtual-key code (not Tab, which only switches the pane).
KeyStep ApplyKey(unsigned vk, bool ctrl, FileOffset top, int caret, FileOffset fileLength, int pageBytes,
                 int bytesPerLine);

// Which byte a point of the page stands on.
struct HitResult {
    bool hit = false;
    int index = 0;  // within the page
    int pane = 0;   // 0 numeric, 1 character
};
HitResult HitTestPoint(int x, int y, const PageGeometry& g, int digits, int charWidth, int lineHeight,
                       FileOffset top, FileOffset fileLength);

// The scroll scale of 0..32767.
int ScrollPageSize(int pageBytes, FileOffset fileLength);
int ScrollPosition(FileOffset top, FileOffset fileLength);
FileOffset TrackedTopOffset(int position, FileOffset fileLength, int bytesPerLine);

// Panes 1..6 of the status bar for the byte value at offset. The offset panes keep at least
// 8 hexadecimal and 10 decimal digits, and as many as the file's last offset needs, so that a
// pane has its width from the first byte on.
std::array<QString, 6> FormatByteInfo(unsigned value, FileOffset offset, FileOffset fileLength = 0);
