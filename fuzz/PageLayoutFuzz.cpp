// The page arithmetic for random layouts, positions and file lengths, followed by a run of key
// steps, clicks and thumb positions. After every step the page model must hold: the layout's
// minimums and line length, the clamp's ranges, a page text whose every line is L characters
// with its NUL at L - 1 and nowhere else, the right addresses, digits and characters for the
// bytes of the file and blanks after them, a hit test that never lands outside the page or the
// file, and scroll positions inside the scale.
//
// Input: 16 bytes of parameters (client size, font cell, radix, code page, file length, top,
// caret), then one byte per step.

#include "FuzzCheck.h"

#include "view/PageLayout.h"

#include "platform/Afx.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    const std::uint8_t* data;
    size_t size;
    size_t at = 0;
    std::uint32_t Take(int bytes)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | (at < size ? data[at++] : 0);
        return v;
    }
};

constexpr unsigned kKeys[] = {VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_TAB};

// The digits of a byte, written the long way round.
void ReferenceDigits(unsigned value, int radix, char* out)
{
    const int base = radix == 0 ? 2 : radix == 1 ? 8 : radix == 2 ? 10 : 16;
    const int digits = DigitsForRadix(radix);
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = "0123456789ABCDEF"[value % unsigned(base)];
        value /= unsigned(base);
    }
}

void CheckClamped(FileOffset top, int caret, FileOffset fileLength, int pageBytes)
{
    CHECK(top >= 0);
    CHECK(top <= std::max<FileOffset>(0, fileLength - pageBytes));
    CHECK(caret >= 0);
    CHECK(caret <= std::max<FileOffset>(0, std::min<FileOffset>(fileLength, pageBytes) - 1));
}

void CheckPage(const PageGeometry& g, int radix, FileOffset top, FileOffset fileLength,
               const unsigned char* table, const std::vector<unsigned char>& data)
{
    const int L = g.lineLength;
    const int B = g.bytesPerLine;
    const int D = DigitsForRadix(radix);
    const int A = g.addressDigits;
    std::vector<char> text(size_t(L) * size_t(g.rows), 'x');
    FormatPage(text.data(), data.data(), top, fileLength, g, radix, table);

    std::vector<char> expected(text.size(), ' ');
    const std::int64_t shown = std::clamp<std::int64_t>(fileLength - top, 0, g.pageBytes);
    for (int r = 0; r < g.rows; ++r) {
        char* line = expected.data() + size_t(r) * size_t(L);
        line[L - 1] = '\0';
        for (int k = 0; k < B; ++k) {
            const std::int64_t j = std::int64_t(r) * B + k;
            if (j >= shown)
                break;
            if (k == 0) {
                char address[20];
                std::snprintf(address, sizeof address, "%0*llX", A, static_cast<unsigned long long>(top + j));
                std::memcpy(line, address, size_t(A));
                line[A] = ':';
            }
            ReferenceDigits(data[size_t(j)], radix, line + A + 2 + k * (D + 1));
            line[L - B - 1 + k] = char(table[data[size_t(j)]]);
        }
    }
    CHECK(text == expected);
    for (size_t i = 0; i < text.size(); ++i)
        CHECK((text[i] == '\0') == (i % size_t(L) == size_t(L - 1)));
}

void CheckHit(int x, int y, const PageGeometry& g, int digits, int charWidth, int lineHeight, FileOffset top,
              FileOffset fileLength)
{
    const HitResult hit = HitTestPoint(x, y, g, digits, charWidth, lineHeight, top, fileLength);
    if (!hit.hit)
        return;
    CHECK(hit.pane == 0 || hit.pane == 1);
    CHECK(hit.index >= 0 && hit.index < g.pageBytes);
    CHECK(std::int64_t(top) + hit.index < fileLength);
    CHECK(hit.index / g.bytesPerLine == y / lineHeight);
}

void CheckScroll(FileOffset top, FileOffset fileLength, const PageGeometry& g, int position)
{
    const int pos = ScrollPosition(top, fileLength);
    CHECK(pos >= 0 && pos <= kScrollMax);
    const int page = ScrollPageSize(g.pageBytes, fileLength);
    CHECK(page >= 1);
    const FileOffset tracked = TrackedTopOffset(position, fileLength, g.bytesPerLine);
    CHECK(tracked >= 0 && tracked <= fileLength);
    CHECK(tracked % g.bytesPerLine == 0);
}

// The width of the address column, found the long way: the fewest digits, but at least eight,
// that hold the file's last offset.
int ReferenceAddressDigits(FileOffset fileLength)
{
    int digits = 8;
    while (digits < 16 && fileLength - 1 >= (FileOffset(1) << (4 * digits)))
        ++digits;
    return digits;
}

void CheckStatus(unsigned value, FileOffset offset, FileOffset fileLength)
{
    const std::array<QString, 6> panes = FormatByteInfo(value, offset, fileLength);
    char hex[20];
    std::snprintf(hex, sizeof hex, "%0*llX", ReferenceAddressDigits(fileLength),
                  static_cast<unsigned long long>(offset));
    CHECK(panes[4] == QLatin1String(hex));
    char last[24];
    const int lastDigits = std::snprintf(last, sizeof last, "%lld", static_cast<long long>(fileLength - 1));
    char dec[24];
    std::snprintf(dec, sizeof dec, "%0*lld", std::max(10, lastDigits), static_cast<long long>(offset));
    CHECK(panes[5] == QLatin1String(dec));
    char two[3];
    std::snprintf(two, sizeof two, "%02X", value & 0xFF);
    CHECK(panes[3] == QLatin1String(two));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, size_t size)
{
    Reader in{input, size};
    const int cx = int(in.Take(2) % 1024);
    const int cy = int(in.Take(2) % 512);
    const int charWidth = 1 + int(in.Take(1) % 24);
    const int lineHeight = 1 + int(in.Take(1) % 48);
    const int radix = int(in.Take(1) & 3);
    const int codePage = int(in.Take(1) & 1);
    // Lengths near both ends of the range matter most: favour them.
    std::uint32_t lengthBits = in.Take(4);
    FileOffset fileLength = FileOffset(lengthBits & 0x7FFFFFFF);
    if (lengthBits & 0x80000000u)
        fileLength = (lengthBits & 0x40000000u) ? FileOffset(lengthBits & 0xFFF) : INT32_MAX - FileOffset(lengthBits & 0xFFFF);
    // And the edges of the wider address column and of the offset type itself.
    if ((lengthBits & 0xE0000000u) == 0xA0000000u) {
        static constexpr FileOffset kEdges[] = {FileOffset(1) << 32, (FileOffset(1) << 32) + 0x10000,
                                                FileOffset(1) << 40, INT64_MAX};
        fileLength = kEdges[(lengthBits >> 16) & 3] - FileOffset(lengthBits & 0xFFFF);
    }
    FileOffset top = FileOffset(in.Take(4));
    // In a large file the interesting tops lie near its end.
    if (fileLength > INT32_MAX && (top & 1))
        top = fileLength - (top >> 1);
    int caret = int(in.Take(2)) - 0x8000;

    const int digits = DigitsForRadix(radix);
    const int addressDigits = AddressDigits(fileLength);
    CHECK(addressDigits == ReferenceAddressDigits(fileLength));
    const PageGeometry g = ComputeLayout(cx, cy, charWidth, lineHeight, digits, addressDigits);
    CHECK(g.rows >= 2 && g.bytesPerLine >= 2);
    CHECK(g.pageBytes == g.rows * g.bytesPerLine);
    CHECK(g.lineLength == g.bytesPerLine * (digits + 2) + addressDigits + 5);
    CHECK(g.rows == std::max(2, cy / lineHeight));

    unsigned char table[256];
    BuildCharTable(table, codePage);
    for (unsigned char c : table)
        CHECK(c != 0);

    // Any position at all, as a scroll or a jump may leave it, must clamp into range.
    ClampPosition(top, caret, fileLength, g.pageBytes);
    CheckClamped(top, caret, fileLength, g.pageBytes);
    {
        FileOffset again = top;
        int againCaret = caret;
        ClampPosition(again, againCaret, fileLength, g.pageBytes);
        CHECK(again == top && againCaret == caret);
    }

    std::vector<unsigned char> page(size_t(g.pageBytes));
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = (size > 0) ? input[i % size] ^ std::uint8_t(i * 37) : std::uint8_t(i);

    bool ctrl = false;
    int steps = 0;
    while (in.at < size && steps < 64) {
        ++steps;
        const std::uint32_t op = in.Take(1);
        if (op < 0xC0) {
            const unsigned vk = kKeys[op % std::size(kKeys)];
            ctrl = (op / std::size(kKeys)) & 1;
            if (vk == VK_TAB)
                continue;
            const KeyStep step = ApplyKey(vk, ctrl, top, caret, fileLength, g.pageBytes, g.bytesPerLine);
            CheckClamped(step.top, step.caret, fileLength, g.pageBytes);
            top = step.top;
            caret = step.caret;
        } else if (op < 0xE0) {
            const int x = int(in.Take(2)) - 64;
            const int y = int(in.Take(2)) - 64;
            CheckHit(x, y, g, digits, charWidth, lineHeight, top, fileLength);
            const HitResult hit = HitTestPoint(x, y, g, digits, charWidth, lineHeight, top, fileLength);
            if (hit.hit)
                caret = hit.index;
        } else if (op < 0xF0) {
            const int position = int(in.Take(2) % (kScrollMax + 1));
            CheckScroll(top, fileLength, g, position);
            top = TrackedTopOffset(position, fileLength, g.bytesPerLine);
        } else {
            // A line or page step of the scroll bar, which may go before the start.
            const int delta = (op & 1 ? g.pageBytes : g.bytesPerLine) * (op & 2 ? -1 : 1);
            top += delta;  // top is clamped, so this stays within the offset type
        }
        ClampPosition(top, caret, fileLength, g.pageBytes);
        CheckClamped(top, caret, fileLength, g.pageBytes);
        if (fileLength > 0)
            CheckStatus(page[size_t(caret)], top + caret, fileLength);
    }
    CheckPage(g, radix, top, fileLength, table, page);
    return 0;
}
