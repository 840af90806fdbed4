/*
 * Turns a page of file bytes into fixed-width text lines and converts between pixels, columns,
 * caret indexes, file offsets and scroll positions. ComputeLayout fixes the line's shape; the
 * formatting and the hit test work out their columns from that same geometry, so a change to the
 * shape must reach all of them. Nothing is kept between calls. ApplyKey lets a position run out of
 * range and relies on ClampPosition to bring it back.
 */
#include "view/PageLayout.h"

#include "platform/Afx.h"
#include "platform/Runtime.h"

#include <algorithm>
#include <cstring>

namespace {

// Wide enough for the product of any offset and any scroll position or page size.
using Wide = __int128;

// Bytes of the file from top on, without overflow for any pair of offsets.
std::int64_t BytesFrom(FileOffset top, FileOffset fileLength)
{
    const Wide n = Wide(fileLength) - top;
    // Negative when top lies past the end; callers take that as no bytes to show or hit.
    return std::int64_t(std::clamp<Wide>(n, INT64_MIN, INT64_MAX));
}

int DecimalDigits(std::uint64_t value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

PageGeometry ComputeLayout(int cx, int cy, int charWidth, int lineHeight, int digits, int addressDigits)
{
    PageGeometry g;
    g.addressDigits = addressDigits;
    // Besides the bytes a line holds the address, its colon and space, and the two gap columns.
    const int fixedColumns = addressDigits + 4;
    g.rows = cy / lineHeight;
    // A byte takes its digits, a blank and one character, hence digits + 2. With cx 800, charWidth
    // 8, 2 digits and 8 address digits: (100 - 12) / 4 = 22 bytes a line. charWidth and lineHeight
    // must not be zero.
    g.bytesPerLine = (cx / charWidth - fixedColumns) / (digits + 2);
    if (g.rows < 2)
        g.rows = 2;
    if (g.bytesPerLine < 2)
        g.bytesPerLine = 2;
    g.pageBytes = g.bytesPerLine * g.rows;
    g.lineLength = g.bytesPerLine * (digits + 2) + fixedColumns + 1;
    return g;
}

void ClampPosition(FileOffset& top, int& caret, FileOffset fileLength, int pageBytes)
{
    // Compared as top > length - page rather than length - top < page: the difference of a top
    // far before the start and a large length would wrap negative and send the page to the
    // end of the file.
    if (top > fileLength - pageBytes)
        top = fileLength - pageBytes;
    // Must follow the limit at the end: a file shorter than a page has just made top negative.
    if (top < 0)
        top = 0;
    if (caret >= fileLength)
        caret = fileLength - 1;
    if (caret >= pageBytes)
        caret = pageBytes - 1;
    // Last, because an empty file has set the caret to -1.
    if (caret < 0)
        caret = 0;
}

void FormatPage(char* text, const unsigned char* data, FileOffset top, FileOffset fileLength,
                const PageGeometry& g, int radix, const unsigned char* charTable)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int L = g.lineLength;
    const int B = g.bytesPerLine;
    const int D = DigitsForRadix(radix);
    // The blanks stay as the gaps between columns and as the lines past the file's end, which the
    // loop never touches.
    std::memset(text, ' ', size_t(L) * size_t(g.rows));
    for (int r = 0; r < g.rows; ++r)
        text[r * L + L - 1] = '\0';

    const int A = g.addressDigits;
    std::int64_t n = BytesFrom(top, fileLength);
    // Limited to a page before the loop narrows it to int.
    if (n >= g.pageBytes)
        n = g.pageBytes;
    if (n <= 0)
        return;
    char* line = text;
    char* digits = text;
    for (int j = 0; j < int(n); ++j) {
        const int pos = j % B;
        if (pos == 0) {
            line = text + (j / B) * L;
            const std::uint64_t address = std::uint64_t(top) + std::uint64_t(j);
            // Highest digit first: with A = 8 the shifts run from 28 down to 0.
            for (int k = 0; k < A; ++k)
                line[k] = kHex[(address >> (4 * (A - 1 - k))) & 15];
            line[A] = ':';
            digits = line + A + 2;
        }
        FormatByte(data[j], radix, digits);
        digits += D + 1;
        line[L - B - 1 + pos] = char(charTable[data[j]]);
    }
}

void FormatPageByte(char* text, int index, unsigned value, const PageGeometry& g, int radix,
                    const unsigned char* charTable)
{
    const int B = g.bytesPerLine;
    const int L = g.lineLength;
    char* line = text + (index / B) * L;
    const int pos = index % B;
    // Overwrites in place, so the text must have been laid out with this same geometry and radix.
    FormatByte(value & 0xFF, radix, line + NumericColumn(g) + pos * (DigitsForRadix(radix) + 1));
    line[L - B - 1 + pos] = char(charTable[value & 0xFF]);
}

bool IsCaretKey(unsigned vk)
{
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return true;
    default: return false;
    }
}

KeyStep ApplyKey(unsigned vk, bool ctrl, FileOffset top, int caret, FileOffset fileLength, int pageBytes,
                 int bytesPerLine)
{
    // Sums are formed in 128 bits and clamped back: near 2^63 a page step must not wrap.
    Wide T = top;
    Wide C = caret;
    const Wide N = fileLength;
    const Wide P = pageBytes;
    const Wide B = bytesPerLine;
    switch (vk) {
    case VK_PRIOR: T -= P; break;
    case VK_NEXT: T += P; break;
    case VK_END:
        if (!ctrl) {
            // To the last byte of the caret's line: with B = 16, C = 37 becomes 37 - 5 + 15 = 47.
            C = C - C % B + B - 1;
        } else if (N >= P) {
            T = N - P;
            C = P - 1;
        } else {
            T = 0;
            C = N - 1;
        }
        break;
    case VK_HOME:
        if (!ctrl) {
            C -= C % B;
        } else {
            T = 0;
            C = 0;
        }
        break;
    case VK_LEFT:
        if (ctrl)
            T -= 1;
        else
            C -= 1;
        break;
    case VK_RIGHT:
        if (ctrl)
            T += 1;
        else
            C += 1;
        break;
    case VK_UP: C -= B; break;
    case VK_DOWN: C += B; break;
    default: break;
    }
    // Leaving the page scrolls it by one line and keeps the caret's file offset: with P = 352 and
    // B = 16, Right from 351 gives 352, then 336 with T 16 further on.
    if (C >= P) {
        T += B;
        C -= B;
    }
    if (C < 0) {
        T -= B;
        C += B;
    }
    // Without this, Left on the file's first byte would end at index B - 1, since the step above
    // moved the caret into a line before the start.
    if (T < 0)
        C = 0;
    // A page running past the end puts the caret in the last cell; ClampPosition then pulls top
    // back, so it lands on the file's last byte.
    if ((N - T < P && N > P) || (N <= P && vk == VK_NEXT))
        C = P - 1;
    T = std::clamp<Wide>(T, INT64_MIN, INT64_MAX);
    KeyStep step{FileOffset(T), int(C)};
    ClampPosition(step.top, step.caret, fileLength, pageBytes);
    return step;
}

HitResult HitTestPoint(int x, int y, const PageGeometry& g, int digits, int charWidth, int lineHeight,
                       FileOffset top, FileOffset fileLength)
{
    HitResult r;
    const int L = g.lineLength;
    const int B = g.bytesPerLine;
    const int cw = charWidth;
    // A negative y has to be refused here, as division would round a small one to row 0.
    if (x < 0 || y < 0 || y >= lineHeight * g.rows)
        return r;
    int col;
    int pane;
    const int numeric = NumericColumn(g);
    if (x < numeric * cw) {
        return r;
    } else if (x < (L - B - 3) * cw) {
        // The blank after a byte's digits counts as that byte: with 2 digits and numeric = 10,
        // column 18 gives (18 - 10) / 3 = 2.
        col = (x / cw - numeric) / (digits + 1);
        pane = 0;
    } else if (x < (L - B - 1) * cw) {
        return r;
    } else if (x < (L - 1) * cw) {
        col = (x - (L - B - 1) * cw) / cw;
        pane = 1;
    } else {
        return r;
    }
    const int row = y / lineHeight;
    const int idx = row * B + col;
    if (idx >= BytesFrom(top, fileLength))
        return r;
    r.hit = true;
    r.index = idx;
    r.pane = pane;
    return r;
}

int ScrollPageSize(int pageBytes, FileOffset fileLength)
{
    if (fileLength <= 0)
        return 1;
    // Exceeds kScrollMax when the page is longer than the file; a large file would round to 0,
    // which is raised to 1.
    const int page = int(Wide(pageBytes) * kScrollMax / fileLength);
    return page == 0 ? 1 : page;
}

int ScrollPosition(FileOffset top, FileOffset fileLength)
{
    if (fileLength <= 0)
        return 0;
    return int(Wide(top) * kScrollMax / fileLength);
}

FileOffset TrackedTopOffset(int position, FileOffset fileLength, int bytesPerLine)
{
    const FileOffset at = FileOffset(Wide(fileLength) * position / kScrollMax);
    // Rounded down to a whole line, so the trip is not exact: top 500000 of 1000000 bytes is
    // position 16383, which comes back as 499984 with 16 bytes a line.
    return bytesPerLine * (at / bytesPerLine);
}

std::array<QString, 6> FormatByteInfo(unsigned value, FileOffset offset, FileOffset fileLength)
{
    value &= 0xFF;
    // Measured on the last offset, not the length: 10000000000 bytes end at 9999999999 and still
    // need 10 digits.
    const int decimalWidth = fileLength > 0 ? std::max(10, DecimalDigits(std::uint64_t(fileLength - 1))) : 10;
    return {
        Rt::ZeroFilled(Rt::Itoa(int(value), 2), 8),
        Rt::ZeroFilled(Rt::Itoa(int(value), 8), 3),
        QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')),
        QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("%1").arg(std::uint64_t(offset), AddressDigits(fileLength), 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("%1").arg(std::int64_t(offset), decimalWidth, 10, QLatin1Char('0')),
    };
}
