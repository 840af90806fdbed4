#include "view/PageLayout.h"

#include "platform/Afx.h"
#include "platform/Runtime.h"

#include <algorithm>
#include <cstring>

int DigitsForRadix(int radix)
{
    switch (radix) {
    case 0: return 8;
    case 1:
    case 2: return 3;
    default: return 2;
    }
}

PageGeometry ComputeLayout(int cx, int cy, int charWidth, int lineHeight, int digits)
{
    PageGeometry g;
    g.rows = cy / lineHeight;
    g.bytesPerLine = (cx / charWidth - 12) / (digits + 2);
    if (g.rows < 2)
        g.rows = 2;
    if (g.bytesPerLine < 2)
        g.bytesPerLine = 2;
    g.pageBytes = g.bytesPerLine * g.rows;
    g.lineLength = g.bytesPerLine * (digits + 2) + 13;
    return g;
}

void ClampPosition(FileOffset& top, int& caret, FileOffset fileLength, int pageBytes)
{
    // In 64 bits: a top just before the start (a step up from offset 0) of a file near 2^31
    // bytes would wrap the difference negative and send the page to the end of the file.
    if (std::int64_t(fileLength) - top < pageBytes)
        top = fileLength - pageBytes;
    if (top < 0)
        top = 0;
    if (caret >= fileLength)
        caret = fileLength - 1;
    if (caret >= pageBytes)
        caret = pageBytes - 1;
    if (caret < 0)
        caret = 0;
}

void FormatByte(unsigned value, int radix, char* out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    value &= 0xFF;
    switch (radix) {
    case 0:
        for (int bit = 7; bit >= 0; --bit)
            *out++ = (value >> bit) & 1 ? '1' : '0';
        break;
    case 1:
        out[0] = char('0' + (value >> 6));
        out[1] = char('0' + ((value >> 3) & 7));
        out[2] = char('0' + (value & 7));
        break;
    case 2:
        out[0] = char('0' + value / 100);
        out[1] = char('0' + value % 100 / 10);
        out[2] = char('0' + value % 10);
        break;
    default:
        out[0] = kHex[value >> 4];
        out[1] = kHex[value & 15];
        break;
    }
}

void FormatPage(char* text, const unsigned char* data, FileOffset top, FileOffset fileLength,
                const PageGeometry& g, int radix, const unsigned char* charTable)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int L = g.lineLength;
    const int B = g.bytesPerLine;
    const int D = DigitsForRadix(radix);
    std::memset(text, ' ', size_t(L) * size_t(g.rows));
    for (int r = 0; r < g.rows; ++r)
        text[r * L + L - 1] = '\0';

    std::int64_t n = std::int64_t(fileLength) - top;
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
            const std::uint32_t address = std::uint32_t(top) + std::uint32_t(j);
            for (int k = 0; k < 8; ++k)
                line[k] = kHex[(address >> (28 - 4 * k)) & 15];
            line[8] = ':';
            digits = line + 10;
        }
        FormatByte(data[j], radix, digits);
        digits += D + 1;
        line[L - B - 1 + pos] = char(charTable[data[j]]);
    }
}

void BuildCharTable(unsigned char* table, int codePage)
{
    static constexpr unsigned char kDosHigh[16] = {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2,
                                                   0xB0, 0x95, 0xB7, 0x5F, 0xB9, 0xA4, 0x5F, 0x5F};
    table[0] = 0x20;
    for (int i = 1; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    if (codePage != 0)
        return;
    for (int i = 0xE0; i <= 0xEF; ++i)
        table[i] = static_cast<unsigned char>(table[i] + 0x10);
    for (int i = 0x80; i <= 0xAF; ++i)
        table[i] = static_cast<unsigned char>(table[i] + 0x40);
    for (int i = 0xC0; i <= 0xDF; ++i)
        table[i] = static_cast<unsigned char>(table[i] - 0x40);
    std::memcpy(table + 0xF0, kDosHigh, 16);
}

KeyStep ApplyKey(unsigned vk, bool ctrl, FileOffset top, int caret, FileOffset fileLength, int pageBytes,
                 int bytesPerLine)
{
    // Sums are formed in 64 bits and clamped back: near 2^31 a page step must not wrap.
    std::int64_t T = top;
    std::int64_t C = caret;
    const std::int64_t N = fileLength;
    const std::int64_t P = pageBytes;
    const std::int64_t B = bytesPerLine;
    switch (vk) {
    case VK_PRIOR: T -= P; break;
    case VK_NEXT: T += P; break;
    case VK_END:
        if (!ctrl) {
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
    if (C >= P) {
        T += B;
        C -= B;
    }
    if (C < 0) {
        T -= B;
        C += B;
    }
    if (T < 0)
        C = 0;
    if ((N - T < P && N > P) || (N <= P && vk == VK_NEXT))
        C = P - 1;
    T = std::clamp<std::int64_t>(T, INT32_MIN, INT32_MAX);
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
    if (x < 0 || y < 0 || y >= lineHeight * g.rows)
        return r;
    int col;
    int pane;
    if (x < 10 * cw) {
        return r;
    } else if (x < (L - B - 3) * cw) {
        col = (x / cw - 10) / (digits + 1);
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
    if (std::int64_t(idx) >= std::int64_t(fileLength) - top)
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
    const int page = int(std::int64_t(pageBytes) * kScrollMax / fileLength);
    return page == 0 ? 1 : page;
}

int ScrollPosition(FileOffset top, FileOffset fileLength)
{
    if (fileLength <= 0)
        return 0;
    return int(std::int64_t(top) * kScrollMax / fileLength);
}

FileOffset TrackedTopOffset(int position, FileOffset fileLength, int bytesPerLine)
{
    const std::int64_t at = std::int64_t(fileLength) * position / kScrollMax;
    return FileOffset(bytesPerLine * (at / bytesPerLine));
}

std::array<QString, 6> FormatByteInfo(unsigned value, FileOffset offset)
{
    value &= 0xFF;
    return {
        Rt::ZeroFilled(Rt::Itoa(int(value), 2), 8),
        Rt::ZeroFilled(Rt::Itoa(int(value), 8), 3),
        QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')),
        QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("%1").arg(std::uint32_t(offset), 8, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("%1").arg(std::int64_t(offset), 10, 10, QLatin1Char('0')),
    };
}
