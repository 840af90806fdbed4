// Any bytes in UTF-8 and UTF-16LE: every byte gets a cell, a continuation follows the first byte
// of its own character, the cells of a run that starts at any byte with no more than the
// look-behind before it are those of the whole file's decoding, and a character's own bytes are
// what encoding it gives back.

#include "FuzzCheck.h"

#include "text/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const TextEncoding encoding = data[0] & 1 ? TextEncoding::Utf16le : TextEncoding::Utf8;
    const std::span<const unsigned char> file(data + 1, size - 1);
    std::vector<TextCell> whole(file.size());
    DecodeCells(encoding, file, 0, file.size(), 0, whole.data());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const TextCell& c = whole[i];
        if (c.kind == CellKind::Continuation) {
            CHECK(i > 0);
            CHECK(whole[i - 1].kind != CellKind::Malformed && whole[i - 1].code == c.code);
        }
        if (c.kind == CellKind::Character) {
            std::size_t n = 1;
            while (i + n < whole.size() && whole[i + n].kind == CellKind::Continuation)
                ++n;
            const CharBytes b = EncodeChar(encoding, c.code);
            CHECK(std::size_t(b.size) == n);
            for (std::size_t k = 0; k < n; ++k)
                CHECK(b.bytes[k] == file[i + k]);
        }
    }
    for (std::size_t first = 0; first < file.size(); ++first) {
        const std::size_t behind = first < std::size_t(kLookBehind) ? first : std::size_t(kLookBehind);
        const std::size_t from = first - behind;
        std::vector<TextCell> cells(file.size() - first);
        DecodeCells(encoding, file.subspan(from), behind, cells.size(), std::int64_t(from), cells.data());
        for (std::size_t k = 0; k < cells.size(); ++k)
            CHECK(cells[k] == whole[first + k]);
    }
    return 0;
}
