#pragma once

// Qt's own texts in the language of the program's interface: the labels and buttons of the file
// dialog and of message boxes, and the context menus of edit boxes and scroll bars. They come
// from the translations that Qt installs beside itself; texts the program sets itself are not
// touched.

#include <QString>

// Loads Qt's translation into `language` ("ru") and installs it once for the application. False
// when Qt has none installed for that language, in which case Qt's texts stay English.
bool AfxInstallQtTranslation(const QString& language);
