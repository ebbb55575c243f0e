/*
 * Sets up the databases, the session and the process-wide clock and prompter that a sales window
 * needs, and undoes the global parts on destruction. The constructor builds the schema over an
 * owner connection, opens the supplier's connections and then seeds four stores and two area
 * codes. Tests add links, items, sales and stock through small insert helpers that all go through
 * exec() on the owner connection, while central() reads under the supplier's login. Since clock,
 * prompter, session and connection names are global, only one fixture may be alive at a time. A
 * separate helper reads the text of a printed PDF.
 */
#pragma once

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "platform/Settings.h"
#include "tests/common/TestDatabases.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace ravo::test {

// One supplier session against a fresh central database for the sales windows: supplier 200010 with
// vendor numbers 20001001 and 20001002; group 1101 with its head store 110100 and branches 110101 to
// 110103; a competitor 200020 with vendor number 20002001 at the same stores. Server date 2026-12-14
// (ROC 1151214).
class SalesFixture
{
public:
    static inline const QString Supplier = QStringLiteral("200010");
    static inline const QString Competitor = QStringLiteral("200020");
    static inline const QString Vendor = QStringLiteral("20001001");
    static inline const QString Vendor2 = QStringLiteral("20001002");
    static inline const QString CompetitorVendor = QStringLiteral("20002001");
    static inline const QString Head = QStringLiteral("110100");
    static inline const QString StoreA = QStringLiteral("110101");
    static inline const QString StoreB = QStringLiteral("110102");
    static inline const QString StoreC = QStringLiteral("110103");
    // ROC year 2026 - 1911 = 115, followed by month and day. It must name the same day as the
    // clock below, so change both together.
    static inline const QString Today = QStringLiteral("1151214");

    // The global Clock and Prompter are given the addresses of these members, so the fixture must
    // outlive every window that uses them.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 15))};
    ScriptedPrompter prompter;
    DbUrl centralUrl;

    SalesFixture(const QString &engine, const QString &tag)
    {
        // Clears session values that an earlier test in the same process may have left.
        SessionContext::current().reset();
        Clock::setCurrent(&clock);
        Prompter::setCurrent(&prompter);
        useScratchRoot();
        centralUrl = freshDatabase(engine, tag);
        // This connection stays open under its name after the local handle is gone; exec() uses it
        // for all later inserts.
        const Db db = openOrFail(centralUrl, OwnerConnection);
        DbError e;
        // A constructor cannot report a failed check to Qt Test, so a broken setup ends the
        // process with the database's message.
        if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e))
            qFatal("schema: %s", qPrintable(e.detail()));
        // The windows work under the supplier's own login, as the programs do.
        const DbUrl userUrl = userLogin(centralUrl, Supplier);
        // Two named connections under the same login to the same central database.
        openOrFail(userUrl, Connections::DBS0);
        openOrFail(userUrl, Connections::DBS);
        // The third connection goes to SQLite whatever engine is being tested; the "local" suffix
        // keeps its tag apart from the central one.
        openOrFail(freshDatabase(QStringLiteral("sqlite"), tag + QStringLiteral("local")), Connections::DBS2);
        ImLib::instance().initialize();
        SessionContext &ctx = SessionContext::current();
        ctx.user_id = QStringLiteral("u0") + Supplier;
        ctx.bran_comp = Supplier;
        ctx.bran_name = QStringLiteral("大同食品");
        ctx.store_type = QStringLiteral("0");
        ctx.pc_name = QStringLiteral("pc-sales");

        // The head store names itself as its parent and the branches name the head. Head and
        // StoreA lie in area 01, StoreB and StoreC in 02, and StoreC differs from the other
        // branches in store type, so filters on either have something to separate.
        store(Head, QStringLiteral("好鄰居總部"), QStringLiteral("1"), Head, QStringLiteral("01"));
        store(StoreA, QStringLiteral("好鄰居一店"), QStringLiteral("3"), Head, QStringLiteral("01"));
        store(StoreB, QStringLiteral("好鄰居二店"), QStringLiteral("3"), Head, QStringLiteral("02"));
        store(StoreC, QStringLiteral("好鄰居三店"), QStringLiteral("2"), Head, QStringLiteral("02"));
        // The code_no values match the area codes given to the stores above.
        exec(QStringLiteral("insert into imcode (code_type, code_no, code_desc) values ('6', '01', '北區'),"
                            " ('6', '02', '南區')"));
    }

    ~SalesFixture()
    {
        // Clock and prompter are members and die right after this body, so the global pointers
        // have to be cleared first.
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        SessionContext::current().reset();
        // Settings outlive the fixture; emptying the folder keeps a test's print target from
        // reaching the next one.
        Settings::instance().set(QStringLiteral("print/pdf_folder"), QString());
        // Closing by name frees the names for the next fixture, which opens its own databases
        // under the same ones.
        for (const QString &name : {Connections::DBS0, Connections::DBS, Connections::DBS2, OwnerConnection})
            Connections::instance().close(name);
    }

    // Reads with the supplier's login, as the windows do, so a result here is what that login gets
    // to see.
    Db central() const { return Db(Connections::DBS0); }
    // The owner's connection sets the data up and checks it.
    static inline const QString OwnerConnection = QStringLiteral("fixture-owner");
    Db owner() const { return Db(OwnerConnection); }

    // Failure ends the test program through qFatal, so the insert helpers below return nothing and
    // a test need not check them.
    void exec(const QString &sql, const Params &params = {}) const
    {
        DbError e;
        if (!owner().run(sql, params, &e))
            qFatal("fixture: %s", qPrintable(e.detail()));
    }

    void store(const QString &code, const QString &name, const QString &type, const QString &parent,
               const QString &area) const
    {
        // One name fills both columns: 好鄰居一店 is stored as the short name and, with 股份有限公司 added,
        // as the full one.
        exec(QStringLiteral(
                 "insert into imbran (bran_comp, bran_name, bran_bname, parent_comp, store_type, area_code)"
                 " values (:c, :n, :b, :p, :t, :a)"),
             {{QStringLiteral("c"), code},
              {QStringLiteral("n"), name + QStringLiteral("股份有限公司")},
              {QStringLiteral("b"), name},
              {QStringLiteral("p"), parent},
              {QStringLiteral("t"), type},
              {QStringLiteral("a"), area}});
    }

    // A store link with its grants ("Y" or anything else).
    void link(const QString &store, const QString &vendor, const QString &sales, const QString &stock,
              const QString &company = Supplier) const
    {
        // The sales grant goes to ctrl_code3 and the stock grant to ctrl_code4. The company is not
        // derived from the vendor number, so a competitor's link needs Competitor passed along
        // with CompetitorVendor.
        exec(QStringLiteral("insert into fctycomp (bran_comp, fcty_no, comp_no, ctrl_code3, ctrl_code4)"
                            " values (:s, :v, :c, :g3, :g4)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("c"), company},
              {QStringLiteral("g3"), sales},
              {QStringLiteral("g4"), stock}});
    }

    // An item of a store under a vendor number: item master and the store's vendor item.
    void item(const QString &store, const QString &itemNo, const QString &name,
              const QString &vendor = Vendor, const QString &category = QStringLiteral("01001001")) const
    {
        // The guard lets one item be added again for a second vendor number: the master row is
        // written once and keeps the name and category of the first call, while a later call only
        // adds its vendor row.
        exec(QStringLiteral("insert into imitem (bran_comp, item_no, class, item_bname, item_spec, unit_1)"
                            " select :s, :i, :k, :n, '600ml', '瓶' where not exists"
                            " (select 1 from imitem where bran_comp = :s and item_no = :i)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("i"), itemNo},
              {QStringLiteral("k"), category},
              {QStringLiteral("n"), name}});
        // The vendor's item number is DT- plus the last four characters, so 4710001234 becomes
        // DT-1234. Items that share those four get the same number; choose different endings when
        // a test searches by it.
        exec(QStringLiteral(
                 "insert into saitfc (bran_comp, item_no, fcty_no, fcty_item) values (:s, :i, :v, :a)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("i"), itemNo},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("a"), QStringLiteral("DT-") + itemNo.right(4)}});
    }

    void periodSales(const QString &store, const QString &itemNo, double qty, const QString &vendor = Vendor,
                     const QString &start = QStringLiteral("1151116"),
                     const QString &end = QStringLiteral("1151213")) const
    {
        // The default period is the 28 days up to the day before Today, 15 in November and 13 in
        // December. The amount is always 35 per piece, so a quantity of 10 gives 350; the
        // remaining figures are fixed.
        exec(QStringLiteral("insert into powrsa (bran_comp, item_no, fcty_no, start_date, end_date, sale_qty,"
                            " sale_amt, s_sale_qty, s_sale_amt, total_expt, s_total_expt)"
                            " values (:s, :i, :v, :a, :b, :q, :amt, 1, 1, 90, 1)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("i"), itemNo},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("a"), start},
              {QStringLiteral("b"), end},
              {QStringLiteral("q"), qty},
              {QStringLiteral("amt"), qty * 35}});
    }

    void monthSales(const QString &month, const QString &store, const QString &itemNo, double qty,
                    const QString &vendor = Vendor) const
    {
        // The month comes as ROC year and month, so 11511 gives 1151101 to 1151128. Day 28 exists
        // in every month, February included.
        exec(QStringLiteral(
                 "insert into powrsb (sale_ym, bran_comp, item_no, fcty_no, start_date, end_date, sale_qty)"
                 " values (:m, :s, :i, :v, :a, :b, :q)"),
             {{QStringLiteral("m"), month},
              {QStringLiteral("a"), month + QStringLiteral("01")},
              {QStringLiteral("b"), month + QStringLiteral("28")},
              {QStringLiteral("s"), store},
              {QStringLiteral("i"), itemNo},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("q"), qty}});
    }

    void stock(const QString &store, const QString &itemNo, double qty) const
    {
        // The same quantity goes into both columns, so a test cannot tell from the number which of
        // them a window shows.
        exec(QStringLiteral(
                 "insert into imbaln (bran_comp, item_no, baln_qty, on_hand_qty) values (:s, :i, :q, :q)"),
             {{QStringLiteral("s"), store}, {QStringLiteral("i"), itemNo}, {QStringLiteral("q"), qty}});
    }

    void receipt(const QString &store, const QString &itemNo, double qty, const QString &slipDate,
                 const QVariant &nextIn = QVariant()) const
    {
        // The default for the next date is an empty QVariant and not an empty string, so "no date"
        // stays distinct from a blank text.
        exec(QStringLiteral("insert into chsabal (bran_comp, item_no, n_in_date, in_qty, slip_date)"
                            " values (:s, :i, :n, :q, :d)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("i"), itemNo},
              {QStringLiteral("n"), nextIn},
              {QStringLiteral("q"), qty},
              {QStringLiteral("d"), slipDate}});
    }

    void upload(const QString &store, const QString &itemNo, const QString &day, double qty, int ctrlNum = 1,
                const QString &hhmm = QStringLiteral("0930")) const
    {
        // The default time 0930 lies before the fixture clock's 10:15. Pass another ctrlNum or
        // hhmm to tell several uploads of one day apart.
        exec(QStringLiteral("insert into saonli (bran_comp, item_no, datx, last_hhmm, sale_qty, ctrl_num)"
                            " values (:s, :i, :d, :h, :q, :n)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("i"), itemNo},
              {QStringLiteral("d"), day},
              {QStringLiteral("h"), hhmm},
              {QStringLiteral("q"), qty},
              {QStringLiteral("n"), ctrlNum}});
    }

    void category(const QString &kind, const QString &code, const QString &name, const QString &parent) const
    {
        // Rows form a tree through f_compare_no, which takes the parent's code as given; the
        // helper does not check that the parent exists.
        exec(QStringLiteral("insert into sacomp (compare_code, compare_no, compare_name, f_compare_no)"
                            " values (:k, :c, :n, :p)"),
             {{QStringLiteral("k"), kind},
              {QStringLiteral("c"), code},
              {QStringLiteral("n"), name},
              {QStringLiteral("p"), parent}});
    }

    void vendorName(const QString &company, const QString &vendor, const QString &shortName) const
    {
        // The short name is written to both name columns.
        exec(QStringLiteral(
                 "insert into safcty (bran_comp, fcty_no, fcty_name, fcty_bname) values (:c, :v, :n, :n)"),
             {{QStringLiteral("c"), company},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("n"), shortName}});
    }

    int count(const QString &table) const
    {
        // A table name cannot be bound as a parameter, so it is joined into the statement and has
        // to be a fixed name from the test. Seeded rows count too: imbran already holds the four
        // stores.
        return central().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
};

// The text of a PDF as pdftotext reads it, without any blanks (it adds or drops them around CJK).
inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Line breaks go as well, so neighbouring columns run together: 10 next to 350 reads 10350.
    // Expected text has to be written without blanks, such as 累計3250.
    out.remove(QRegularExpression(QStringLiteral("\\s+")));
    return out;
}

} // namespace ravo::test
