// The rules of the company windows on both engines: the company data's lock and date stamp, the
// pick-up password change, and the registration change request's flags, links and exit checks.

#include "CompanyFixture.h"

#include "company/CompanyDataRules.h"
#include "company/CompanyLookup.h"
#include "company/PickupPasswordRules.h"
#include "company/RegistrationChangeRules.h"
#include "foundation/workwindow/WorkWindowRules.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace ravo;
using namespace ravo::company;
using test::CompanyFixture;

namespace {

void engineRows()
{
    // The column has to come first, because addEngineRows() adds rows only.
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// python3 with python3-stdnum, or empty. The Debian package installs into the system interpreter,
// which may not be the first python3 on PATH.
QString stdnumPython()
{
    // The order is the interpreter named in RAVO_TEST_PYTHON, then the first python3 on PATH, then
    // the one in /usr/bin. findExecutable() gives an empty string when it finds nothing, which the
    // loop passes over. An interpreter is taken only if it can really import the module.
    QStringList candidates;
    if (!qEnvironmentVariableIsEmpty("RAVO_TEST_PYTHON"))
        candidates << qEnvironmentVariable("RAVO_TEST_PYTHON");
    candidates << QStandardPaths::findExecutable(QStringLiteral("python3"))
               << QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    for (const QString &python : std::as_const(candidates)) {
        if (python.isEmpty())
            continue;
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import stdnum.tw.ubn")});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return QString();
}

bool stdnumSaysValid(const QString &python, const QString &number)
{
    QProcess p;
    // The number is passed as an argument and not pasted into the script, so its content cannot
    // change the Python code. Only a printed Y counts as valid; no output at all reads as invalid.
    p.start(python,
            {QStringLiteral("-c"),
             QStringLiteral("import sys\nfrom stdnum.tw import ubn\nprint('Y' if ubn.is_valid(sys.argv[1]) "
                            "else 'N')"),
             number});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() == QLatin1String("Y");
}

} // namespace

// Qt Test runs each slot once per row of its _data() slot. The slots that use a database build
// their own CompanyFixture, so a row starts from freshly added data and no test depends on the
// changes of another.
class TestCompanyRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // --- Company data ------------------------------------------------------------------------------

    void secondEditorGetsTheLockNoticeAfter30Seconds_data() { engineRows(); }
    void secondEditorGetsTheLockNoticeAfter30Seconds()
    {
        QFETCH(QString, engine);
        CompanyFixture f(engine, QStringLiteral("co-lock"));
        // Another PC's run took the company row a moment ago.
        f.exec(f.owner(),
               QStringLiteral(
                   "insert into sslock (table_id, key_value, lock_user_id, prog_id, lock_pc, remark, id_no,"
                   " lock_time) values ('imfcty', :k, 'u0200010', 'oe101', 'pc-other', '公司資料檔維護',"
                   " 99, :t)"),
               {{QStringLiteral("k"), CompanyFixture::Supplier}, {QStringLiteral("t"), f.clock.serverNow()}});
        // Times are taken from the fixture's clock, so the test can measure the wait before the
        // notice without depending on the PC's own time.
        QList<qint64> shownAfter;
        const QDateTime start = f.clock.serverNow();
        // Takes the notice in place of a real window, and records its text together with the
        // seconds since the edit was tried.
        setTimedNoticeHandler([&](const QString &text) {
            f.notices << text;
            shownAfter << start.secsTo(f.clock.serverNow());
            return 1;
        });
        WorkWindowRules rules(CompanyDataRules::options());
        QVERIFY(!rules.beginEdit(CompanyFixture::Supplier));
        QCOMPARE(f.notices.size(), 1);
        // The notice comes in the first second after the 30 seconds of waiting are over, and it
        // comes once.
        QCOMPARE(shownAfter, QList<qint64>{31});
        QVERIFY(f.notices.first().contains(QStringLiteral("TABLE :  imfcty")));
        QVERIFY(f.notices.first().contains(QStringLiteral("公司資料檔維護")));
        // A refused edit leaves the window in the mode it had, and the other user's lock row is
        // still the only one: it was neither removed nor joined by a second.
        QCOMPARE(rules.mode(), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from sslock where table_id = 'imfcty'")).toInt(), 1);
    }

    void saveStampsTheServerDate_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("compType");
        QTest::addColumn<QString>("name"); // offered for a column the window never opens
        // Three cases per engine. The first saves the values already stored, and the date must be
        // stamped all the same; the second changes comp_type from 01 to 02; the third offers a new
        // company name, which the save must ignore.
        for (const QString &engine : test::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": nothing changed"))) << engine << "01"
                                                                                    << "";
            QTest::newRow(qPrintable(engine + QStringLiteral(": a code changed"))) << engine << "02"
                                                                                   << "";
            QTest::newRow(qPrintable(engine + QStringLiteral(": a shown-only column offered")))
                << engine << "01"
                << "新名稱";
        }
    }
    void saveStampsTheServerDate()
    {
        QFETCH(QString, engine);
        QFETCH(QString, compType);
        QFETCH(QString, name);
        CompanyFixture f(engine, QStringLiteral("co-save"));
        // Apart from `compType` these are the values of the fixture's row, so at most one code
        // differs from what is stored.
        QVariantMap edits{{QStringLiteral("comp_type"), compType},
                          {QStringLiteral("trade_type"), QStringLiteral("A")},
                          {QStringLiteral("area_code"), QStringLiteral("10")},
                          {QStringLiteral("circle_code"), QStringLiteral("1001")}};
        if (!name.isEmpty())
            edits.insert(QStringLiteral("fcty_name"), name);
        DbError error;
        QVERIFY(CompanyDataRules(f.central()).save(CompanyFixture::Supplier, edits, &error));
        // The number is written out here and has to stay the same as the fixture's Supplier.
        const QString where = QStringLiteral(" from imfcty where comp_no = '200010'");
        // The server's date, not the PC's (a day behind in the fixture).
        QCOMPARE(f.text(QStringLiteral("select mod_date") + where), QStringLiteral("1151214"));
        // The year counts from 1911, so 2026-12-14 is stored as 115, 12 and 14. The fixture's row
        // starts with 1140101, so an unstamped row would be noticed.
        QCOMPARE(f.text(QStringLiteral("select comp_type") + where), compType);
        QCOMPARE(f.text(QStringLiteral("select fcty_name") + where), QStringLiteral("大同食品股份有限公司"));
    }

    void queryNeedsACondition_data() { engineRows(); }
    void queryNeedsACondition()
    {
        QFETCH(QString, engine);
        CompanyFixture f(engine, QStringLiteral("co-find"));
        CompanyLookup lookup(f.central());
        // Two empty fields are refused before any search result is given. A star for the number is
        // accepted together with a name pattern, which then decides what is found. An unknown
        // number is no refusal, just an empty list.
        QCOMPARE(lookup.find(QString(), QString()).refusal, QStringLiteral("請輸入明確的查詢資料範圍"));
        QCOMPARE(lookup.find(CompanyFixture::Supplier, QString()).companies,
                 QStringList{CompanyFixture::Supplier});
        QCOMPARE(lookup.find(QStringLiteral("*"), QStringLiteral("大同%")).companies,
                 QStringList{CompanyFixture::Supplier});
        QVERIFY(lookup.find(QStringLiteral("299999"), QString()).companies.isEmpty());
        // The blank at the end belongs to the expected text.
        QCOMPARE(CompanyLookup::countText(1), QStringLiteral("計選出: 1 筆 "));
    }

    // --- Pick-up passwords -------------------------------------------------------------------------

    void changePassword_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("stored");
        // The focus is compared as a plain int, because the data column holds ints and not the
        // enum.
        const int none = int(PickupPasswordRules::Focus::None);
        const int oldField = int(PickupPasswordRules::Focus::OldPassword);
        const int newField = int(PickupPasswordRules::Focus::NewPassword);
        // `a` and `v` name the company's own link. `other` and `ov` name the link the fixture
        // gives to the other supplier, whose stored password is abcde.
        const QString a = QStringLiteral("110101"), other = QStringLiteral("110201");
        const QString v = QStringLiteral("20001001"), ov = QStringLiteral("20002001");
        // A refused change must leave the old password in place, so `stored` repeats 01015 in
        // those rows. The rows cover the limit of five characters on both the old and the new
        // password, an old password wrong in its last digit only, and a differing confirmation.
        // Blanks inside a password are kept. In the last row the old password is right, yet the
        // link is reported as not found because it belongs to another company.
        for (const QString &e : test::engines()) {
            // newRow() returns a reference to an object that cannot be copied. The lambda
            // therefore hands back its address, and each row starts with a star to get at the
            // object again.
            auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QString::fromUtf8(name)));
            };
            *row("five characters accepted") << e << "200010" << a << v << "01015"
                                             << "Ab3De"
                                             << "Ab3De"
                                             << "修改成功." << none << "Ab3De";
            *row("four-character new password refused") << e << "200010" << a << v << "01015"
                                                        << "abcd"
                                                        << "abcd"
                                                        << "請至少輸入 5 碼!" << newField << "01015";
            *row("four-character old password refused") << e << "200010" << a << v << "0101"
                                                        << "abcde"
                                                        << "abcde"
                                                        << "請至少輸入 5 碼!" << oldField << "01015";
            *row("wrong old password") << e << "200010" << a << v << "01016"
                                       << "abcde"
                                       << "abcde"
                                       << "舊密碼錯誤!" << oldField << "01015";
            *row("confirmation differs") << e << "200010" << a << v << "01015"
                                         << "abcde"
                                         << "abcdf"
                                         << "新密碼錯誤!請再輸入一次." << newField << "01015";
            *row("eight characters stored as typed") << e << "200010" << a << v << "01015"
                                                     << "Zz 9 0aB"
                                                     << "Zz 9 0aB"
                                                     << "修改成功." << none << "Zz 9 0aB";
            // The other supplier's link and password stay out of reach even with its password.
            *row("another supplier's link") << e << "200010" << other << ov << "abcde"
                                            << "vwxyz"
                                            << "vwxyz"
                                            << "找不到資料修改!" << none << "abcde";
        }
    }
    void changePassword()
    {
        QFETCH(QString, engine);
        QFETCH(QString, company);
        QFETCH(QString, store);
        QFETCH(QString, vendor);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(int, focus);
        QFETCH(QString, stored);
        CompanyFixture f(engine, QStringLiteral("co-pwd"));
        // The old password must have at least five characters to be accepted, so the first store
        // gets one of that length. The second store keeps its 0102, which the last check relies
        // on.
        f.exec(f.owner(), QStringLiteral("update fctycomp set pwd = '01015' where bran_comp = '110101'"));
        PickupPasswordRules rules(f.central());
        const PickupPasswordRules::Outcome outcome =
            rules.change(company, store, vendor, oldPassword, newPassword, confirmation);
        QCOMPARE(outcome.message, message);
        QCOMPARE(int(outcome.focus), focus);
        // `changed` must be true for the success message and false for each of the refusals.
        QCOMPARE(outcome.changed, message == QStringLiteral("修改成功."));
        QCOMPARE(f.value(QStringLiteral("select pwd from fctycomp where bran_comp = :s and fcty_no = :v"),
                         {{QStringLiteral("s"), store}, {QStringLiteral("v"), vendor}})
                     .toString(),
                 stored);
        // The store's second link is never touched.
        QCOMPARE(f.linkValue(QStringLiteral("pwd"), QStringLiteral("110102")), QStringLiteral("0102"));
    }

    void findLinks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("storeType");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("stores");
        // With store type 0 a name alone is enough to search. With type 3 a name alone is refused,
        // and so are a store number of three characters and a lone percent sign; four characters
        // such as 1101% or a vendor pattern will do. The pattern 2000% and the star would also fit
        // the other supplier's link (store 110201, vendor 20002001), but only the company's own
        // two stores may come back.
        for (const QString &e : test::engines()) {
            auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QString::fromUtf8(name)));
            };
            *row("no condition") << e << "0"
                                 << ""
                                 << ""
                                 << ""
                                 << "請輸入明確的查詢資料範圍" << QStringList{};
            *row("supplier by name alone") << e << "0"
                                           << ""
                                           << ""
                                           << "大同%"
                                           << "" << QStringList{"110101", "110102"};
            *row("store company by name alone") << e << "3"
                                                << ""
                                                << ""
                                                << "大同%"
                                                << "[ 店碼 ] 請至少輸入 4 碼 , 以便查詢 " << QStringList{};
            *row("store company, three characters")
                << e << "3"
                << "110"
                << ""
                << ""
                << "[ 店碼 ] 請至少輸入 4 碼 , 以便查詢 " << QStringList{};
            *row("store company, % alone") << e << "3"
                                           << "%"
                                           << ""
                                           << ""
                                           << "[ 店碼 ] 請至少輸入 4 碼 , 以便查詢 " << QStringList{};
            *row("store company, four characters") << e << "3"
                                                   << "1101%"
                                                   << ""
                                                   << ""
                                                   << "" << QStringList{"110101", "110102"};
            *row("store company, vendor number") << e << "3"
                                                 << ""
                                                 << "2000%"
                                                 << ""
                                                 << "" << QStringList{"110101", "110102"};
            *row("only the session company's links") << e << "0"
                                                     << "*"
                                                     << ""
                                                     << ""
                                                     << "" << QStringList{"110101", "110102"};
        }
    }
    void findLinks()
    {
        QFETCH(QString, engine);
        QFETCH(QString, storeType);
        QFETCH(QString, store);
        QFETCH(QString, vendor);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QFETCH(QStringList, stores);
        CompanyFixture f(engine, QStringLiteral("co-links"));
        PickupPasswordRules rules(f.central());
        DbError error;
        const auto found = rules.find(CompanyFixture::Supplier, storeType, store, vendor, name, &error);
        // A refused search is no database error: the reason is in `refusal` and `error` stays
        // clear.
        QVERIFY2(!error, qPrintable(error.detail()));
        QCOMPARE(found.refusal, refusal);
        QStringList got;
        for (const PickupLink &l : found.links) {
            got << l.bran_comp;
            QCOMPARE(l.fcty_bname, QStringLiteral("大同食品"));
        }
        // Lists are compared element by element, so this also checks that the links come in store
        // order.
        QCOMPARE(got, stores);
    }

    // --- Registration change request ----------------------------------------------------------------

    void saveSetsTheChangeFlags_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QVariantMap>("requested");
        QTest::addColumn<QString>("type1");
        QTest::addColumn<QString>("type2");
        QTest::addColumn<bool>("printPrompt");
        // The columns `type1` and `type2` hold the expected flags. A change of name or business
        // number sets the first flag, a change of order address or invoice phone the second, and
        // both may be set at once. Only the first flag brings the question about printing.
        const QString addr = QStringLiteral("ord_addr");
        // A requested value counts only if it differs from the current one: 大同食品 and area 10
        // repeat the fixture's row and set nothing. The class changes from 02 to 09 and still sets
        // neither flag. Rows with `existing` false make the save create the request, the others
        // make it update one that was already reviewed.
        for (const QString &e : test::engines()) {
            auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QString::fromUtf8(name)));
            };
            *row("order address only, reviewed request")
                << e << true << QVariantMap{{addr, QStringLiteral("台北市大安區信義路四段1號")}} << ""
                << "Y" << false;
            *row("company name") << e << true
                                 << QVariantMap{{QStringLiteral("fcty_name"),
                                                 QStringLiteral("大同實業股份有限公司")}}
                                 << "Y"
                                 << "" << true;
            *row("name and invoice phone, new request")
                << e << false
                << QVariantMap{{QStringLiteral("fcty_name"), QStringLiteral("大同實業")},
                               {QStringLiteral("invi_tel"), QStringLiteral("02-1111111")}}
                << "Y"
                << "Y" << true;
            *row("values equal to the current ones")
                << e << true
                << QVariantMap{{QStringLiteral("fcty_bname"), QStringLiteral("大同食品")},
                               {QStringLiteral("area_code"), QStringLiteral("10")}}
                << ""
                << "" << false;
            *row("empty values never count") << e << true << QVariantMap{} << ""
                                             << "" << false;
            *row("class takes part in neither flag")
                << e << true << QVariantMap{{QStringLiteral("class"), QStringLiteral("09")}} << ""
                << "" << false;
            *row("business number") << e << false
                                    << QVariantMap{{QStringLiteral("unit_no"), QStringLiteral("22099131")}}
                                    << "Y"
                                    << "" << true;
        }
    }
    void saveSetsTheChangeFlags()
    {
        QFETCH(QString, engine);
        QFETCH(bool, existing);
        QFETCH(QVariantMap, requested);
        QFETCH(QString, type1);
        QFETCH(QString, type2);
        QFETCH(bool, printPrompt);
        CompanyFixture f(engine, QStringLiteral("co-ask"));
        // Both review answers are set to Y, so that the later checks can see them being cleared.
        if (existing)
            f.request(QStringLiteral("Y"), QStringLiteral("Y"));
        DbError error;
        CompanyLookup lookup(f.central());
        // The optional is read without a check because the fixture has always added this company's
        // row. `current` is the side against which save() compares the requested values.
        const QVariantMap current = *lookup.company(CompanyFixture::Supplier);
        RegistrationChangeRules rules(f.central());
        // Both sides are negated: a request must be found exactly when the row asked for an
        // existing one.
        QVERIFY(!rules.request(CompanyFixture::Supplier).has_value() == !existing);
        QVERIFY2(rules.save(CompanyFixture::Supplier, current, requested, &error),
                 qPrintable(error.detail()));
        QCOMPARE(f.ask(QStringLiteral("type1_upd")), type1);
        QCOMPARE(f.ask(QStringLiteral("type2_upd")), type2);
        // The central review's answers belong to the request as it was; a saved edit clears them.
        QCOMPARE(f.ask(QStringLiteral("verify_ok")), QString());
        QCOMPARE(f.ask(QStringLiteral("start_using")), QString());
        // The engines may give the time back in different forms. Cutting it to 16 characters and
        // turning the T into a blank makes 2026-12-14T09:30:00 and 2026-12-14 09:30:00 the same
        // text.
        QCOMPARE(f.value(QStringLiteral("select modify_time from imfcty_ask"))
                     .toString()
                     .left(16)
                     .replace(QLatin1Char('T'), QLatin1Char(' ')),
                 QStringLiteral("2026-12-14 09:30"));
        // save() is not given a tax_no, so the value from the fixture must survive: the row is
        // updated and not written anew.
        if (existing)
            QCOMPARE(f.ask(QStringLiteral("tax_no")), QStringLiteral("04595257"));
        // One row is left whether the save created the request or changed an existing one.
        QCOMPARE(f.value(QStringLiteral("select count(*) from imfcty_ask")).toInt(), 1);
        // The company's own record is never changed by the request.
        QCOMPARE(f.text(QStringLiteral("select fcty_name from imfcty")),
                 QStringLiteral("大同食品股份有限公司"));

        QCOMPARE(rules.reviewChangePending(), printPrompt);
        // An answer is put ready even when no question is expected. askPrintAtExit() returns false
        // both for a No and when nothing is asked, so only the list of texts below tells the two
        // cases apart.
        f.prompter.answerNext(Prompter::No);
        QVERIFY(!rules.askPrintAtExit());
        QCOMPARE(f.prompter.texts,
                 printPrompt ? QStringList{QStringLiteral("請備妥印表機, 列印申請單?")} : QStringList{});
    }

    void printedApplicationEndsThePrintPrompt_data() { engineRows(); }
    void printedApplicationEndsThePrintPrompt()
    {
        QFETCH(QString, engine);
        CompanyFixture f(engine, QStringLiteral("co-print"));
        RegistrationChangeRules rules(f.central());
        const QVariantMap current = *CompanyLookup(f.central()).company(CompanyFixture::Supplier);
        // A changed company name alone would lead to the question at exit; applicationPrinted()
        // then has to take that back. The error pointer may be null.
        QVERIFY(rules.save(CompanyFixture::Supplier, current,
                           {{QStringLiteral("fcty_name"), QStringLiteral("大同實業")}}, nullptr));
        rules.applicationPrinted();
        QVERIFY(!rules.askPrintAtExit());
        // A later save of non-reviewed changes only leaves nothing to print either.
        QVERIFY(rules.save(CompanyFixture::Supplier, current,
                           {{QStringLiteral("ord_tel"), QStringLiteral("02-1")}}, nullptr));
        // No answer has been put ready so far, and the empty list below covers both exits: neither
        // the printed request nor the changed order phone may lead to a question.
        QVERIFY(!rules.askPrintAtExit());
        QVERIFY(f.prompter.texts.isEmpty());
        // The fax number is a reviewed value again, so this save brings the question back although
        // an earlier application was printed. A Yes must be returned to the caller and also be
        // remembered for printAtExit().
        QVERIFY(rules.save(CompanyFixture::Supplier, current,
                           {{QStringLiteral("fax_no"), QStringLiteral("02-2")}}, nullptr));
        f.prompter.answerNext(Prompter::Yes);
        QVERIFY(rules.askPrintAtExit());
        QVERIFY(rules.printAtExit());
    }

    void businessNumberWarning_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("question");
        // The digits are multiplied by 1, 2, 1, 2, 1, 2, 4, 1 and the digits of the products added
        // up. 22099131 gives 30 and passes. In 10000078 the seventh digit is a 7, so the sum may
        // be 19 or 20, and 20 passes. 10000077 gives 18 or 19, and neither does.
        QTest::newRow("valid by the plain sum") << "22099131" << true << "";
        QTest::newRow("valid only through the 7th-digit-7 rule") << "10000078" << true << "";
        QTest::newRow("7th digit 7, neither sum")
            << "10000077" << false << "警告：統一編號的檢查碼錯誤!! 是否存檔?";
        QTest::newRow("wrong check digit") << "12345678" << false << "警告：統一編號的檢查碼錯誤!! 是否存檔?";
        // A wrong length and a letter each have their own question, and an empty number is
        // accepted without one, since the business number need not be part of the request.
        QTest::newRow("seven digits") << "1234567" << false << "警告：統一編號碼數不符!! 是否存檔?";
        QTest::newRow("letters") << "1234567A" << false << "警告：必須為數字! 是否存檔?";
        QTest::newRow("not entered") << "" << true << "";
    }
    void businessNumberWarning()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QFETCH(QString, question);
        ScriptedPrompter prompter;
        Prompter::setCurrent(&prompter);
        // The rules get a Db without a connection, because checking the number needs no database.
        RegistrationChangeRules rules{Db()};
        const QVariantMap requested{{QStringLiteral("unit_no"), number}};
        // With No put ready, a wrong number must stop the save. A valid number returns true
        // without using the answer, which the list of texts confirms.
        prompter.answerNext(Prompter::No);
        QCOMPARE(rules.confirmBusinessNumber(requested), valid);
        QCOMPARE(prompter.texts, question.isEmpty() ? QStringList{} : QStringList{question});
        // The check only warns: after a Yes the same wrong number may be saved. This comes after
        // the comparison of the texts, because the second question is added to the same list.
        if (!valid) {
            prompter.answerNext(Prompter::Yes);
            QVERIFY(rules.confirmBusinessNumber(requested));
        }
        // The prompter is a local object, so it must be taken out of use before the function ends.
        Prompter::setCurrent(nullptr);
        // The results are now compared with an independent library. Only entries of eight
        // characters are sent to it, the one ending in a letter included; the empty entry counts
        // as valid here and would not there.
        if (number.size() == 8) {
            const QString python = stdnumPython();
            if (python.isEmpty()) {
                // Under scripts/test.sh the package is installed; a bare run may lack it.
                if (test::postgresAvailable())
                    QFAIL("python3-stdnum is needed to compare business numbers");
                QSKIP("no python3 with python3-stdnum");
            }
            QCOMPARE(stdnumSaysValid(python, number), valid);
        }
    }

    void storeLinks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("typed"); // for the two links of the company, in store order
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("answer"); // to the question, if one is asked
        QTest::addColumn<bool>("closes");
        // Small y and n are stored as capitals, and other entries are kept as typed. An x or an
        // empty field blocks the exit with a notice. K is let through but does not count as
        // chosen, so N with K leads to the same question as N with N. Yes means the user wants to
        // go back and choose, so the window stays open; No closes it.
        for (const QString &e : test::engines()) {
            auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QString::fromUtf8(name)));
            };
            *row("y and n stored upper-case")
                << e << QStringList{"y", "n"} << QStringList{"Y", "N"} << "" << 0 << true;
            *row("x stored, blocks the exit")
                << e << QStringList{"x", "Y"} << QStringList{"x", "Y"}
                << "請選擇需要同步更新的分店! 請在 Y/N 欄位輸入 Y 或 N " << 0 << false;
            *row("empty counts as invalid")
                << e << QStringList{"", "Y"} << QStringList{"", "Y"}
                << "請選擇需要同步更新的分店! 請在 Y/N 欄位輸入 Y 或 N " << 0 << false;
            *row("none chosen, user goes back")
                << e << QStringList{"N", "K"} << QStringList{"N", "K"}
                << "您尚未選擇需要同步更新的分店! 是否選擇?" << int(Prompter::Yes) << false;
            *row("none chosen, user leaves")
                << e << QStringList{"N", "n"} << QStringList{"N", "N"}
                << "您尚未選擇需要同步更新的分店! 是否選擇?" << int(Prompter::No) << true;
        }
    }
    void storeLinks()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        QFETCH(QString, message);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        CompanyFixture f(engine, QStringLiteral("co-sync"));
        RegistrationChangeRules rules(f.central());
        const QStringList stores{CompanyFixture::StoreA, CompanyFixture::StoreB};
        // postLink() gives back the value it stored, or nothing when it refuses. The dash stands
        // for a refusal, as it is not among the expected values.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(rules.postLink(CompanyFixture::Supplier, stores[i], CompanyFixture::Vendor, typed[i])
                         .value_or(QStringLiteral("-")),
                     stored[i]);
        // Rows without their keys and other companies' links are refused.
        QVERIFY(!rules.postLink(CompanyFixture::Supplier, QString(), CompanyFixture::Vendor,
                                QStringLiteral("Y")));
        QVERIFY(!rules.postLink(CompanyFixture::Supplier, QStringLiteral("110201"),
                                QStringLiteral("20002001"), QStringLiteral("Y")));
        // The refusal alone is not enough: the other supplier's row is read to make sure that
        // nothing was written.
        QCOMPARE(
            f.linkValue(QStringLiteral("same_addr_yn"), QStringLiteral("110201"), QStringLiteral("20002001")),
            QString());

        const std::vector<SyncLink> links = rules.links(CompanyFixture::Supplier);
        QCOMPARE(int(links.size()), 2);
        // `stores` and `stored` are in store order, so links() must return the rows in that order
        // too. Each value is checked as the rules report it and as it stands in the table.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(links[size_t(i)].same_addr_yn, stored[i]);
            QCOMPARE(f.linkValue(QStringLiteral("same_addr_yn"), stores[i]), stored[i]);
        }
        // A 0 in the data means that no question needs an answer; the notice about invalid entries
        // is only shown.
        if (answer)
            f.prompter.answerNext(Prompter::Answer(answer));
        const bool closed = rules.checkLinks(links) == RegistrationChangeRules::ExitCheck::Close;
        QCOMPARE(closed, closes);
        QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList{} : QStringList{message});

        // "全選" marks every link of the company and no other.
        QVERIFY(rules.selectAllLinks(CompanyFixture::Supplier));
        for (const SyncLink &l : rules.links(CompanyFixture::Supplier))
            QCOMPARE(l.same_addr_yn, QStringLiteral("Y"));
        QCOMPARE(
            f.linkValue(QStringLiteral("same_addr_yn"), QStringLiteral("110201"), QStringLiteral("20002001")),
            QString());
    }

    void applicationRowCarriesBothSides()
    {
        // The row is built from the two maps and the code lists alone, so this test needs neither
        // a database nor a fixture.
        const QVariantMap current{{QStringLiteral("comp_no"), QStringLiteral("200010")},
                                  {QStringLiteral("comp_class"), QStringLiteral("1")},
                                  {QStringLiteral("comp_type"), QStringLiteral("01")},
                                  {QStringLiteral("trade_type"), QStringLiteral("A")},
                                  {QStringLiteral("fcty_name"), QStringLiteral("大同食品股份有限公司")}};
        // trade_type is left out on purpose, to see what happens to a value the request does not
        // mention.
        const QVariantMap asked{{QStringLiteral("comp_class"), QStringLiteral("3")},
                                {QStringLiteral("comp_type"), QStringLiteral("02")},
                                {QStringLiteral("fcty_name"), QStringLiteral("大同實業")}};
        const std::vector<CodeEntry> compTypes{{QStringLiteral("01"), QStringLiteral("食品製造")},
                                               {QStringLiteral("02"), QStringLiteral("飲料製造")}};
        const std::vector<CodeEntry> tradeTypes{{QStringLiteral("A"), QStringLiteral("製造商")}};
        QVariantMap row = RegistrationChangeRules::applicationRow(current, asked, compTypes, tradeTypes);
        // Names ending in _1 belong to the requested side, the others to the current one. Class
        // names come from a fixed list (1 is 工廠, 3 is 經銷), while the type names are looked up in
        // the code lists passed in.
        QCOMPARE(row.value(QStringLiteral("comp_class_name")).toString(), QStringLiteral("工廠"));
        QCOMPARE(row.value(QStringLiteral("comp_class_name_1")).toString(), QStringLiteral("經銷"));
        QCOMPARE(row.value(QStringLiteral("comp_type_name")).toString(), QStringLiteral("食品製造"));
        QCOMPARE(row.value(QStringLiteral("comp_type_name_1")).toString(), QStringLiteral("飲料製造"));
        QCOMPARE(row.value(QStringLiteral("trade_type_name")).toString(), QStringLiteral("製造商"));
        // A value missing from the request gives an empty name and does not fall back to the
        // current one.
        QCOMPARE(row.value(QStringLiteral("trade_type_name_1")).toString(), QString());
        QCOMPARE(row.value(QStringLiteral("fcty_name_1")).toString(), QStringLiteral("大同實業"));
        // Without a request the requested side stays empty.
        row = RegistrationChangeRules::applicationRow(current, std::nullopt, compTypes, tradeTypes);
        QCOMPARE(row.value(QStringLiteral("fcty_name_1")).toString(), QString());
        QCOMPARE(row.value(QStringLiteral("comp_class_name_1")).toString(), QString());
        QCOMPARE(RegistrationChangeRules::companyClassName(QStringLiteral("2")), QStringLiteral("批發"));
        // A class without a name gives an empty text.
        QCOMPARE(RegistrationChangeRules::companyClassName(QStringLiteral("4")), QString());
    }
};

QTEST_MAIN(TestCompanyRules)
#include "tst_companyrules.moc"
