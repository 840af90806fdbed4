#pragma once

// File offsets and lengths: any regular file the system can hold, up to 2^63 - 1 bytes. The
// document owns the type; the view, the search and the dialogs take it from here. Only a page
// and a caret index are plain ints; wherever an offset meets a product or a sum that can leave
// 64 bits, the arithmetic is done in 128 bits.

#include <QtGlobal>
#include <cstdint>

using FileOffset = qint64;
inline constexpr FileOffset kMaxFileLength = INT64_MAX;
