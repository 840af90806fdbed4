#pragma once

// The message pane's text for a character the character pane cannot write.

#include <QString>

// ch cannot be written in the code page, named as the menu names it.
QString NotInCodePageMessage(char32_t ch, const QString& codePage);
