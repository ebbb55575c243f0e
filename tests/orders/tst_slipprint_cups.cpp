// A direct slip print through a real CUPS queue (a scheduler of the test command's own, printing
// through cups-pdf): only a job the spooler took marks the slip printed.

#include "OrdersFixture.h"

#include "foundation/report/ReportOutput.h"
#include "slips/SlipPrintWindow.h"
#include "orders/OrderPickupRules.h"
#include "orders/OrderProfiles.h"
#include "platform/Settings.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cups/cups.h>
#include <pwd.h>
#include <unistd.h>

using namespace ravo;
using namespace ravo::orders;
using namespace ravo::slips;
using test::OrdersFixture;

// Each test brings the queue into a known state, prints one slip through the real window with
// printOneSlip(), then compares the window's outcome, the messages shown, the queue's job count
// and the slip's two print columns. The scheduler's address takes two routes: command-line tools
// get it through their environment, while libcups inside this process gets it from
// cupsSetServer().
class TestSlipPrintCups : public QObject
{
    Q_OBJECT
private:
    static inline const QString Queue = QStringLiteral("ravo-pdf");
    QString m_socket;

    // Returns false if the tool cannot be started, runs past 20 seconds or exits with a non-zero
    // code.
    bool admin(const QString &tool, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Changes only the child's copy of the environment, so the tools still reach the test
        // scheduler while a test has pointed this process elsewhere.
        env.insert(QStringLiteral("CUPS_SERVER"), m_socket);
        p.setProcessEnvironment(env);
        p.start(tool, args);
        return p.waitForFinished(20000) && p.exitCode() == 0;
    }
    // Every job the queue has seen, whatever became of it, as lpstat lists them.
    QStringList jobs()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), m_socket);
        p.setProcessEnvironment(env);
        // Without "-W all", lpstat lists only unfinished jobs, and one that printed quickly would
        // be missing from the count.
        p.start(QStringLiteral("lpstat"),
                {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), Queue});
        p.waitForFinished(20000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Holds values copied out before the window and the fixture are destroyed at the end of
    // printOneSlip().
    struct Printed
    {
        ReportOutcome outcome;
        QStringList messages;
        QString printOk;
        QString getDate;
    };
    Printed printOneSlip()
    {
        OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("cups"));
        Settings::instance().set(QStringLiteral("print/pdf_folder"), QString());
        f.setPrintLimit(500);
        OrdersFixture::Slip s;
        s.no = QStringLiteral("110101000001");
        f.slip(s);
        SlipPrintWindow window(orderPrintProfile());
        // The slip's row must already be stored, as the window is opened with the same key values.
        window.openFor(
            {s.store, s.no, s.vendor, s.date, QStringLiteral("P"), false, OrdersFixture::ServerToday},
            QString());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not shown");
        QTest::mouseClick(window.printButton(), Qt::LeftButton);
        // Read straight after the click with no wait, so this relies on the click handler having
        // finished both the print and the database update.
        const Printed out{window.lastOutcome(), f.prompter.texts,
                          f.header(QStringLiteral("print_ok"), s.store, s.code, s.no),
                          f.header(QStringLiteral("get_date"), s.store, s.code, s.no)};
        window.close();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_socket = QString::fromLocal8Bit(qgetenv("RAVO_TEST_CUPS_SERVER"));
        // A skip here, in initTestCase(), skips every test in the class.
        if (m_socket.isEmpty())
            QSKIP("no CUPS test scheduler (scripts/test.sh starts one)");
        QVERIFY2(QFileInfo::exists(m_socket), "the CUPS test scheduler is not running");
        cupsSetServer(m_socket.toLocal8Bit().constData());
    }

    // Runs after each test, failed ones included, so neither a rejecting queue nor a switched
    // server address carries over to the next.
    void cleanup()
    {
        admin(QStringLiteral("cupsaccept"), {Queue});
        cupsSetServer(m_socket.toLocal8Bit().constData());
    }

    void aWorkingQueueTakesOneJobAndTheSlipIsMarked()
    {
        QVERIFY(admin(QStringLiteral("cupsaccept"), {Queue}));
        // The queue may hold jobs from earlier runs, so the tests compare the count before and
        // after rather than expect a fixed number.
        const int before = int(jobs().size());
        const Printed p = printOneSlip();
        QCOMPARE(p.outcome, ReportOutcome::PrintedDirectly);
        QCOMPARE(p.messages, QStringList());
        QCOMPARE(int(jobs().size()), before + 1);
        QCOMPARE(p.printOk, QStringLiteral("Y"));
        QCOMPARE(p.getDate, QStringLiteral("1151214"));
        // cups-pdf writes into the job owner's own folder; the test takes its file away again.
        const QString job = jobs().constLast().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('-'), -1);
        if (const passwd *pw = getpwuid(getuid())) {
            QDir out(QDir(QString::fromLocal8Bit(pw->pw_dir)).filePath(QStringLiteral("PDF")));
            // The job id comes from lpstat's first column: "ravo-pdf-12" gives "12", hence the
            // pattern "*job_12.pdf". The file appears some time after the job is accepted, so the
            // check polls.
            QTRY_VERIFY_WITH_TIMEOUT(
                !out.entryList({QStringLiteral("*job_") + job + QStringLiteral(".pdf")}).isEmpty(), 20000);
            for (const QString &file :
                 out.entryList({QStringLiteral("*job_") + job + QStringLiteral(".pdf")}))
                out.remove(file);
        }
    }

    void aQueueRefusingJobsFailsAndMarksNothing()
    {
        // The queue still exists but turns new jobs away, which sets this case apart from having
        // no printer.
        QVERIFY(admin(QStringLiteral("cupsreject"), {Queue}));
        const int before = int(jobs().size());
        const Printed p = printOneSlip();
        QCOMPARE(p.outcome, ReportOutcome::Failed);
        QCOMPARE(p.messages.size(), 1);
        // Only the prefix is compared, leaving the reason after it open.
        QVERIFY2(p.messages.first().startsWith(QStringLiteral("列印失敗! ")), qPrintable(p.messages.first()));
        QCOMPARE(int(jobs().size()), before);
        // QString compares null and empty as equal, so either passes as unmarked.
        QCOMPARE(p.printOk, QString());
        QCOMPARE(p.getDate, QString());
    }

    void noPrinterAtAllFailsAndMarksNothing()
    {
        // A scheduler nobody answers on: no printer is known.
        cupsSetServer(QDir::temp().filePath(QStringLiteral("ravo-no-cups.sock")).toLocal8Bit().constData());
        const Printed p = printOneSlip();
        QCOMPARE(p.outcome, ReportOutcome::Failed);
        // This exact text, unlike the failure prefix above, shows that the print stopped for want
        // of a printer.
        QCOMPARE(p.messages, QStringList{QStringLiteral("沒有可用的印表機, 無法列印!")});
        QCOMPARE(p.printOk, QString());
        QCOMPARE(p.getDate, QString());
    }
};

QTEST_MAIN(TestSlipPrintCups)
#include "tst_slipprint_cups.moc"
