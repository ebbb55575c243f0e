#include "platform/Settings.h"

#include <QFile>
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
        QCOMPARE(s.value(QStringLiteral("login/credential_user")), QStringLiteral("anyone"));
        s.set(QStringLiteral("login/module_user"), QStringLiteral("x"));
        QCOMPARE(s.value(QStringLiteral("login/module_user")), QStringLiteral("x"));
        QCOMPARE(s.intValue(QStringLiteral("network/ftp_port")), 21);
        qunsetenv("RAVO_SETTINGS");
        s.reset();
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
