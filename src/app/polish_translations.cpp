/*
 * Loads Qt's Polish base translation from Qt's translations directory and installs it. The
 * application becomes the translator's parent, and a failed load frees it at once.
 */
#include "app/polish_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace serwer {

bool InstallPolishTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_pl"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace serwer
