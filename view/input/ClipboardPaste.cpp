#include "view/input/ClipboardPaste.h"

#include "selection/ClipboardData.h"

#include <QMimeData>

PasteParse ParseClipboardPaste(const QMimeData& data, int pane, int radix, const unsigned char* charTable)
{
    if (const std::optional<QByteArray> raw = RawBytesOf(data)) {
        PasteParse parse;
        if (raw->size() > kMaxPasteBytes) {
            parse.error = PasteError::TooLarge;
            return parse;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(raw->constData());
        parse.bytes.assign(p, p + raw->size());
        return parse;
    }
    const QString text = data.text();
    return pane == 0 ? ParseNumericPaste(text, radix) : ParseCharacterPaste(text, charTable);
}
