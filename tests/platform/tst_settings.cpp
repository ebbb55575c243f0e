/*
 * Checks which layer a setting comes from: the shipped defaults, the PC's files in the XDG
 * folders, the file RAVO_SETTINGS names, or a value set at run time. Settings is one shared
 * instance, so a case first changes the environment or a file, then calls reset() to have it read
 * again, and only then looks at values. Both cases end by restoring the environment and resetting,
 * which keeps their layers out of whatever runs next.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shippedDefaultsAndSiteOverride()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath(QStringLiteral("ravo.ini"));
        qputenv("RAVO_SETTINGS", site.toLocal8Bit());
        Settings &s = Settings::instance();
        s.reset();
        // The site file does not exist yet, so these values are the shipped ones.
        QCOMPARE(s.value(QStringLiteral("login/module_user")), QStringLiteral("rnvzotpi"));
        QCOMPARE(s.value(QStringLiteral("login/credential_user")), QStringLiteral("anyone"));
        QCOMPARE(s.value(QStringLiteral("login/default_key_string")).size(), 63);
        QCOMPARE(s.listValue(QStringLiteral("login/default_passwords")),
                 (QStringList{QStringLiteral("52839406"), QStringLiteral("7391"), QStringLiteral("8057")}));

        QFile f(site);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[login]\nmodule_user=siteuser\n");
        f.close();
        s.reset();
        QCOMPARE(s.value(QStringLiteral("login/module_user")), QStringLiteral("siteuser"));
        // The site file names one key; the others must still come from the defaults.
        QCOMPARE(s.value(QStringLiteral("login/credential_user")), QStringLiteral("anyone"));
        s.set(QStringLiteral("login/module_user"), QStringLiteral("x"));
        QCOMPARE(s.value(QStringLiteral("login/module_user")), QStringLiteral("x"));
        QCOMPARE(s.intValue(QStringLiteral("network/ftp_port")), 21);
        qunsetenv("RAVO_SETTINGS");
        s.reset();
    }

    // An installed system's /etc/xdg/ravo/ravo.ini sets values for every user of the PC; the user's own
    // file still wins, and the first folder of XDG_CONFIG_DIRS wins over later ones.
    void thePcsSettingsLieBetweenTheShippedAndTheUsers()
    {
        QTemporaryDir dir;
        auto write = [&](const QString &path, const QByteArray &text) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        const QString first = dir.filePath(QStringLiteral("etc1")), second = dir.filePath(QStringLiteral("etc2"));
        write(first + QStringLiteral("/ravo/ravo.ini"), "[network]\nftp_port=2121\n");
        // Layers merge key by key: ftp_port is in both files and etc1 wins with 2121, while
        // ftp_user, found just here, still counts.
        write(second + QStringLiteral("/ravo/ravo.ini"), "[network]\nftp_port=2222\nftp_user=pcuser\n");
        const QString site = dir.filePath(QStringLiteral("site.ini"));
        write(site, "[network]\nftp_user=siteuser\n");
        const QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_DIRS", (first + QLatin1Char(':') + second).toLocal8Bit());
        // Names a file that does not exist, so the PC's layer shows through.
        qputenv("RAVO_SETTINGS", dir.filePath(QStringLiteral("none.ini")).toLocal8Bit());
        Settings &s = Settings::instance();
        s.reset();
        QCOMPARE(s.intValue(QStringLiteral("network/ftp_port")), 2121);
        QCOMPARE(s.value(QStringLiteral("network/ftp_user")), QStringLiteral("pcuser"));
        QCOMPARE(s.value(QStringLiteral("login/credential_user")), QStringLiteral("anyone"));
        qputenv("RAVO_SETTINGS", site.toLocal8Bit());
        s.reset();
        QCOMPARE(s.value(QStringLiteral("network/ftp_user")), QStringLiteral("siteuser"));
        // The user's file has no port, so etc1's value remains.
        QCOMPARE(s.intValue(QStringLiteral("network/ftp_port")), 2121);
        // If the variable was unset before, it is now set but empty, which the XDG rules treat
        // alike.
        qputenv("XDG_CONFIG_DIRS", savedDirs);
        qunsetenv("RAVO_SETTINGS");
        s.reset();
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
