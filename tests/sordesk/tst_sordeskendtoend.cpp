// The road of one order through the supplier platform, as the portal starts it: a store's program
// leaves an order and its notice; sordeskx is started with the portal's command line (the password in
// a one-time file), logs in through the credential database, passes its checks and registers its run;
// menu entry 1 opens the order window, where a wrong pick-up password changes nothing and the right
// one shows the lines and removes the notice; picking up prints the slip to the PDF printer and marks
// it printed and picked up; leaving checks the run out.

#include "tests/credentials/CredentialFixture.h"

#include "admin/StoreSim.h"
#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/library/ImLib.h"
#include "orders/OrderWindow.h"
#include "slips/SlipPrintWindow.h"
#include "orders/OrderProfiles.h"
#include "platform/Settings.h"
#include "sordesk/SordeskMainWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTimer>

using namespace ravo;
using namespace ravo::sordesk;
using orders::OrderWindow;
using slips::SlipPrintWindow;

namespace {

// One set of constants feeds both the seeded rows and the text typed or passed in later, so a
// change here changes the data and the expectations together. The pick-up password belongs to the
// store and vendor pair in fctycomp; the login password belongs to the user and never reaches that
// table.
const QString kSupplier = QStringLiteral("200010");
const QString kVendor = QStringLiteral("20001001");
const QString kStore = QStringLiteral("110101");
const QString kPickUpPassword = QStringLiteral("0101");
const QString kLoginPassword = QStringLiteral("Rt5kq9Lm");

// Both data slots use this, so each test runs once per engine. The column has to exist before the
// first row is added, and its name is the one QFETCH asks for.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// The last argument "-" sends the text to standard output instead of a file. The result of the
// wait is not looked at: if the tool is absent or gives nothing within 30 seconds, the returned
// text is empty or partial and the caller's searches in it fail.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs an action on a window that will open inside a nested event loop. It must be called before
// the click that opens the window, because that click returns only when the modal window has
// closed; the timer keeps firing in the nested loop and looks for a visible T every 20 ms.
template <typename T> void whenShown(const std::function<void(T *)> &action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The timer and the action are captured by value, since this function has long returned when
    // the timer fires. Whatever the action itself captures by reference must still be alive then.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<T *>(w); window && window->isVisible()) {
                // The timer stops before the action runs. The action may open further modal
                // windows whose event loops would fire it again, and T would still be visible, so
                // the action would start a second time. deleteLater is used because the timer is
                // still emitting its signal.
                timer->stop();
                timer->deleteLater();
                action(window);
                return;
            }
        }
    });
    timer->start();
}

// A failed seed ends the whole process with the database's message, so it cannot show up later as
// a puzzling mismatch in a check.
void run(const Db &db, const QString &sql, const Params &params = {})
{
    DbError e;
    if (!db.run(sql, params, &e))
        qFatal("seed: %s", qPrintable(e.detail()));
}

// What the operator and the stores' programs have put in place before the supplier starts.
void seedPlatform(const Db &central, const QString &userId)
{
    // The portal's row. Its curr_ver is what the version on the command line is held against, so
    // it has to match the v100.07.07 passed when the window is created.
    run(central,
        QStringLiteral("insert into ssproj (proj_id, curr_ver, begin_ver, end_ver, force_update, stop_run)"
                       " values ('lobbyx', 'v100.07.07', 'v100.01.01', 'v100.12.31', 'Y', '')"));
    // The platform's own row. curr_ver equals the program's version and lies inside the begin and
    // end versions, so the start neither refuses nor tells of a newer version; the test expects no
    // message at all.
    run(central,
        QStringLiteral("insert into ssproj (proj_id, curr_ver, begin_ver, end_ver, force_update, stop_run)"
                       " values ('sordeskx', 'v100.06.27', 'v100.01.01', 'v100.12.31', 'Y', '')"));
    run(central, QStringLiteral("insert into sstmct (stop_sec, main_max_in, vip_max_in, oe_max_in, ap_max_in,"
                                " msg_sec) values (3600, 10, 20, 10, 5, 30)"));
    // The user id is bound because it is made up for each platform. bran_comp leads from the user
    // to the company row below, which the session takes its company from.
    run(central,
        QStringLiteral("insert into ssuser (user_id, user_name, user_level, sa_yn, bran_comp,"
                       " mail_box_yn, max_login_cnt) values (:u, '王小明', 'B', 'N', :c, 'Y', 1)"),
        {{QStringLiteral("u"), userId}, {QStringLiteral("c"), kSupplier}});
    run(central,
        QStringLiteral("insert into imbran (bran_comp, bran_name, bran_bname, store_type, comp_type,"
                       " trade_type) values (:c, '大同食品股份有限公司', '大同食品', 'F', '02', '01')"),
        {{QStringLiteral("c"), kSupplier}});
    run(central,
        QStringLiteral("insert into imbran (bran_comp, bran_name, bran_bname, store_type, bran_addr,"
                       " bran_tel, bran_fax) values (:s, '好鄰居一店股份有限公司', '好鄰居一店', '3',"
                       " '台北市中山區南京東路一段1號', '02-2345678', '02-2345679')"),
        {{QStringLiteral("s"), kStore}});
    // This row ties the store, the vendor number and the supplier's company together, and pwd is
    // the password the order window accepts for this store.
    run(central,
        QStringLiteral("insert into fctycomp (bran_comp, fcty_no, comp_no, pwd) values (:s, :v, :c, :p)"),
        {{QStringLiteral("s"), kStore},
         {QStringLiteral("v"), kVendor},
         {QStringLiteral("c"), kSupplier},
         {QStringLiteral("p"), kPickUpPassword}});
    // The vendor's master row is filed under company 100000, not under the store that places the
    // order.
    run(central,
        QStringLiteral("insert into safcty (bran_comp, fcty_no, fcty_name, fcty_bname, comp_addr, comp_tel,"
                       " fax_no, pay_way, invi_type, trans_way, pay_code) values ('100000', :v,"
                       " '大同食品股份有限公司', '大同食品', '新北市板橋區文化路二段5號', '02-8765432',"
                       " '02-8765433', 'M', '2', 'P', 30)"),
        {{QStringLiteral("v"), kVendor}});
    // The counter is padded to two digits so that each item number has 13: 1 gives 4712345000001
    // and 6 gives 4712345000006. The names carry the counter too, so every item can be told apart
    // in the printed text.
    for (int i = 1; i <= 6; ++i)
        run(central,
            QStringLiteral(
                "insert into imitem (bran_comp, item_no, class, item_name, item_bname, item_nbname,"
                " item_spec, unit_1, pack_qty1, pric, stok_yn) values (:s, :n, 'B02', :name, :b, :nb,"
                " '500g', '包', 6, 45, 'Y')"),
            {{QStringLiteral("s"), kStore},
             {QStringLiteral("n"), QStringLiteral("47123450000%1").arg(i, 2, 10, QLatin1Char('0'))},
             {QStringLiteral("name"), QStringLiteral("有機糙米%1號").arg(i)},
             {QStringLiteral("b"), QStringLiteral("糙米%1").arg(i)},
             {QStringLiteral("nb"), QStringLiteral("有機糙米%1").arg(i)}});
    run(central, QStringLiteral("insert into ssprog (program_id, max_qry_cnt) values ('oe022', 500)"));
}

} // namespace

// The folders and the prompter are members because environment variables, a setting and a global
// pointer refer to them during all tests. They are shared by all engine rows, so each row has to
// clear what it counts.
class TestSordeskEndToEnd : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    QTemporaryDir m_handOff;
    QTemporaryDir m_pdfDir;
    ScriptedPrompter m_prompter;

private Q_SLOTS:
    void initTestCase()
    {
        test::useScratchRoot();
        // The ODBC driver manager reads its data sources from the file named here, so the test's
        // sources stay out of the real user's configuration. It is set before the first platform
        // is created.
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("RAVO_PC_NAME", QByteArrayLiteral("pc-supplier"));
        // The portal's one-time files are taken only from the private runtime folder.
        qputenv("XDG_RUNTIME_DIR", m_handOff.path().toLocal8Bit());
        Prompter::setCurrent(&m_prompter);
        // Nothing here should wait for a notice; if one comes it is given up at once.
        setTimedNoticeHandler([](const QString &) { return 1; });
        // Printed slips land in this folder, where the test can count them and read their text.
        Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    }
    // Qt runs this before every data row, not just once per test function. The checks compare the
    // complete list of messages, so a text left from the previous engine would break them.
    void init()
    {
        test::forgetLogins();
        m_prompter.texts.clear();
    }
    // The prompter is a member of this object, so the global pointer to it is cleared before the
    // object goes away.
    void cleanupTestCase()
    {
        Settings::instance().set(QStringLiteral("print/pdf_folder"), QString());
        setTimedNoticeHandler(nullptr);
        Prompter::setCurrent(nullptr);
    }

    void roadOfOneOrder_data() { engineRows(); }
    void roadOfOneOrder();
    void loginRefusals_data() { engineRows(); }
    void loginRefusals();
};

// The steps build on one another through slipNo, lineCount and logId. The order window and
// printing window are handled by actions armed beforehand, which run while the click on menu entry
// 1 is still waiting; the checks after that click see the finished state.
void TestSordeskEndToEnd::roadOfOneOrder()
{
    QFETCH(QString, engine);
    test::CredentialPlatform platform(engine, QStringLiteral("sordesk"));
    const QString userId = platform.uniqueUserId(QLatin1Char('u'));
    platform.addUser(
        {userId, kLoginPassword, QString(), QStringLiteral("Db5ecret9"), {}, QStringLiteral("Y")});
    // The folder is shared by the engine rows, and exactly one PDF is expected later.
    // removeRecursively deletes the folder itself as well, so it has to be made again.
    QDir(m_pdfDir.path()).removeRecursively();
    QDir().mkpath(m_pdfDir.path());

    // The store's program writes an order, its lines and its notice to the supplier (platformctl
    // store-sim does the same).
    QString slipNo;
    // Taken from the database after the order is written, so the test does not depend on how many
    // lines the simulation chooses.
    int lineCount = 0;
    platform.withBoth([&](const Db &central, const Db &) {
        seedPlatform(central, userId);
        admin::StoreSimOptions sim;
        sim.store = kStore;
        sim.vendor = kVendor;
        admin::StoreSimResult written;
        Transaction tx(central);
        DbError e;
        QVERIFY2(admin::simulateStore(central, sim, &written, &e), qPrintable(e.detail()));
        QVERIFY(tx.commit());
        QCOMPARE(written.slipNumbers.size(), 1);
        slipNo = written.slipNumbers.first();
        lineCount = central
                        .scalar(QStringLiteral("select count(*) from epuslip where slip_no = :n"),
                                {{QStringLiteral("n"), slipNo}})
                        .toInt();
    });
    // A failed check inside the lambda above leaves only the lambda. These two checks stop the
    // test itself in that case.
    QVERIFY(!slipNo.isEmpty());
    QVERIFY(lineCount > 0);

    // Everything below reads through the program's own connections.
    auto central = [] { return Db(Connections::DBS0); };
    // Both parameters go along with every query, although some, such as the count of notices, use
    // only :n.
    auto value = [&](const QString &sql) {
        return central().scalar(sql, {{QStringLiteral("n"), slipNo}, {QStringLiteral("s"), kStore}});
    };
    // A column name cannot be bound as a parameter, so it is put into the text; the callers pass
    // literals. A column that is still empty compares equal to an empty string.
    auto header = [&](const char *column) {
        return Db::text(value(QStringLiteral("select %1 from epuslpm where bran_comp = :s and slip_code = 'P'"
                                             " and slip_no = :n")
                                  .arg(QLatin1String(column))));
    };
    auto notices = [&] {
        return value(QStringLiteral("select count(*) from msg where msg_type = 'P' and msg_key = :n"))
            .toInt();
    };

    // The portal's command line: user id, a one-time password file, "x", its session letter, "x", its
    // version.
    const QString handOff = ModuleArguments::writeHandOffFile(kLoginPassword, m_handOff.path());
    // The leading "@" marks the argument as the name of a file holding the password. An argument
    // without it is the password itself, as the refusal tests pass it.
    QVERIFY(handOff.startsWith(QLatin1Char('@')));
    std::unique_ptr<SordeskMainWindow> window = SordeskMainWindow::fromCommandLine(
        {QStringLiteral("sordeskx"), userId, handOff, QStringLiteral("x"), QStringLiteral("T"),
         QStringLiteral("x"), QStringLiteral("v100.07.07")});
    // mid(1) drops the "@" to get the path. Reading the password must also have removed the file,
    // since it is good for one start.
    QVERIFY(!QFile::exists(handOff.mid(1)));
    window->show();
    QVERIFY2(window->started(), qPrintable(window->refusal()));
    QVERIFY2(m_prompter.texts.isEmpty(), qPrintable(m_prompter.texts.join(QLatin1Char('|'))));
    const int logId = SessionContext::current().log_id;
    QVERIFY(logId > 0);
    QCOMPARE(SessionContext::current().user_id, userId);
    QCOMPARE(SessionContext::current().bran_comp, kSupplier);
    QCOMPARE(Db::text(central().scalar(QStringLiteral("select prog_id from ssulog where id_no = :id"),
                                       {{QStringLiteral("id"), logId}})),
             QStringLiteral("sordesk"));
    // Starting the platform alone must leave the store's notice in place; it goes only when the
    // lines are shown.
    QCOMPARE(notices(), 1);

    QString orderCaption;
    QString printCaption;
    bool orderModal = false;
    bool reached = false;
    whenShown<OrderWindow>([&](OrderWindow *w) {
        // The modal window must close whatever a check below finds, or the test would wait forever.
        auto closeIt = qScopeGuard([w] { w->reject(); });
        // Caption and modality are copied out because the window is closed by the time they are
        // compared, and they are taken first so that a failing check below cannot leave them
        // unset.
        orderCaption = w->windowTitle();
        orderModal = w->isModal();

        QTest::keyClicks(w->storeField(), kStore);
        QTest::keyClick(w->storeField(), Qt::Key_Return);
        QCOMPARE(w->pickupRules().resultCount(), 1);
        QCOMPARE(w->headerField(QStringLiteral("slip_no"))->text(), slipNo);

        // A wrong pick-up password: refused, no lines, nothing changed.
        QTest::keyClicks(w->passwordField(), QStringLiteral("9999"));
        QTest::mouseClick(w->showLinesButton(), Qt::LeftButton);
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("取單密碼錯誤!")});
        QCOMPARE(w->linesModel()->rowCount(), 0);
        QCOMPARE(notices(), 1);
        QCOMPARE(header("print_ok"), QString());
        QCOMPARE(header("get_date"), QString());

        // The right one: the lines, and the store's notice is gone.
        w->passwordField()->clear();
        // Typed keys are added to what the field holds, so it was cleared first; otherwise the
        // wrong 9999 could stay in front of the right password.
        QTest::keyClicks(w->passwordField(), kPickUpPassword);
        QTest::mouseClick(w->showLinesButton(), Qt::LeftButton);
        // Still the one message of the wrong password: the right one is accepted silently.
        QCOMPARE(m_prompter.texts.size(), 1);
        QCOMPARE(w->linesModel()->rowCount(), lineCount);
        QCOMPARE(notices(), 0);

        // Pick up: the printing window comes for this slip; print to the (PDF) printer.
        whenShown<SlipPrintWindow>([&](SlipPrintWindow *print) {
            printCaption = print->windowTitle();
            QTest::mouseClick(print->printButton(), Qt::LeftButton);
        });
        // The click returns only after the printing window has closed, so the flag on the next
        // line is set when picking up is over.
        QTest::mouseClick(w->pickUpButton(), Qt::LeftButton);
        reached = true;
    });
    QTest::mouseClick(window->panelButton(QLatin1Char('1')), Qt::LeftButton);
    // A failed check in the action returns from the action only, and an order window that never
    // came would run no check at all. The flag turns both cases into a failure here.
    QVERIFY(reached);
    // The work window carried the main caption and was modal; so was its printing window.
    QCOMPARE(orderCaption, window->windowTitle());
    QVERIFY(orderModal);
    QCOMPARE(printCaption, orderCaption);

    // get_date holds a date of the Republic of China calendar, whose year is the Western one less
    // 1911 (2026 is 115). The expected value comes from the database server's clock, not the PC's.
    const QString serverToday = ImLib::toRocDate(central().serverNow());
    QCOMPARE(header("print_ok"), QStringLiteral("Y"));
    QCOMPARE(header("get_date"), serverToday);
    QCOMPARE(header("get_user"), userId);
    const QDateTime getTime =
        Db::dateTime(value(QStringLiteral("select get_time from epuslpm where slip_no = :n")));
    QVERIFY(getTime.isValid());
    // The stored time and the test's own clock may differ, so ten minutes either way are allowed.
    QVERIFY(qAbs(getTime.secsTo(QDateTime::currentDateTime())) < 600);
    // Printed means picked up: no confirmation was asked.
    QCOMPARE(m_prompter.texts.size(), 1);

    const QStringList pdfs = QDir(m_pdfDir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(pdfs.size(), 1);
    const QString text = pdfText(QDir(m_pdfDir.path()).filePath(pdfs.first()));
    QVERIFY2(text.contains(slipNo), qPrintable(text));
    for (const QSqlRecord &line :
         central().records(QStringLiteral("select item_no, item_nbname from epuslip where slip_no = :n"),
                           {{QStringLiteral("n"), slipNo}})) {
        QVERIFY2(text.contains(Db::text(line.value(0))), qPrintable(Db::text(line.value(0))));
        QVERIFY2(text.contains(Db::text(line.value(1))), qPrintable(Db::text(line.value(1))));
    }
    // The layout output may put blanks between the number and the characters around it, hence the
    // \s*. Together the two patterns say page 1 of 1.
    QVERIFY2(QRegularExpression(QStringLiteral("第\\s*1\\s*頁")).match(text).hasMatch(), qPrintable(text));
    QVERIFY2(QRegularExpression(QStringLiteral("計\\s*1\\s*頁")).match(text).hasMatch(), qPrintable(text));

    // Leaving checks the run out.
    QTest::mouseClick(window->exitButton(), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    // Read through the platform's handles, since the program's own connections belong to the run
    // that has just ended.
    platform.withBoth([&](const Db &c, const Db &) {
        QCOMPARE(Db::text(c.scalar(QStringLiteral("select check_out from ssulog where id_no = :id"),
                                   {{QStringLiteral("id"), logId}})),
                 QStringLiteral("Y"));
    });
    window.reset();
}

// Three starts in one process, each needing its logins and messages forgotten first. Comparing the
// whole message list shows that a start stops at its first refusal.
void TestSordeskEndToEnd::loginRefusals()
{
    QFETCH(QString, engine);
    test::CredentialPlatform platform(engine, QStringLiteral("sordeskno"));
    const QString userId = platform.uniqueUserId(QLatin1Char('u'));
    platform.addUser(
        {userId, kLoginPassword, QString(), QStringLiteral("Db5ecret9"), {}, QStringLiteral("Y")});
    platform.withBoth([&](const Db &central, const Db &) { seedPlatform(central, userId); });
    const QString failed = QStringLiteral("連接資料庫(DBS0)失敗!");

    // Started without arguments: no login values, no connection.
    {
        auto window = SordeskMainWindow::fromCommandLine({QStringLiteral("sordeskx")});
        window->show();
        QVERIFY(window->refused());
        QCOMPARE(m_prompter.texts, QStringList{failed});
    }

    // A wrong login password.
    if (platform.serverChecksPasswords(userId)) {
        // This part runs only where the server really checks passwords; an SQLite file, for one,
        // has none, so a wrong password could not be refused there.
        test::forgetLogins();
        m_prompter.texts.clear();
        auto window = SordeskMainWindow::fromCommandLine(
            {QStringLiteral("sordeskx"), userId, QStringLiteral("Wx3vn8Qp"), QStringLiteral("x"),
             QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("v100.07.07")});
        window->show();
        QVERIFY(window->refused());
        QCOMPARE(m_prompter.texts, QStringList{failed});
    }

    // The right password without the portal's version: the portal check refuses.
    test::forgetLogins();
    m_prompter.texts.clear();
    // Only three arguments, so the portal version is missing. The message differs from the
    // connection failure above, which shows that the login itself succeeded.
    auto window = SordeskMainWindow::fromCommandLine({QStringLiteral("sordeskx"), userId, kLoginPassword});
    window->show();
    QVERIFY(window->refused());
    QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("您的主畫面版本過舊! 請先更新主畫面,再進入本作業.")});
    // Counted once at the end, this covers all the starts above: none of the refusals may leave a
    // run behind.
    platform.withBoth([&](const Db &central, const Db &) {
        QCOMPARE(central.scalar(QStringLiteral("select count(*) from ssulog")).toInt(), 0);
    });
}

// The macro supplies a QApplication, which the windows need. The .moc include below is required
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestSordeskEndToEnd)
#include "tst_sordeskendtoend.moc"
