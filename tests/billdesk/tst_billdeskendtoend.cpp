// The road of one claim: platformctl writes the demo platform; billdeskx is started with the portal's
// command line (the password in a one-time file), logs in through the credential database and passes
// its checks; menu entry 1 opens the claim slip window, where the supplier types a claim slip over three
// released source slips of one store and saves it: the sources are taken ("K"). Voiding the slip gives
// them back ("P"). Leaving checks the run out.

#include "billdesk/BilldeskMainWindow.h"
#include "claims/ClaimLinesModel.h"
#include "claims/ClaimSlipWindow.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/DbLogin.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/library/ImLib.h"
#include "tests/common/TestDatabases.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::billdesk;
using claims::ClaimLinesModel;
using claims::ClaimSlipWindow;

namespace {

// Outcome of one tool run: `out` is parsed for the demo's logins, `err` explains a failed step,
// and a code of -1 stands for a crash.
struct Run
{
    int code = -1;
    QString out, err;
};

// Blocks until the tool ends. The child inherits this process's environment, so the ODBC file and
// home folder set in initTestCase hold for it too.
Run platformctl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(RAVO_PLATFORMCTL), args);
    // Ten minutes in milliseconds, because Qt's default of 30 seconds could cut off the filling of
    // a database.
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Polls every 20 ms for a visible top-level window of type T and hands it to the action once. It
// is armed before the menu click, which blocks while the claim window is open.
template <typename T> void whenShown(const std::function<void(T *)> &action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<T *>(w); window && window->isVisible()) {
                // Stopping first keeps the long action, which processes events itself, from being
                // started again by the next tick.
                timer->stop();
                timer->deleteLater();
                action(window);
                return;
            }
        }
    });
    timer->start();
}

// Types into a header field and leaves it, as the user tabs on.
void typeAndLeave(QLineEdit *field, const QString &text)
{
    // The field is emptied first because keyClicks inserts into the text already there.
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
    // The leave event is sent directly, so the field's handling has finished when this returns,
    // and it does not depend on the desktop really moving the focus.
    QCoreApplication::sendEvent(field, new QFocusEvent(QEvent::FocusOut, Qt::TabFocusReason));
}

} // namespace

class TestBilldeskEndToEnd : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    // Holds the one-time password file. It serves as the runtime folder and is kept apart from the
    // home folder.
    QTemporaryDir m_handOff;
    // Answers the program's questions and records their texts. It is a member because it stays
    // installed for the whole run.
    ScriptedPrompter m_prompter;

private Q_SLOTS:
    void initTestCase()
    {
        // The scratch root and the environment come first: both databases and the child processes
        // depend on them.
        test::useScratchRoot();
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("RAVO_PC_NAME", QByteArrayLiteral("pc-claims"));
        // The portal's one-time files are taken only from the private runtime folder.
        qputenv("XDG_RUNTIME_DIR", m_handOff.path().toLocal8Bit());
        Prompter::setCurrent(&m_prompter);
        // Answers a timed notice at once with 1, so no window waits for a user.
        setTimedNoticeHandler([](const QString &) { return 1; });
    }
    void cleanupTestCase()
    {
        // Both hooks are removed while the prompter still exists, so no pointer to a destroyed
        // member is left behind.
        setTimedNoticeHandler(nullptr);
        Prompter::setCurrent(nullptr);
    }

    void roadOfOneClaim_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void roadOfOneClaim();
};

// The steps build on each other: the platform is written, three usable slips are picked from it,
// the program is started as their supplier, and the claim is made and voided inside the modal
// window.
void TestBilldeskEndToEnd::roadOfOneClaim()
{
    QFETCH(QString, engine);
    DbUrl central = test::freshDatabase(engine, QStringLiteral("claimroad"));
    DbUrl credentials = test::freshDatabase(engine, QStringLiteral("claimroadw"));
    // If the central file was /tmp/a/x.db, the pair becomes /tmp/a/claimroad/posdata.db and
    // /tmp/a/claimroad/dbsys.db. The folder is created here because SQLite does not create missing
    // folders.
    if (engine == QLatin1String("sqlite")) {
        // The embedded platform keeps both files in one folder, under their usual names.
        const QString folder = QFileInfo(central.path).absolutePath() + QStringLiteral("/claimroad");
        QDir().mkpath(folder);
        central.path = folder + QStringLiteral("/posdata.db");
        credentials.path = folder + QStringLiteral("/dbsys.db");
    }
    // The demo of today, so that its released slips fall into today's claim period.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QStringList urls{QStringLiteral("--central"), test::urlText(central),
                           QStringLiteral("--credentials"), test::urlText(credentials)};
    // The order matters: init comes before demo, which fills the databases, and each step must
    // exit with 0 before the next one runs.
    Run r = platformctl(QStringList{QStringLiteral("init")} + urls);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The fixed seed keeps the demo data repeatable; only the date varies.
    r = platformctl(
        QStringList{QStringLiteral("demo")} + urls +
        QStringList{QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--today"), today});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QMap<QString, std::pair<QString, QString>> suppliers; // company -> user, password
    // Spaces are collapsed before splitting, so "ua  pa  200010  supplier" gives user ua and
    // password pa for company 200010. Lines with fewer than four words or another role are
    // skipped, and the first supplier of a company wins.
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() >= 4 && f.at(3) == QLatin1String("supplier") && !suppliers.contains(f.at(2)))
            suppliers.insert(f.at(2), {f.at(0), f.at(1)});
    }
    QVERIFY(!suppliers.isEmpty());
    r = platformctl(QStringList{QStringLiteral("datasources")} + urls);
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // Three open source slips of one store link whose claim window is open every day: purchase slips
    // with their invoice closed, returns, deductions or supplements, of today's claim period or before.
    QString store, vendor, company, claimPassword;
    // Parallel lists: codes[i] and sources[i] describe the same slip.
    QStringList sources, codes;
    {
        // The block ends the life of this connection object and its records before removeDatabase,
        // which Qt requires to be called with none in use.
        const Db db = test::openOrFail(central, QStringLiteral("road-pick"));
        // The period is derived from the database server's time, converted to the ROC calendar,
        // not from this machine's date.
        const QString period = claims::ClaimSlipRules::defaultClaimPeriod(ImLib::toRocDate(db.serverNow()));
        const auto rows = db.records(
            QStringLiteral(
                "select a.bran_comp, a.fcty_no, l.comp_no, a.slip_code, a.slip_no, l.pwd2 from apsale a join"
                " fctycomp l on l.bran_comp = a.bran_comp and l.fcty_no = a.fcty_no join ssbran b on"
                " b.bran_comp = a.bran_comp and b.before_days >= 31 where a.close_yn = 'P' and a.app_yymm <="
                " :p and (a.slip_code <> '1' or exists (select 1 from ivmast i where i.bran_comp = "
                "a.bran_comp"
                " and i.slip_no = a.slip_no and i.slip_code = '1' and i.inv_close_yn = 'Y'))"
                " order by a.bran_comp, a.fcty_no, a.slip_code, a.slip_no"),
            {{QStringLiteral("p"), period}});
        // Grouped by store and vendor together, since one claim covers a single link. Slips of
        // companies without a demo login are dropped, because the test must sign in as that
        // company.
        QMap<QString, QList<QSqlRecord>> byLink;
        for (const QSqlRecord &row : rows)
            if (suppliers.contains(Db::text(row.value(2))))
                byLink[Db::text(row.value(0)) + Db::text(row.value(1))] << row;
        // Takes the first three slips of the first link that has at least three. The sorted map
        // and the query's order make the choice repeatable.
        for (const QList<QSqlRecord> &list : std::as_const(byLink)) {
            if (list.size() < 3)
                continue;
            store = Db::text(list[0].value(0));
            vendor = Db::text(list[0].value(1));
            company = Db::text(list[0].value(2));
            claimPassword = Db::text(list[0].value(5));
            for (int i = 0; i < 3; ++i) {
                codes << Db::text(list[i].value(3));
                sources << Db::text(list[i].value(4));
            }
            break;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("road-pick"));
    QVERIFY2(sources.size() == 3, "the demo has a store link with three open source slips");

    // Reads through the program's own central connection, so it can be called only after the
    // window has started.
    auto state = [&](const QString &no) {
        return Db::text(
            Db(Connections::DBS0)
                .scalar(QStringLiteral("select close_yn from apsale where bran_comp = :s and slip_no = :n"),
                        {{QStringLiteral("s"), store}, {QStringLiteral("n"), no}}));
    };

    // The portal's command line: user id, a one-time password file, "x", its session letter, "x", its
    // version.
    const auto [userId, password] = suppliers.value(company);
    // The login object is shared by the whole process, while each engine row has its own
    // credential database, so the earlier login is dropped before the start.
    DbLogin::instance().forget();
    // The result begins with "@" and goes on the command line in place of the password.
    const QString handOff = ModuleArguments::writeHandOffFile(password, m_handOff.path());
    QVERIFY(handOff.startsWith(QLatin1Char('@')));
    std::unique_ptr<BilldeskMainWindow> window = BilldeskMainWindow::fromCommandLine(
        {QStringLiteral("billdeskx"), userId, handOff, QStringLiteral("x"), QStringLiteral("T"),
         QStringLiteral("x"), QStringLiteral("v100.07.07")});
    window->show();
    QVERIFY2(window->started(), qPrintable(window->refusal()));
    QCOMPARE(SessionContext::current().bran_comp, company);
    const int logId = SessionContext::current().log_id;
    QCOMPARE(Db::text(Db(Connections::DBS0)
                          .scalar(QStringLiteral("select prog_id from ssulog where id_no = :i"),
                                  {{QStringLiteral("i"), logId}})),
             QStringLiteral("billdesk"));

    QString slipNo;
    bool reached = false;
    // Armed here and run by the click on panel1 below. The references to locals stay valid because
    // that click does not return before the window closes.
    whenShown<ClaimSlipWindow>([&](ClaimSlipWindow *w) {
        // A failed check returns from this lambda early. The guard still closes the window, so the
        // click ends and `reached`, left false, fails the test.
        auto closeIt = qScopeGuard([w] { w->reject(); });
        QApplication::setActiveWindow(w);
        // Cleared so that the count below covers only messages from here on.
        m_prompter.texts.clear();
        w->keyAction(2)->trigger();
        QCOMPARE(w->mode(), QStringLiteral("A"));
        typeAndLeave(w->headerField(QStringLiteral("bran_comp")), store);
        w->passwordField()->setText(claimPassword);
        // setText does not count as typing for a line edit, so the rules are given the password by
        // hand. This comes before the vendor field is left.
        w->claimRules().setTypedPassword(claimPassword);
        typeAndLeave(w->headerField(QStringLiteral("fcty_no")), vendor);
        QCOMPARE(w->payDaysBox()->currentText().isEmpty(), false);
        QCOMPARE(m_prompter.texts.size(), 1); // only the notice of F2
        ClaimLinesModel *lines = w->linesModel();
        // Each row gets its code, number and amount in turn; the amounts are 100, 200 and 300. A
        // false from setData means the entry was refused, and for the number the recorded messages
        // then say why.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(w->addLineButton(), Qt::LeftButton);
            QCOMPARE(lines->rowCount(), i + 1);
            QVERIFY(lines->setData(lines->index(i, ClaimLinesModel::Code), codes[i]));
            QVERIFY2(lines->setData(lines->index(i, ClaimLinesModel::Number), sources[i]),
                     qPrintable(m_prompter.texts.join(QLatin1Char('|'))));
            // A slip with code 4 takes its amount in the out column, all other codes in the in
            // column.
            const int column =
                codes[i] == QLatin1String("4") ? ClaimLinesModel::OutAmount : ClaimLinesModel::InAmount;
            QVERIFY(lines->setData(lines->index(i, column), QStringLiteral("%1").arg(100 * (i + 1))));
        }
        QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        QVERIFY2(w->claimRules().status() == QStringLiteral("存檔成功"),
                 qPrintable(m_prompter.texts.join(QLatin1Char('|'))));
        QCOMPARE(w->mode(), QStringLiteral("Q"));
        // Kept in a local because the slip is looked up again after this window is gone.
        slipNo = w->headerField(QStringLiteral("slip_no"))->text();
        for (const QString &no : sources)
            QCOMPARE(state(no), QStringLiteral("K"));

        // Void: confirmed, and the sources are open for a claim again.
        m_prompter.texts.clear();
        // The scripted prompter answers the confirmation, so the success text is expected as the
        // last message, not the only one.
        w->keyAction(4)->trigger();
        QCOMPARE(m_prompter.texts.last(), QStringLiteral("作廢成功 !"));
        for (const QString &no : sources)
            QCOMPARE(state(no), QStringLiteral("P"));
        // Set at the very end, so it proves that every check above passed.
        reached = true;
    });
    QTest::mouseClick(window->panelButton(QStringLiteral("panel1")), Qt::LeftButton);
    QVERIFY(reached);
    // The number has 13 characters, beginning with "1" and the company: for company 200010 it
    // would start with 1200010.
    QCOMPARE(slipNo.size(), 13);
    QVERIFY(slipNo.startsWith(QStringLiteral("1") + company));
    // Voiding keeps the slip's row and marks it, so it can still be found by its number.
    QCOMPARE(Db::text(Db(Connections::DBS0)
                          .scalar(QStringLiteral("select cancel_yn from apmast_t where slip_no = :n"),
                                  {{QStringLiteral("n"), slipNo}})),
             QStringLiteral("Y"));

    QTest::mouseClick(window->exitButton(), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(Db::text(Db(Connections::DBS0)
                          .scalar(QStringLiteral("select check_out from ssulog where id_no = :i"),
                                  {{QStringLiteral("i"), logId}})),
             QStringLiteral("Y"));
    // The window goes before the connections it works with, and closing them all lets the next
    // engine row open its own databases.
    window.reset();
    Connections::instance().closeAll();
}

QTEST_MAIN(TestBilldeskEndToEnd)
#include "tst_billdeskendtoend.moc"
