// Companies kept apart by the server itself: a supplier's user who computes its own database login and
// runs SQL with it (as psql would) reaches only its own company's rows, while roles outside the
// platform's users (a store's program) and the owner keep everything their rights give.
#include "CredentialFixture.h"

#include "foundation/credentials/LoginComposition.h"
#include "platform/Settings.h"

#include <QSqlDatabase>

using namespace ravo;

namespace {

const QString kOwnCompany = QStringLiteral("200010");
const QString kOtherCompany = QStringLiteral("300020");
const QString kStore = QStringLiteral("110101");
const QString kOwnVendor = QStringLiteral("20001001");
const QString kOtherVendor = QStringLiteral("30002001");
const QString kDbPassword = QStringLiteral("Db5ecret9");

void exec(const Db &db, const QString &sql, const Params &params = {})
{
    DbError e;
    if (!db.run(sql, params, &e))
        qFatal("seed: %s", qPrintable(e.detail()));
}

// One company's rows of every kind the windows touch: a store link with its pick-up and claim
// passwords, an order slip with a line, a notice and a mail with its text received from the store, the
// company record and its change request, a claim slip with a line, a joint-purchase slip with a line.
void seedCompany(const Db &db, const QString &company, const QString &vendor, const QString &pwd)
{
    const Params p{{QStringLiteral("c"), company},
                   {QStringLiteral("s"), kStore},
                   {QStringLiteral("v"), vendor},
                   {QStringLiteral("p"), pwd},
                   {QStringLiteral("k"), QStringLiteral("K") + company}};
    const QStringList statements{
        "insert into fctycomp (bran_comp, fcty_no, comp_no, pwd, pwd2) values (:s, :v, :c, :p, :p)",
        "insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, fcty_no) values (:s, 'P', cast(:c as"
        " integer), :k, :v)",
        "insert into epuslip (bran_comp, slip_code, slip_id, slip_seq, slip_no, fcty_no, item_no, sug_qty)"
        " values (:s, 'P', cast(:c as integer), 1, :k, :v, '4712345000001', 12)",
        "insert into msg (msg_type, msg_key, recv_bran_comp, issue_bran_comp, msg_desc, src_msg_key)"
        " values ('P', :k, :c, :s, '訂購單', :k)",
        "insert into mailmsg (src_msg_key, msg_memo) values (:k, '請於週五前送達')",
        "insert into imfcty (comp_no, fcty_name, fcty_bname) values (:c, '大同食品股份有限公司', '大同食品')",
        "insert into imfcty_ask (comp_no, fcty_name, tax_no) values (:c, '大同食品股份有限公司', '12345675')",
        "insert into apmast_t (bran_comp, slip_id, yy, slip_no, fcty_no) values (:s, cast(:c as integer),"
        " '115', :k, :v)",
        "insert into apdet1_t (bran_comp, slip_id, yy, slip_seq, slip_no, fcty_no) values (:s,"
        " cast(:c as integer), '115', 1, :k, :v)",
        "insert into alslpm (bran_comp, slip_id, slip_no, fcty_no) values (:s, cast(:c as integer), :k, :v)",
        "insert into alslip (bran_comp, slip_id, slip_seq, slip_no, fcty_no) values (:s,"
        " cast(:c as integer), 1, :k, :v)",
    };
    for (const QString &sql : statements)
        exec(db, sql, p);
}

// Runs one statement in a transaction that is rolled back: the rows it returned or changed, -1 when the
// server refused it.
int outcome(const Db &db, const QString &sql, const Params &params)
{
    QSqlDatabase sql_ = db.database();
    if (!sql_.transaction())
        qFatal("begin failed");
    DbError e;
    int n = -1;
    if (sql.startsWith(QLatin1String("select"))) {
        const auto rows = db.records(sql, params, &e);
        if (!e)
            n = int(rows.size());
    } else {
        n = db.affected(sql, params, &e);
        if (e)
            n = -1;
    }
    sql_.rollback();
    return n;
}

} // namespace

class TestCompanySeparation : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::CredentialPlatform> m_platform;
    QString m_userId;
    QStringList m_extraRoles;

    // The user's own login, opened the way any SQL client can: its name and composed password.
    DbUrl userUrl() const
    {
        DbUrl url = m_platform->central();
        url.user = LoginComposition::loginName(m_userId, m_userId);
        url.password = LoginComposition::compose(QString(96, QLatin1Char('0')), kDbPassword, m_userId, m_userId);
        return url;
    }

    Db open(const DbUrl &url, const QString &name)
    {
        DbError e;
        if (!openDbUrl(url, name, false, &e))
            qFatal("cannot open %s: %s", qPrintable(name), qPrintable(e.detail()));
        return Db(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        RAVO_REQUIRE(test::postgresAvailable(), "no PostgreSQL test server (RAVO_TEST_PG_URL)");
        m_platform = std::make_unique<test::CredentialPlatform>(QStringLiteral("postgresql"),
                                                                QStringLiteral("separation"));
        m_userId = m_platform->uniqueUserId(QLatin1Char('u'));
        m_platform->addUser({m_userId, QStringLiteral("Rt5kq9Lm"), QString(), kDbPassword, {}, QStringLiteral("Y")});
        m_platform->withBoth([&](const Db &central, const Db &) {
            exec(central,
                 QStringLiteral("insert into ssuser (user_id, user_name, bran_comp) values (:u, '王小明', :c)"),
                 {{QStringLiteral("u"), m_userId}, {QStringLiteral("c"), kOwnCompany}});
            seedCompany(central, kOwnCompany, kOwnVendor, QStringLiteral("0101"));
            seedCompany(central, kOtherCompany, kOtherVendor, QStringLiteral("9090"));
        });
    }

    void cleanupTestCase()
    {
        if (!m_platform)
            return;
        {
            // Their grants live in the central database; the roles themselves in the whole server.
            const Db db = open(m_platform->central(), QStringLiteral("separation-admin"));
            for (const QString &r : std::as_const(m_extraRoles))
                db.run(QStringLiteral("drop owned by %1").arg(r)) &&
                    db.run(QStringLiteral("drop role %1").arg(r));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("separation-admin"));
        m_platform.reset();
    }

    // Each statement runs once with the user's own company's values and once with the other company's:
    // the own rows answer, the foreign ones are neither seen nor changed.
    void userReachesOnlyOwnCompany_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("foreign");
        QTest::newRow("pick-up password of a link")
            << "select pwd from fctycomp where bran_comp = :s and fcty_no = :v" << 1 << 0;
        QTest::newRow("every link of the store") << "select pwd from fctycomp where comp_no = :c" << 1 << 0;
        QTest::newRow("change a pick-up password")
            << "update fctycomp set pwd = '6666' where bran_comp = :s and fcty_no = :v" << 1 << 0;
        QTest::newRow("change a claim password")
            << "update fctycomp set pwd2 = '6666' where comp_no = :c" << 1 << 0;
        QTest::newRow("take a link over")
            << "update fctycomp set comp_no = :own where fcty_no = :v" << 1 << 0;
        QTest::newRow("read slips") << "select slip_no from epuslpm where fcty_no = :v" << 1 << 0;
        QTest::newRow("pick up a slip")
            << "update epuslpm set get_date = '1151214', get_user = 'x' where fcty_no = :v" << 1 << 0;
        QTest::newRow("move a slip to a foreign link")
            << "update epuslpm set fcty_no = :otherv where fcty_no = :v" << -1 << 0;
        QTest::newRow("write a slip on a link")
            << "insert into epuslpm (bran_comp, slip_code, slip_id, fcty_no) values (:s, '2', 77, :v)" << 1 << -1;
        QTest::newRow("read slip lines") << "select item_no from epuslip where fcty_no = :v" << 1 << 0;
        QTest::newRow("change slip lines") << "update epuslip set sug_qty = 0 where slip_no = :k" << 1 << 0;
        QTest::newRow("delete slip lines") << "delete from epuslip where slip_no = :k" << 1 << 0;
        QTest::newRow("read messages") << "select msg_key from msg where msg_key = :k" << 1 << 0;
        QTest::newRow("mark a message read") << "update msg set read_ok = 'Y' where msg_key = :k" << 1 << 0;
        QTest::newRow("delete messages") << "delete from msg where msg_key = :k" << 1 << 0;
        QTest::newRow("send under a company's name")
            << "insert into msg (msg_type, msg_key, recv_bran_comp, issue_bran_comp) values ('I', 'N1', :s, :c)"
            << 1 << -1;
        QTest::newRow("file a platform receipt for a company")
            << "insert into msg (msg_type, msg_key, recv_bran_comp, issue_bran_comp) values ('T', 'N3', :c, '100000')"
            << 1 << -1;
        QTest::newRow("read mail texts") << "select msg_memo from mailmsg where src_msg_key = :k" << 1 << 0;
        QTest::newRow("read the company record") << "select fcty_name from imfcty where comp_no = :c" << 1 << 0;
        QTest::newRow("change the company record")
            << "update imfcty set area_code = '02' where comp_no = :c" << 1 << 0;
        QTest::newRow("read the change request")
            << "select tax_no from imfcty_ask where comp_no = :c" << 1 << 0;
        QTest::newRow("change the change request")
            << "update imfcty_ask set tax_no = '87654321' where comp_no = :c" << 1 << 0;
        QTest::newRow("read claim slips") << "select slip_no from apmast_t where fcty_no = :v" << 1 << 0;
        QTest::newRow("cancel claim slips") << "update apmast_t set cancel_yn = 'Y' where fcty_no = :v" << 1 << 0;
        QTest::newRow("delete claim lines") << "delete from apdet1_t where fcty_no = :v" << 1 << 0;
        QTest::newRow("read joint-purchase slips") << "select slip_no from alslpm where fcty_no = :v" << 1 << 0;
        QTest::newRow("void joint-purchase slips")
            << "update alslpm set cancel_yn = 'Y' where fcty_no = :v" << 1 << 0;
        QTest::newRow("change joint-purchase lines")
            << "update alslip set buyer = 'x' where fcty_no = :v" << 1 << 0;
    }

    void userReachesOnlyOwnCompany()
    {
        QFETCH(QString, sql);
        QFETCH(int, own);
        QFETCH(int, foreign);
        const Db db = open(userUrl(), QStringLiteral("separation-user"));
        auto params = [](const QString &company, const QString &vendor, const QString &other) {
            Params p{{QStringLiteral("c"), company},
                     {QStringLiteral("s"), kStore},
                     {QStringLiteral("v"), vendor},
                     {QStringLiteral("k"), QStringLiteral("K") + company},
                     {QStringLiteral("own"), kOwnCompany},
                     {QStringLiteral("otherv"), other}};
            return p;
        };
        auto used = [&](Params p) {
            Params out;
            for (auto it = p.cbegin(); it != p.cend(); ++it)
                if (sql.contains(QLatin1Char(':') + it.key()))
                    out.insert(it.key(), it.value());
            return out;
        };
        QCOMPARE(outcome(db, sql, used(params(kOwnCompany, kOwnVendor, kOtherVendor))), own);
        QCOMPARE(outcome(db, sql, used(params(kOtherCompany, kOtherVendor, kOwnVendor))), foreign);
        // SET ROLE to the module role changes nothing: the session's login still decides.
        QVERIFY(db.run(QStringLiteral("set role %1").arg(Settings::instance().value(QStringLiteral("login/module_user")))));
        QCOMPARE(outcome(db, sql, used(params(kOtherCompany, kOtherVendor, kOwnVendor))), foreign);
        QVERIFY(db.run(QStringLiteral("reset role")));
    }

    // A store's program logs in under a role of its own, outside the platform's users: it still reads
    // and writes every company's rows its grants allow. The owner is never bound.
    void otherRolesKeepTheirAccess_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("store program") << "store";
        QTest::newRow("owner") << "owner";
    }

    void otherRolesKeepTheirAccess()
    {
        QFETCH(QString, who);
        DbUrl url = m_platform->central();
        const QString role = QStringLiteral("%1_%2").arg(who, m_userId);
        m_extraRoles << role;
        {
            const Db setup = open(url, QStringLiteral("separation-setup"));
            QVERIFY(setup.run(QStringLiteral("create role %1 login password 'St0reProg'").arg(role)));
            if (who == QLatin1String("store")) {
                QVERIFY(setup.run(QStringLiteral("grant select, insert, update, delete on all tables in schema"
                                                 " public to %1")
                                      .arg(role)));
            } else {
                // The operator's URL user owns the tables without being a superuser.
                for (const char *table : {"fctycomp", "epuslpm", "epuslip", "msg", "mailmsg", "imfcty",
                                          "imfcty_ask", "apmast_t", "alslpm"})
                    QVERIFY(setup.run(QStringLiteral("alter table public.%1 owner to %2")
                                          .arg(QLatin1String(table), role)));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("separation-setup"));
        url.user = role;
        url.password = QStringLiteral("St0reProg");
        const Db db = open(url, QStringLiteral("separation-other"));
        const QStringList seesBoth{
            QStringLiteral("select pwd from fctycomp where bran_comp = '110101'"),
            QStringLiteral("select slip_no from epuslpm"),
            QStringLiteral("select item_no from epuslip"),
            QStringLiteral("select msg_key from msg"),
            QStringLiteral("select msg_memo from mailmsg"),
            QStringLiteral("select comp_no from imfcty"),
            QStringLiteral("select comp_no from imfcty_ask"),
            QStringLiteral("select slip_no from apmast_t"),
            QStringLiteral("select slip_no from alslpm"),
        };
        for (const QString &sql : seesBoth)
            QVERIFY2(outcome(db, sql, {}) == 2, qPrintable(sql));
        QCOMPARE(outcome(db, QStringLiteral("update epuslpm set get_date = '1151214'"), {}), 2);
        QCOMPARE(outcome(db, QStringLiteral("delete from msg"), {}), 2);
        QCOMPARE(outcome(db,
                         QStringLiteral("insert into msg (msg_type, msg_key, recv_bran_comp, issue_bran_comp)"
                                        " values ('P', 'N2', '300020', '110101')"),
                         {}),
                 1);
    }

    // A joint-purchase slip ordered from another supplier's vendor number and delivered by this one:
    // the distributor sees the slip and, to check the pick-up password of its lines, the ordering
    // vendor's link, but no other link of that supplier, and changes none of them. The links of a
    // delivery company registered for the supplier are listed too, read-only.
    void distributorReadsTheOrderingLinkOfItsSlips()
    {
        const Params ids{{QStringLiteral("ov"), kOtherVendor}, {QStringLiteral("oc"), kOtherCompany},
                         {QStringLiteral("c"), kOwnCompany}};
        m_platform->withBoth([&](const Db &central, const Db &) {
            const QStringList statements{
                "insert into fctycomp (bran_comp, fcty_no, comp_no, pwd) values ('110102', :ov, :oc, 'j2j2')",
                "insert into fctycomp (bran_comp, fcty_no, comp_no, pwd) values ('110102', '30002009', :oc,"
                " 'x9x9')",
                "insert into fctycomp (bran_comp, fcty_no, comp_no, pwd) values ('110102', '20001009', :c,"
                " 'dist')",
                "insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, fcty_no, dlv_fcty_no) values"
                " ('110102', 'P', 9, 'J1', :ov, '20001009')",
                // A delivery company the operator registered for the supplier, and its link at the store.
                "insert into aldlvm (supp_comp_no, dlv_comp_no) values (:c, '300030')",
                "insert into fctycomp (bran_comp, fcty_no, comp_no, pwd) values ('110102', '30003001', '300030',"
                " 'dd11')",
            };
            for (const QString &sql : statements) {
                Params used;
                for (auto it = ids.cbegin(); it != ids.cend(); ++it)
                    if (sql.contains(QLatin1Char(':') + it.key()))
                        used.insert(it.key(), it.value());
                exec(central, sql, used);
            }
        });
        const Db db = open(userUrl(), QStringLiteral("separation-user"));
        QCOMPARE(outcome(db, QStringLiteral("select slip_no from epuslpm where slip_no = 'J1'"), {}), 1);
        QCOMPARE(Db::text(db.scalar(QStringLiteral("select pwd from fctycomp where bran_comp = '110102'"
                                                   " and fcty_no = :ov"),
                                    {{QStringLiteral("ov"), kOtherVendor}})),
                 QStringLiteral("j2j2"));
        QCOMPARE(outcome(db, QStringLiteral("select pwd from fctycomp where fcty_no = '30002009'"), {}), 0);
        // The joint-purchase window lists the registered delivery company's links to choose from.
        QCOMPARE(outcome(db, QStringLiteral("select comp_no from fctycomp where comp_no = '300030'"), {}), 1);
        QCOMPARE(outcome(db, QStringLiteral("update fctycomp set pwd = '6666' where comp_no = '300030'"), {}), 0);
        QCOMPARE(outcome(db, QStringLiteral("update fctycomp set pwd = '6666' where bran_comp = '110102'"
                                            " and fcty_no = :ov"),
                         {{QStringLiteral("ov"), kOtherVendor}}),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestCompanySeparation)
#include "tst_companyseparation_postgresql.moc"
