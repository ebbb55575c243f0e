// The claim password window's rules on both engines: which links the query lists, the refusals of a
// change, the change itself, and the claim entry accepting the new password afterwards; the window
// driven through its widgets once.

#include "tests/claims/ClaimsFixture.h"

#include "claims/ClaimPasswordRules.h"
#include "claims/ClaimPasswordWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace ravo;
using namespace ravo::claims;
using test::ClaimsFixture;

namespace {

// Flattens each link to store/vendor/name in the order of the query, so a comparison checks the
// order too. A link without a vendor name keeps its last slash, as in "120101/20001002/".
QStringList listed(const ClaimPasswordRules &rules)
{
    QStringList out;
    for (const ClaimLink &l : rules.links())
        out << l.store + QLatin1Char('/') + l.vendor + QLatin1Char('/') + l.vendorName;
    return out;
}

// Reads the database and not the rules, so a change that was only made in memory would be noticed.
// The store alone selects the row, which suits the stores tested here because each has one link
// when this is called.
QString storedPassword(const ClaimsFixture &f, const QString &store)
{
    return Db::text(f.value(QStringLiteral("select pwd2 from fctycomp where bran_comp = :s"),
                            {{QStringLiteral("s"), store}}));
}

} // namespace

class TestClaimPassword : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void query_data();
    void query();
    void change_data();
    void change();
    void window_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void window();
};

void TestClaimPassword::query_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("storeType");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");
    // The fixture brings links a and b; query() adds c. The name of c is empty because the central
    // master has no entry for vendor 20001002.
    const QString a = QStringLiteral("110101/20001001/大同食品");
    const QString b = QStringLiteral("110102/20001001/大同食品");
    const QString c = QStringLiteral("120101/20001002/");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *n, const char *type, const char *store, const char *vendor,
                       const QString &name, const QStringList &expected, const QString &message) {
            // The engine's name goes in front of the row's, so the same case has a distinct name
            // on each engine and a failure tells which one it was.
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(n)))
                << engine << QString::fromLatin1(type) << QString::fromLatin1(store)
                << QString::fromLatin1(vendor) << name << expected << message;
        };
        // The percent sign is a wildcard: "1101%" finds 110101 and 110102 but not 120101.
        row("store of exactly four characters", "3", "1101%", "", QString(), {a, b}, QString());
        row("store of three characters", "3", "110", "", QString(), {},
            QStringLiteral("[ 店碼 ] 請至少輸入 4 碼 , 以便查詢 "));
        // A vendor number lifts the minimum length of the store condition that refused the row
        // before.
        row("three characters with a vendor", "3", "110%", "20001001", QString(), {a, b}, QString());
        // With store type 0 even one character will do, so "1%" reaches all three stores, c
        // included.
        row("supplier company: no minimum", "0", "1%", "", QString(), {a, b, c}, QString());
        // The asterisk stands for all stores, leaving the vendor number as the real condition.
        row("all stores of one vendor number", "3", "*", "20001001", QString(), {a, b}, QString());
        // The link is listed although its vendor has no master entry; an unknown vendor costs the
        // name and not the row.
        row("vendor unknown to the central master", "3", "*", "20001002", QString(), {c}, QString());
        row("by short name", "0", "", "", QStringLiteral("大同%"), {a, b}, QString());
        // An empty query raises no message box. The hint goes to the status text, which query()
        // checks separately.
        row("nothing given", "0", "", "", QString(), {}, QString());
        row("nothing found", "0", "9%", "", QString(), {}, QStringLiteral("找不到資料"));
    }
}

void TestClaimPassword::query()
{
    QFETCH(QString, engine);
    QFETCH(QString, storeType);
    QFETCH(QString, store);
    QFETCH(QString, vendor);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    ClaimsFixture f(engine, QStringLiteral("pwdquery"));
    f.link(QStringLiteral("120101"), QStringLiteral("20001002"), ClaimsFixture::Supplier,
           QStringLiteral("7788"));
    // The store matches "1%" and "1101%", yet no expected list contains this link: links of
    // another supplier number must stay out of the result.
    f.link(QStringLiteral("110101"), QStringLiteral("29999901"), QStringLiteral("299999"), QString());
    // The store type decides whether the minimum length applies, so it is set before the query
    // runs.
    SessionContext::current().store_type = storeType;
    ClaimPasswordRules rules(f.central(), f.prompter);
    rules.query(store, vendor, name);
    QCOMPARE(listed(rules), expected);
    // Joining the texts makes one comparison cover both cases: no message gives an empty string,
    // and an unexpected second one shows up behind a bar.
    QCOMPARE(f.prompter.texts.join(QLatin1Char('|')), message);
    if (store.isEmpty() && vendor.isEmpty() && name.isEmpty())
        QCOMPARE(rules.status(), QStringLiteral("請輸入明確的查詢資料範圍"));
    if (!expected.isEmpty()) {
        QCOMPARE(rules.countText(), QStringLiteral("計選出: %1 筆 ").arg(expected.size()));
        QCOMPARE(rules.mode(), QStringLiteral("Q"));
    }
}

// Store A starts with the password 5566 and store B with none. In the refused rows the stored
// value stays at 5566, so a refusal must not write anything.
void TestClaimPassword::change_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QStringList>("typed"); // old, new, repeated
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *n, const QString &store, const QStringList &typed, const QString &message,
                       const QString &stored) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(n)))
                << engine << store << typed << message << stored;
        };
        const QString a = ClaimsFixture::StoreA;
        const QString b = ClaimsFixture::StoreB;
        row("changed", a, {QStringLiteral("5566"), QStringLiteral("A1b2"), QStringLiteral("A1b2")}, QString(),
            QStringLiteral("A1b2"));
        row("wrong old password", a, {QStringLiteral("5567"), QStringLiteral("A1b2"), QStringLiteral("A1b2")},
            QStringLiteral("舊密碼錯誤!"), QStringLiteral("5566"));
        // The old password is typed here with a trailing blank and refused, so the comparison must
        // not trim what was typed.
        row("old password is case-sensitive", a,
            {QStringLiteral("5566 "), QStringLiteral("A1b2"), QStringLiteral("A1b2")},
            QStringLiteral("舊密碼錯誤!"), QStringLiteral("5566"));
        // The repetition differs from the new password in the case of one letter, b against B, and
        // that is enough to refuse it.
        row("repetition differs", a, {QStringLiteral("5566"), QStringLiteral("A1b2"), QStringLiteral("A1B2")},
            QStringLiteral("新密碼錯誤!請再輸入一次."), QStringLiteral("5566"));
        // Both entries are empty and so agree with each other; only the check for a blank password
        // can refuse them.
        row("empty new password", a, {QStringLiteral("5566"), QString(), QString()},
            QStringLiteral("新密碼不可空白!請再輸入一次."), QStringLiteral("5566"));
        row("no claim password: empty old one accepted", b,
            {QString(), QStringLiteral("9a8b"), QStringLiteral("9a8b")}, QString(), QStringLiteral("9a8b"));
    }
}

void TestClaimPassword::change()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    ClaimsFixture f(engine, QStringLiteral("pwdchange"));
    ClaimPasswordRules rules(f.central(), f.prompter);
    // change() takes the position of a link in the last query's result, so the query has to come
    // first. Position 0 is certain to be the wanted link once the size is known to be 1.
    QVERIFY(rules.query(store, QString(), QString()));
    QCOMPARE(rules.links().size(), 1);
    f.prompter.texts.clear();
    // An empty expected message means success, so the return value and the prompt are checked
    // against the same column.
    QCOMPARE(rules.change(0, typed[0], typed[1], typed[2]), message.isEmpty());
    QCOMPARE(f.prompter.texts.join(QLatin1Char('|')), message);
    QCOMPARE(storedPassword(f, store), stored);
    if (!message.isEmpty())
        return;
    QCOMPARE(rules.status(), QStringLiteral("修改成功."));
    // The claim entry asks for the new password from now on.
    f.clock.setServerNow(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
    ClaimSlipRules claims(f.central(), f.prompter, f.clock);
    QVERIFY(claims.startNew());
    QVERIFY(claims.leaveStore(store));
    claims.setHeaderValue(QStringLiteral("fcty_no"), ClaimsFixture::Vendor);
    // The former password must fail now. For store B that is the empty one, which was accepted
    // until the change gave the store a password.
    claims.setTypedPassword(typed[0]);
    QCOMPARE(claims.checkPassword(), ClaimSlipRules::PasswordCheck::Wrong);
    claims.setTypedPassword(typed[1]);
    QCOMPARE(claims.checkPassword(), ClaimSlipRules::PasswordCheck::Ok);

    // A link the store removed since the query.
    f.exec(QStringLiteral("delete from fctycomp where bran_comp = :s"), {{QStringLiteral("s"), store}});
    f.prompter.texts.clear();
    // The rules still hold the link from their query while its row is gone. The old password given
    // is the current one and the two new entries agree, so the missing row is the one reason left
    // to refuse.
    QVERIFY(!rules.change(0, typed[1], QStringLiteral("x"), QStringLiteral("x")));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("找不到資料修改!")});
}

void TestClaimPassword::window()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("pwdwindow"));
    ClaimPasswordWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("請款密碼修改"));
    QCOMPARE(w.mode(), QStringLiteral("0"));
    QTest::keyClicks(w.storeCondition(), QStringLiteral("1101%"));
    // Return in the condition field starts the query; no button is needed.
    QTest::keyClick(w.storeCondition(), Qt::Key_Return);
    QCOMPARE(w.linkGrid()->model()->rowCount(), 2);
    QCOMPARE(w.statusPanel()->text(), QStringLiteral("計選出: 2 筆 "));
    // The first link found fills the fields at once, without a selection in the grid.
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("storeField"))->text(), ClaimsFixture::StoreA);
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("vendorNameField"))->text(), QStringLiteral("大同食品"));
    QCOMPARE(w.oldPasswordField()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(w.oldPasswordField(), ClaimsFixture::PasswordA);
    QTest::keyClicks(w.newPasswordField(), QStringLiteral("Zx12"));
    QTest::keyClicks(w.repeatPasswordField(), QStringLiteral("Zx12"));
    QTest::mouseClick(w.changeButton(), Qt::LeftButton);
    QCOMPARE(storedPassword(f, ClaimsFixture::StoreA), QStringLiteral("Zx12"));
    QCOMPARE(w.workState()->text(), QStringLiteral("修改成功."));
    QCOMPARE(w.changeMessage()->text(), QString()); // shown for a second, then cleared
    // F8 moves to the second link.
    w.keyAction(8)->trigger();
    // The query listed 110101 before 110102, so one step forward from the first link arrives at
    // store B.
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("storeField"))->text(), ClaimsFixture::StoreB);
    w.reject();
}

QTEST_MAIN(TestClaimPassword)
#include "tst_claimpassword.moc"
