/*
 * Generates dates, codes and numbers, passes them through both ImLib and a Python child process,
 * and fails where the two disagree. initTestCase picks an interpreter that can import stdnum, and
 * the test functions then hand their scripts to runPython. The two number tests send their inputs
 * on stdin and pair the answers with them by index, so each script must print exactly one line per
 * input, in order. A Python failure comes back as a one-line list, which the size checks catch.
 */
#include "tests/common/TestRequirements.h"
#include "foundation/Prompter.h"
#include "foundation/library/ImLib.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

using namespace ravo;

// The library's calendar and code checks against independent implementations: Python's datetime
// for the calendar, python-stdnum (Debian python3-stdnum) for GS1 and Taiwanese business numbers.
class TestImLibOutside : public QObject
{
    Q_OBJECT
private:
    // Set once by initTestCase, which Qt Test runs before the test functions; runPython starts
    // whatever path is here.
    QString m_python;

    // Runs `script` with `input` on stdin and returns its stdout lines.
    QStringList runPython(const QString &script, const QStringList &input)
    {
        QProcess p;
        p.start(m_python, {QStringLiteral("-c"), script});
        if (!p.waitForStarted(10000))
            return {QStringLiteral("python did not start")};
        p.write(input.join(QLatin1Char('\n')).toUtf8() + '\n');
        // The scripts read stdin until it ends, so without this they would wait for more input
        // until the timeout below.
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return {QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError())};
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static bool hasStdnum(const QString &python)
    {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import stdnum.ean, stdnum.tw.ubn")});
        // waitForFinished is also false when the program could not be started. The exit status is
        // checked first because an exit code means nothing after a crash.
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The Debian package installs into the system interpreter, which may not be first on PATH.
        QStringList candidates;
        if (!qEnvironmentVariableIsEmpty("RAVO_TEST_PYTHON"))
            candidates << qEnvironmentVariable("RAVO_TEST_PYTHON");
        candidates << QStandardPaths::findExecutable(QStringLiteral("python3"))
                   << QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        // The first candidate that passes wins, so the environment variable takes precedence over
        // PATH. findExecutable returns an empty string when it finds nothing.
        for (const QString &c : std::as_const(candidates)) {
            if (!c.isEmpty() && hasStdnum(c)) {
                m_python = c;
                break;
            }
        }
        RAVO_REQUIRE(!m_python.isEmpty(), "no python3 with python3-stdnum");
    }

    void rocDatesAgreeWithPythonsCalendar()
    {
        // Every day of the accepted years: Python counts the days and names the date; we must agree
        // on the text, accept it, and count the same days from the first one.
        const QStringList python = runPython(QStringLiteral(R"(
import datetime
d = datetime.date(1991, 1, 1)
i = 0
while d <= datetime.date(2081, 12, 31):
    print(i, '%03d%02d%02d' % (d.year - 1911, d.month, d.day))
    d += datetime.timedelta(days=1)
    i += 1
)"),
                                             {});
        // The 91 years hold 33,238 days, so a shorter list means the script failed; its first line
        // is then the error text to show.
        QVERIFY2(python.size() > 33000, qPrintable(python.value(0)));
        ScriptedPrompter prompter;
        Prompter::setCurrent(&prompter);
        ImLib &lib = ImLib::instance();
        const QDate first(1991, 1, 1);
        // Mismatches are counted instead of asserted because a failing QVERIFY returns at once,
        // which would leave the current prompter pointing at a destroyed local.
        int mismatches = 0;
        for (const QString &line : python) {
            const int i = line.section(QLatin1Char(' '), 0, 0).toInt();
            const QString roc = line.section(QLatin1Char(' '), 1, 1);
            const QString ours = ImLib::toRocDate(first.addDays(i));
            // Day 0 is 1991-01-01, year 1991 - 1911 = 80, so the text is 0800101; day 365 is
            // 0810101. The conversion is checked in both directions.
            if (ours != roc || !lib.checkRocDate(roc) ||
                lib.daysBetweenRoc(QStringLiteral("0800101"), roc) != i ||
                ImLib::fromRocDate(roc) != first.addDays(i)) {
                if (++mismatches < 5)
                    qWarning() << "day" << i << "python" << roc << "ours" << ours;
            }
        }
        Prompter::setCurrent(nullptr);
        QCOMPARE(mismatches, 0);
        QCOMPARE(python.size(), int(first.daysTo(QDate(2081, 12, 31))) + 1);
        // Accepting a valid date must not have put any message to the user.
        QVERIFY(prompter.texts.isEmpty());
    }

    void eanAgreesWithStdnum()
    {
        auto *rng = QRandomGenerator::global();
        QStringList codes;
        for (int i = 0; i < 3000; ++i) {
            // A third of the codes have 8 digits, the rest 13, so both lengths are covered.
            const int length = (i % 3 == 0) ? 8 : 13;
            QString code;
            for (int j = 0; j < length; ++j)
                code += QChar(u'0' + rng->bounded(10));
            // Half the codes get their right check digit, so both verdicts are well represented.
            if (i % 2 == 0)
                code = code.left(length - 1) + ImLib::checkEan(code, QStringLiteral("2")).checkDigit;
            codes << code;
        }
        const QStringList python = runPython(QStringLiteral(R"(
import sys
from stdnum import ean
for line in sys.stdin:
    c = line.strip()
    if c:
        print(c, ean.calc_check_digit(c[:-1]), 'Y' if ean.is_valid(c) else 'N')
)"),
                                             codes);
        QCOMPARE(python.size(), codes.size());
        int valid = 0;
        for (int i = 0; i < codes.size(); ++i) {
            const QStringList parts = python.at(i).split(QLatin1Char(' '));
            QCOMPARE(parts.at(0), codes.at(i));
            // Here "1" judges the whole code, while "2" elsewhere asks for the digit. The expected
            // digit is reported even when the code ends in a wrong one.
            const EanCheck checked = ImLib::checkEan(codes.at(i), QStringLiteral("1"));
            QCOMPARE(checked.checkDigit, parts.at(1));
            QCOMPARE(checked.errorFlag == QLatin1String("N"), parts.at(2) == QLatin1String("Y"));
            QCOMPARE(checked.errorCode, parts.at(2) == QLatin1String("Y") ? QString() : QStringLiteral("2"));
            // Computing without the check digit gives the same digit.
            QCOMPARE(ImLib::checkEan(codes.at(i).chopped(1), QStringLiteral("2")).checkDigit, parts.at(1));
            valid += parts.at(2) == QLatin1String("Y");
        }
        // About 1,650 are expected: the 1,500 completed codes plus roughly one in ten of the
        // random ones. A count far outside that means one verdict was barely tested.
        QVERIFY(valid > 1000 && valid < 2500);
    }

    void uniformNoAgreesWithStdnum()
    {
        // The global generator is seeded differently on each run, so the failure message below
        // names the number that disagreed.
        auto *rng = QRandomGenerator::global();
        QStringList numbers;
        for (int i = 0; i < 20000; ++i) {
            QString no;
            for (int j = 0; j < 8; ++j)
                no += QChar(u'0' + rng->bounded(10));
            // Every fourth number has a 7 in the 7th place, where the alternative sum applies.
            if (i % 4 == 0)
                no[6] = QLatin1Char('7');
            numbers << no;
        }
        const QStringList python = runPython(QStringLiteral(R"(
import sys
from stdnum.tw import ubn
for line in sys.stdin:
    n = line.strip()
    if n:
        print(n, 'Y' if ubn.is_valid(n) else 'N')
)"),
                                             numbers);
        QCOMPARE(python.size(), numbers.size());
        int valid = 0, validBySevenRule = 0;
        for (int i = 0; i < numbers.size(); ++i) {
            const QString &no = numbers.at(i);
            const bool theirs = python.at(i).endsWith(QLatin1String(" Y"));
            QCOMPARE(python.at(i).left(8), no);
            if (ImLib::uniformNoChecksum(no) != theirs)
                QFAIL(qPrintable(
                    QStringLiteral("disagree on %1 (stdnum: %2)").arg(no, theirs ? "valid" : "invalid")));
            QCOMPARE(ImLib::checkUniformNo(no).valid, theirs);
            valid += theirs;
            if (theirs && no.at(6) == QLatin1Char('7')) {
                // Valid with 7 in the 7th place and not by the plain sum: only the alternative allows it.
                QString plain = no;
                // The 7 has weight 4 and gives 28, whose digits add up to 10. Zeroing it here and
                // adding 10 at the end yields the plain sum. For 00000079 that is 9 + 10 = 19, not
                // a multiple of 10, so the number is counted.
                plain[6] = QLatin1Char('0');
                int sum = 0;
                const int w[8] = {1, 2, 1, 2, 1, 2, 4, 1};
                for (int k = 0; k < 8; ++k) {
                    const int p = plain.at(k).digitValue() * w[k];
                    // A product is at most 9 * 4 = 36, so adding its tens and units covers all its
                    // digits.
                    sum += p / 10 + p % 10;
                }
                if ((sum + 10) % 10 != 0)
                    ++validBySevenRule;
            }
        }
        // Agreement alone would prove little if nearly every number were invalid, so both kinds of
        // valid number must turn up often enough.
        QVERIFY(valid > 1000);
        QVERIFY2(validBySevenRule > 100, "the 7th-digit-7 rule was exercised");
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestImLibOutside)
#include "tst_imlib_outside.moc"
