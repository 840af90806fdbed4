#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool AfxInstallQtTranslation(const QString& language)
{
    // One translator for the whole run: the application object may be started more than once in
    // a process (the tests do), and each installation would stack another copy.
    static QPointer<QTranslator> translator;
    static QString loaded;
    if (translator && loaded == language)
        return true;
    auto* fresh = new QTranslator(QCoreApplication::instance());
    if (!fresh->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete fresh;
        return false;
    }
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator.data();
    }
    QCoreApplication::installTranslator(fresh);
    translator = fresh;
    loaded = language;
    return true;
}
