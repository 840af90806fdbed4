/*
 * Fills a resource string; fromUcs4 keeps a character above U+FFFF whole.
 */
#include "view/input/CharMessages.h"

#include "res/Resource.h"

#include "platform/Resources.h"

QString NotInCodePageMessage(char32_t ch, const QString& codePage)
{
    return AfxLoadString(IDS_INPUT_NOT_IN_CODE_PAGE).arg(QString::fromUcs4(&ch, 1), codePage);
}
