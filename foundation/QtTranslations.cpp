/*
 * Installs Qt's translation catalogues for the locale named in the settings, or for the default
 * when that setting is blank. One catalogue that loads and installs is enough for install() to
 * report success.
 */
#include "foundation/QtTranslations.h"

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ravo {

QString QtTranslations::locale()
{
    const QString name = Settings::instance().value(QStringLiteral("ui/locale")).trimmed();
    return name.isEmpty() ? DefaultLocale : name;
}

bool QtTranslations::install(QCoreApplication *app, const QString &localeName)
{
    const QLocale locale(localeName.isEmpty() ? QtTranslations::locale() : localeName);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // "qtbase" holds the dialogs; "qt" pulls in the other modules' catalogues where they exist.
    for (const QString &catalogue : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
        auto *translator = new QTranslator(app);
        // For zh_TW the first pass looks for a file such as qtbase_zh_TW.qm. A translator that is
        // installed stays with app as its parent; a failed one is deleted at once instead of
        // lingering until app goes.
        if (translator->load(locale, catalogue, QStringLiteral("_"), folder) &&
            app->installTranslator(translator))
            any = true;
        else
            delete translator;
    }
    return any;
}

} // namespace ravo
