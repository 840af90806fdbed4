#pragma once

// What a copy puts on the clipboard and what a paste takes from it, apart from any window: the
// text beside the bytes themselves, so that nothing is lost between panes, files and programs
// (a "." in the character pane's text stands for every byte it shows as no character).

#include "selection/CopyFormatter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

// The clipboard's type for raw bytes, as other programs offer and take them.
inline constexpr char kRawBytesMime[] = "application/octet-stream";

// The text (UTF-8) and the bytes it was made of, in one clipboard offer. Both are taken as they
// are, not copied: the offer holds the clipboard's only copy of each.
std::unique_ptr<QMimeData> MakeCopyData(QByteArray utf8Text, QByteArray raw);

// The offer of a copy of length bytes from start, read a block at a time by read (which leaves a
// block's bytes past a file's end as they were: zeros here), in format: the raw bytes are read
// straight into the offer's own buffer, and the text is built from them block by block, so that
// the copy holds nothing but what goes on the clipboard.
// In UTF-8 and UTF-16LE the few bytes around the copy are read too, up to fileLength, so that a
// character the copy starts or ends inside reads as the pane shows it.
std::unique_ptr<QMimeData> MakeCopyData(const std::function<void(std::int64_t, unsigned char*, unsigned)>& read,
                                        std::int64_t start, std::int64_t length, CopyFormat format, int radix,
                                        int codePage, std::int64_t fileLength = -1);

// The raw bytes a clipboard offers, when it offers any (an empty offer is none).
std::optional<QByteArray> RawBytesOf(const QMimeData& data);
