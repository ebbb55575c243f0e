// The portal as a supplier meets it on the embedded demo platform: platformctl writes the demo and the
// address file, the portal finds its servers through that file, the login dialog takes the demo
// supplier's user id, password and business number, and "配銷通路平台" starts the real sordeskx, which
// logs in with the one-time password file and registers its run. A wrong password keeps the dialog
// open; leaving the portal checks its run out.

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/DbLogin.h"
#include "foundation/credentials/LoginSetup.h"
#include "lobby/LobbyMainWindow.h"
#include "lobby/LoginDialog.h"
#include "lobby/launch/LaunchPanel.h"
#include "lobby/notices/AnnouncementWindow.h"
#include "mailbox/MailboxWindow.h"
#include "platform/ConfigFile.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <signal.h>

using namespace ravo;
using namespace ravo::lobby;

namespace {

struct DemoSupplier
{
    QString userId;
    QString password;
    QString company;
    QString account; // as the demo printed it
};

// Answers the login dialog when it appears: each entry is one press of "確認".
void answerLoginDialog(const QList<TypedLogin> &entries)
{
    auto *timer = new QTimer;
    auto remaining = std::make_shared<QList<TypedLogin>>(entries);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, remaining] {
        auto *dialog = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (remaining->isEmpty()) {
            timer->deleteLater();
            return;
        }
        const TypedLogin next = remaining->takeFirst();
        dialog->findChild<QLineEdit *>(QStringLiteral("userIdEdit"))->setText(next.userId);
        dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(next.password);
        dialog->findChild<QLineEdit *>(QStringLiteral("accountEdit"))->setText(next.account);
        if (remaining->isEmpty())
            timer->deleteLater();
        dialog->confirm();
    });
    timer->start();
}

// How often the mailbox came up over the portal (once after start-up) and was left with "登出".
int mailboxOpenings = 0;

// The demo has a system announcement for every user: the portal shows it modally a few seconds after
// the login, and the user confirms it. The mailbox opens once after it; the user leaves it with "登出".
void confirmAnnouncements(QObject *owner)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        auto *window = qobject_cast<AnnouncementWindow *>(QApplication::activeModalWidget());
        if (window && window->isVisible())
            window->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
        auto *box = qobject_cast<mailbox::MailboxWindow *>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            ++mailboxOpenings;
            box->button(QStringLiteral("logoutButton"))->click();
        }
    });
    timer->start();
}

// The runs of `executable` that work in `directory`: the ones this test's portal started (other tests
// may run the same program at the same time, elsewhere).
QList<qint64> processesOf(const QString &executable, const QString &directory)
{
    QList<qint64> pids;
    const QString target = QFileInfo(executable).canonicalFilePath();
    const QString cwd = QFileInfo(directory).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() == target &&
            QFileInfo(QStringLiteral("/proc/%1/cwd").arg(entry)).canonicalFilePath() == cwd)
            pids << pid;
    }
    return pids;
}

QString programFolder()
{
    return WinPath::map(QStringLiteral("c:\\ravo\\pub\\proj\\"));
}

} // namespace

class TestPortalWindow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    QString m_root;
    QString m_folder;
    DemoSupplier m_supplier;
    QString m_taxNo;
    ScriptedPrompter m_prompter;

    QVariant central(const QString &sql, const Params &params = {}) const
    {
        DbUrl url;
        url.kind = DbUrl::Kind::SQLite;
        url.path = QDir(m_folder).filePath(QStringLiteral("posdata.db"));
        QVariant v;
        {
            const Db db = test::openOrFail(url, QStringLiteral("check"));
            DbError e;
            v = db.scalar(sql, params, &e);
            if (e)
                qWarning("%s", qPrintable(e.detail()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return v;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("RAVO_PC_NAME", QByteArrayLiteral("pc-portal"));
        m_root = test::useScratchRoot();
        // The programs this test starts map their Windows paths onto the same root.
        qputenv("RAVO_ROOT", m_root.toLocal8Bit());
        m_folder = m_home.filePath(QStringLiteral("db"));
        QDir().mkpath(m_folder);
        const QString centralUrl = QStringLiteral("sqlite:") + m_folder + QStringLiteral("/posdata.db");
        const QString credentialUrl = QStringLiteral("sqlite:") + m_folder + QStringLiteral("/dbsys.db");
        for (const QStringList &args :
             {QStringList{QStringLiteral("init"), QStringLiteral("--central"), centralUrl,
                          QStringLiteral("--credentials"), credentialUrl},
              QStringList{QStringLiteral("demo"), QStringLiteral("--central"), centralUrl,
                          QStringLiteral("--credentials"), credentialUrl, QStringLiteral("--scale"),
                          QStringLiteral("1"), QStringLiteral("--seed"), QStringLiteral("1")}}) {
            QProcess ctl;
            ctl.start(QStringLiteral(RAVO_PLATFORMCTL), args);
            QVERIFY(ctl.waitForFinished(300000));
            const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
            QVERIFY2(ctl.exitCode() == 0, qPrintable(QString::fromUtf8(ctl.readAllStandardError())));
            const QRegularExpression supplier(
                QStringLiteral("^\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+supplier\\s+(\\S+)"),
                QRegularExpression::MultilineOption);
            if (const auto m = supplier.match(out); m.hasMatch())
                m_supplier = {m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
        }
        QVERIFY(!m_supplier.userId.isEmpty());
        m_taxNo = Db::text(central(QStringLiteral("select tax_no from imfcty_ask where comp_no = :c"),
                                   {{QStringLiteral("c"), m_supplier.company}}));
        QVERIFY(!m_taxNo.isEmpty());
        QCOMPARE(m_supplier.account, m_taxNo);
        // The address file the portal starts from names the demo's folder.
        QCOMPARE(readFirstLine(QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ctl")), m_folder);

        const QString programs = WinPath::map(QStringLiteral("c:\\ravo\\pub\\proj\\"));
        QVERIFY(
            QFile::link(QStringLiteral(RAVO_SORDESKX), QDir(programs).filePath(QStringLiteral("sordeskx"))));
        Prompter::setCurrent(&m_prompter);
        LoginSetup::installCredentialLogin();
        LobbyMainWindow::setUrlOpener([](const QUrl &) { return true; });
    }

    void cleanupTestCase()
    {
        for (qint64 pid : processesOf(QStringLiteral(RAVO_SORDESKX), programFolder()))
            ::kill(pid_t(pid), SIGKILL);
        Prompter::setCurrent(nullptr);
    }

    // Runs before the portal has ever found the platform: no data source has been written yet.
    void firstStartSaysWhatToDo();
    void wrongPasswordKeepsTheDialogThenTheSupplierStartsTheOrderDesk();
};

void TestPortalWindow::firstStartSaysWhatToDo()
{
    const QString addressFile = WinPath::map(QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ctl"));
    const QString aside = addressFile + QStringLiteral(".aside");
    QVERIFY(QFile::rename(addressFile, aside));
    const auto restore = qScopeGuard([&] { QFile::rename(aside, addressFile); });
    m_prompter.texts.clear();
    LobbyMainWindow window;
    QCOMPARE(window.startUp(), LobbyMainWindow::StartOutcome::Ended);
    QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("本電腦尚未設定交易平台的位址, 無法連線!\n\n"
                                                          "請系統管理員執行下列指令, 指定平台的資料庫伺服器:\n"
                                                          "    platformctl datasources --central URL --credentials URL\n\n"
                                                          "或執行下列指令, 在本電腦建立單機示範平台:\n"
                                                          "    ravo-demo\n\n"
                                                          "(說明: platformctl --help)")});
    m_prompter.texts.clear();
}

void TestPortalWindow::wrongPasswordKeepsTheDialogThenTheSupplierStartsTheOrderDesk()
{
    const Params user{{QStringLiteral("u"), m_supplier.userId}};
    const QString unread =
        QStringLiteral("select count(*) from msg where msg_type = 'T' and recv_user_id = :u"
                       " and (read_ok is null or read_ok <> 'Y')");
    QVERIFY(central(unread, user).toInt() > 0);
    LobbyMainWindow window;
    window.show();
    confirmAnnouncements(&window);
    answerLoginDialog({{m_supplier.userId, QStringLiteral("wrong1"), m_taxNo},
                       {m_supplier.userId, m_supplier.password, m_taxNo}});
    QCOMPARE(window.startUp(), LobbyMainWindow::StartOutcome::Running);
    QCOMPARE(m_prompter.texts.value(0), QStringLiteral("輸入之使用者名稱或密碼不正確,請重新輸入!!!"));
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("凱泓宇--商流協作共享網")));
    QCOMPARE(readFirstLine(QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ok")), m_folder);
    const QString openRuns =
        QStringLiteral("select count(*) from ssulog where user_id = :u and prog_id = '%1'"
                       " and (check_out is null or check_out <> 'Y')");
    QCOMPARE(central(openRuns.arg(QStringLiteral("lobby")), user).toInt(), 1);

    window.panel()->launch(QStringLiteral("配銷通路平台"));
    QCOMPARE(readFirstLine(QStringLiteral("c:\\chk.ctl")), QStringLiteral("0"));
    // The order desk comes up in its own process and registers its run once its checks passed.
    QElapsedTimer waited;
    waited.start();
    while (central(openRuns.arg(QStringLiteral("sordesk")), user).toInt() == 0 && waited.elapsed() < 120000)
        QTest::qWait(250);
    QCOMPARE(central(openRuns.arg(QStringLiteral("sordesk")), user).toInt(), 1);
    const QList<qint64> desks = processesOf(QStringLiteral(RAVO_SORDESKX), programFolder());
    QCOMPARE(desks.size(), 1);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(desks.first()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    QVERIFY(!cmdline.readAll().contains(m_supplier.password.toUtf8()));

    // The announcement came up over the portal and was confirmed; the mailbox opened once.
    QTRY_COMPARE_WITH_TIMEOUT(central(unread, user).toInt(), 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(mailboxOpenings, 1, 30000);

    window.close();
    QCOMPARE(central(openRuns.arg(QStringLiteral("lobby")), user).toInt(), 0);
}

QTEST_MAIN(TestPortalWindow)
#include "tst_portalwindow.moc"
