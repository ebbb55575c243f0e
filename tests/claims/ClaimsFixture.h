/*
 * Sets up one supplier's claims session for a test and takes it down again. The constructor
 * installs the clock and prompter for the whole process, creates the databases, opens the named
 * connections and seeds the rows, in that order, because each step uses the ones before it.
 * Seeding and checking SQL runs on the owner's connection, while the code under test works through
 * the supplier's login. A failed helper statement ends the program instead of surfacing later as a
 * puzzling test result. The session, clock, prompter and connection names are shared by the
 * process, so two fixtures must not be alive at once.
 */
#pragma once

#include "claims/ClaimSlipRules.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "tests/common/TestDatabases.h"

#include <QSqlDatabase>
#include <QTest>

namespace ravo::test {

// One supplier's claim session against a fresh central database: DBS0 and DBS on it, DBS2 on a fresh
// local file, a manual clock on 26 December 2026 (ROC 1151226) and a scripted prompter. The supplier
// is company 200010 with vendor number 20001001 at store 110101 (claim window 5 days before and 5
// after the month's end, invoices required, claim password "5566") and at store 110102 (no claim
// window row, no claim password). Store 110101 has released purchase slips 110101000001..06, return
// slip 110101400001, deduction 110101K00001 and supplement 110101J00001, all open; every purchase
// slip has an issued invoice.
class ClaimsFixture
{
public:
    static inline const QString Supplier = QStringLiteral("200010");
    static inline const QString Vendor = QStringLiteral("20001001");
    static inline const QString StoreA = QStringLiteral("110101");
    static inline const QString StoreB = QStringLiteral("110102");
    static inline const QString PasswordA = QStringLiteral("5566");

    // Installed process-wide by address, like the prompter, so the pointer must be cleared before
    // this member is destroyed. Tests move it forward with advanceSecs.
    ManualClock clock{QDateTime(QDate(2026, 12, 26), QTime(10, 0))};
    ScriptedPrompter prompter;
    // The central database as freshDatabase returned it, used for the owner's connection.
    DbUrl centralUrl;
    // The same database under the supplier's own login, used for DBS0 and DBS.
    DbUrl userUrl;

    // The engine applies to the central database only; the local one is sqlite on either engine.
    // The tag names the database, and "local" is appended for the second so that the two names
    // differ.
    ClaimsFixture(const QString &engine, const QString &tag)
    {
        // Clears what an earlier test may have left in the shared session before anything below
        // reads or fills it.
        SessionContext::current().reset();
        Clock::setCurrent(&clock);
        Prompter::setCurrent(&prompter);
        useScratchRoot();
        centralUrl = freshDatabase(engine, tag);
        const Db db = openOrFail(centralUrl, OwnerConnection);
        DbError e;
        // Every insert further down needs these tables, so a failed upgrade stops the run here.
        if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e))
            qFatal("schema: %s", qPrintable(e.detail()));
        // The windows work under the supplier's own login, as the programs do.
        userUrl = userLogin(centralUrl, Supplier);
        openOrFail(userUrl, Connections::DBS0);
        openOrFail(userUrl, Connections::DBS);
        openOrFail(freshDatabase(QStringLiteral("sqlite"), tag + QStringLiteral("local")), Connections::DBS2);
        ImLib::instance().initialize();
        SessionContext &ctx = SessionContext::current();
        // Gives "u0200010", the user code that the authentication code tests expect in stored
        // keys.
        ctx.user_id = QStringLiteral("u0") + Supplier;
        ctx.bran_comp = Supplier;
        ctx.store_type = QStringLiteral("0");
        ctx.pc_name = QStringLiteral("pc-claims");
        ctx.log_id = 31;
        ctx.net_selector = QStringLiteral("2");

        // The supplier gets a row in the same table as its stores, and the one name fills both
        // name columns.
        for (const auto &[code, name] : {std::pair{StoreA, QStringLiteral("好鄰居一店")},
                                         std::pair{StoreB, QStringLiteral("好鄰居二店")},
                                         std::pair{Supplier, QStringLiteral("大同食品")}})
            exec(QStringLiteral(
                     "insert into imbran (bran_comp, bran_name, bran_bname, store_type) values (:c, :n,"
                     " :n, '3')"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
        exec(QStringLiteral("insert into ssbran (bran_comp, before_days, after_date, ctrl_by_invo_yn) values"
                            " (:s, 5, 5, 'Y')"),
             {{QStringLiteral("s"), StoreA}});
        link(StoreA, Vendor, Supplier, PasswordA);
        // A default QString is null, which link writes as SQL NULL and not as an empty text.
        link(StoreB, Vendor, Supplier, QString());
        for (const QString &store : {StoreA, StoreB, QStringLiteral("100000")})
            exec(QStringLiteral(
                     "insert into safcty (bran_comp, fcty_no, fcty_name, fcty_bname, pay_code) values"
                     " (:s, :v, '大同食品股份有限公司', '大同食品', 30)"),
                 {{QStringLiteral("s"), store}, {QStringLiteral("v"), Vendor}});
        // For i = 3 this makes slip 110101000003 over 3000 with invoice AB12345673. The single
        // digit keeps the slip number at 12 characters, so the pattern holds up to i = 9.
        for (int i = 1; i <= 6; ++i) {
            const QString no = QStringLiteral("11010100000%1").arg(i);
            source(StoreA, QStringLiteral("1"), no, 1000.0 * i);
            invoice(StoreA, no, QStringLiteral("AB1234567%1").arg(i), QStringLiteral("Y"));
        }
        source(StoreA, QStringLiteral("4"), QStringLiteral("110101400001"), 300);
        source(StoreA, QStringLiteral("K"), QStringLiteral("110101K00001"), 200);
        source(StoreA, QStringLiteral("J"), QStringLiteral("110101J00001"), 100);
    }

    // The body runs before the members are destroyed, so the global pointers are gone before the
    // clock and prompter are. Closing the connections frees their names for the next fixture.
    ~ClaimsFixture()
    {
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        SessionContext::current().reset();
        for (const QString &name : {Connections::DBS0, Connections::DBS, Connections::DBS2, OwnerConnection})
            Connections::instance().close(name);
    }

    // The supplier's connection, to be handed to the rules under test; use owner() for set-up and
    // checks.
    Db central() const { return Db(Connections::DBS0); }
    // The owner's connection sets the data up and checks it.
    static inline const QString OwnerConnection = QStringLiteral("fixture-owner");
    Db owner() const { return Db(OwnerConnection); }

    // Runs on the owner's connection and ends the program on an error, so callers need not check a
    // result.
    void exec(const QString &sql, const Params &params = {}) const
    {
        DbError e;
        if (!owner().run(sql, params, &e))
            qFatal("fixture: %s", qPrintable(e.detail()));
    }
    // Success is judged by the error object, not by the returned value, because a null value can
    // be a valid answer.
    QVariant value(const QString &sql, const Params &params = {}) const
    {
        DbError e;
        const QVariant v = owner().scalar(sql, params, &e);
        if (e)
            qFatal("fixture: %s", qPrintable(e.detail()));
        return v;
    }

    // Ties a vendor number at a store to a company. The first password is the fixed '0101'; pwd2
    // is the claim password, where a null string becomes SQL NULL but an empty one stays an empty
    // text.
    void link(const QString &store, const QString &vendor, const QString &company, const QString &pwd2) const
    {
        exec(
            QStringLiteral("insert into fctycomp (bran_comp, fcty_no, comp_no, pwd, pwd2) values (:s, :v, :c,"
                           " '0101', :p)"),
            {{QStringLiteral("s"), store},
             {QStringLiteral("v"), vendor},
             {QStringLiteral("c"), company},
             {QStringLiteral("p"),
              pwd2.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(pwd2)}});
    }

    // A source slip the store released, open for claiming, of this month's account.
    void source(const QString &store, const QString &code, const QString &no, double amount,
                const QString &vendor = Vendor, const QString &period = QStringLiteral("11512")) const
    {
        // The amount goes into the one column that fits the slip code: 1 to in_amt, 4 to
        // return_amt, K to cut_amt, J to com_price. Code 4 with 300 gives return_amt 300 and zero
        // in the others; another code would give zeros throughout. The slip date stays 1151210
        // even when a different period is passed.
        exec(QStringLiteral(
                 "insert into apsale (bran_comp, slip_code, slip_no, fcty_no, slip_date, app_yymm, pay_day,"
                 " close_yn, in_amt, return_amt, de_amt, allow_amt, cut_amt, com_price, tax_amt) values"
                 " (:s, :c, :n, :v, '1151210', :p, 30, 'P', :in, :ret, 0, 0, :cut, :com, 0)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("c"), code},
              {QStringLiteral("n"), no},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("p"), period},
              {QStringLiteral("in"), code == QLatin1String("1") ? amount : 0.0},
              {QStringLiteral("ret"), code == QLatin1String("4") ? amount : 0.0},
              {QStringLiteral("cut"), code == QLatin1String("K") ? amount : 0.0},
              {QStringLiteral("com"), code == QLatin1String("J") ? amount : 0.0}});
    }

    // Slip code '1' and the fixture's main vendor are fixed, so this suits purchase slips of that
    // vendor only.
    void invoice(const QString &store, const QString &slipNo, const QString &invoiceNo, const QString &closed,
                 const QString &type = QStringLiteral("2"), const QString &cancelled = QString()) const
    {
        exec(
            QStringLiteral("insert into ivmast (bran_comp, inv_no, slip_code, slip_no, fcty_no, inv_close_yn,"
                           " invi_type, cancel_yn) values (:s, :i, '1', :n, :v, :c, :t, :x)"),
            {{QStringLiteral("s"), store},
             {QStringLiteral("i"), invoiceNo},
             {QStringLiteral("n"), slipNo},
             {QStringLiteral("v"), Vendor},
             {QStringLiteral("c"), closed},
             {QStringLiteral("t"), type},
             {QStringLiteral("x"), cancelled}});
    }

    // Looks the slip up by number alone, so a number must not be reused at a second store. A slip
    // from source() starts as 'P'.
    QString sourceState(const QString &no) const
    {
        return Db::text(value(QStringLiteral("select close_yn from apsale where slip_no = :n"),
                              {{QStringLiteral("n"), no}}));
    }

    // Starts a new slip for `store` with the claim password and has it ready for lines.
    static bool newSlip(claims::ClaimSlipRules &rules, const QString &store, const QString &password)
    {
        // Stops at the first step that refuses. The password is typed before the vendor is left,
        // and that last step decides the result.
        if (!rules.startNew() || !rules.leaveStore(store))
            return false;
        rules.setTypedPassword(password);
        return rules.leaveVendor(Vendor);
    }

    // Appends a line and types its code, number and amount; true when it was posted.
    static bool line(claims::ClaimSlipRules &rules, const QString &code, const QString &no, double amount = 0)
    {
        // A negative row means that no line could be added, and it must not reach the calls below.
        const int row = rules.appendLine();
        if (row < 0 || !rules.leaveCode(row, code) || !rules.leaveNumber(row, no))
            return false;
        // Only code 4 uses out_amt; every other code uses in_amt, unlike the four columns of
        // source().
        rules.setAmount(row,
                        code == QLatin1String("4") ? QStringLiteral("out_amt") : QStringLiteral("in_amt"),
                        QString::number(amount));
        return rules.postLine(row);
    }
};

} // namespace ravo::test
