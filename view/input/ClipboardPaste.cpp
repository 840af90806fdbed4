/*
 * Both overloads ask RawPaste first and read the text only when it returns nullopt; they differ in
 * how character-pane text becomes bytes.
 */
#include "view/input/ClipboardPaste.h"

#include "selection/ClipboardData.h"

#include <QMimeData>

namespace {

std::optional<PasteParse> RawPaste(const QMimeData& data)
{
    if (const std::optional<QByteArray> raw = RawBytesOf(data)) {
        PasteParse parse;
        // Too much raw data still returns a parse, with TooLarge and no bytes, so the callers
        // report it instead of falling back to the text.
        if (raw->size() > kMaxPasteBytes) {
            parse.error = PasteError::TooLarge;
            return parse;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(raw->constData());
        parse.bytes.assign(p, p + raw->size());
        return parse;
    }
    return std::nullopt;
}

}  // namespace

PasteParse ParseClipboardPaste(const QMimeData& data, int pane, int radix, const unsigned char* charTable)
{
    if (std::optional<PasteParse> raw = RawPaste(data))
        return *raw;
    const QString text = data.text();
    return pane == 0 ? ParseNumericPaste(text, radix) : ParseCharacterPaste(text, charTable);
}

PasteParse ParseClipboardPaste(const QMimeData& data, int pane, int radix, TextEncoding encoding)
{
    if (std::optional<PasteParse> raw = RawPaste(data))
        return *raw;
    const QString text = data.text();
    // The radix matters only in pane 0, the encoding only elsewhere.
    return pane == 0 ? ParseNumericPaste(text, radix) : ParseCharacterPaste(text, encoding);
}
