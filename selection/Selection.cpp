/*
 * Keeps a selection's two ends inside the file as it grows or the file shrinks, and words it for
 * the status pane.
 */
#include "selection/Selection.h"

#include "platform/Plural.h"

#include <algorithm>

namespace {

FileOffset InFile(FileOffset offset)
{
    // Stopping one short of the maximum keeps Length, which adds 1, from overflowing.
    return std::clamp<FileOffset>(offset, 0, kMaxFileLength - 1);
}

}  // namespace

void Selection::Extend(FileOffset from, FileOffset to)
{
    if (!active) {
        anchor = InFile(from);
        active = true;
    }
    caret = InFile(to);
}

void Selection::ClipToLength(FileOffset fileLength)
{
    if (!active)
        return;
    // Tested before the ends move: 10 to 20 cut to 15 bytes becomes 10 to 14, while a length of 10
    // or less clears it.
    if (Start() >= fileLength) {
        Clear();
        return;
    }
    anchor = std::min(anchor, fileLength - 1);
    caret = std::min(caret, fileLength - 1);
}

QString SelectionPaneText(const Selection& selection, FileOffset fileLength)
{
    if (!selection.IsActive())
        return {};
    const int digits = AddressDigits(fileLength);
    auto hex = [digits](FileOffset offset) {
        return QStringLiteral("%1").arg(qulonglong(offset), digits, 16, QLatin1Char('0')).toUpper();
    };
    return QStringLiteral("Выделено: %1 (0x%2–0x%3)")
        .arg(CountOf(selection.Length(), QStringLiteral("байт|байта|байт")))
        .arg(hex(selection.Start()), hex(selection.End()));
}
