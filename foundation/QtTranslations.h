#pragma once

#include <QString>

class QCoreApplication;

namespace ravo {

// Qt's own dialogs (print, page set-up, file, colour) speak the users' language, not English: Qt's
// translations for the locale the setting ui/locale names (default zh_TW) are installed into the
// application. Debian ships them in qt6-translations-l10n.
class QtTranslations
{
public:
    static inline const QString DefaultLocale = QStringLiteral("zh_TW");
    // The locale from the settings.
    static QString locale();
    // Installs the translations for `locale` (the setting's when empty); false when Qt has none for it.
    static bool install(QCoreApplication *app, const QString &locale = QString());
};

} // namespace ravo
