/*
 * Gives a quotation test a complete, known starting state and reads printed sheets back. The
 * constructor installs the clock, prompter and session, opens the named connections and then seeds
 * the central tables through exec(), so schema and connections must exist before the first insert.
 * Tests add quotation lines with line() and look at the outcome with value() and text(), all over
 * DBS0. Clock, prompter, session and connections are process-wide, so two fixtures must not be
 * alive at once; the destructor releases them for the next one. A failing statement ends the whole
 * run through qFatal instead of failing one test.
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

// One supplier's quotation session against a fresh central database: DBS0 and DBS on it, DBS2 on a
// fresh local file, a manual clock on 14 December 2026 (ROC 1151214) and a scripted prompter. The
// supplier is company 200010 (大同食品) with vendor number 20001001 at the head stores 110100 and
// 120100; vendor number 20009999 is linked to the supplier but unknown to store 120100. The platform
// catalogue holds 4710088412348 (class 01010101 餅乾); sub-categories 01010101 and 01010199 exist.
// The supplier already has 4712345000015 waiting, 4712345000022 sent back ("N"), 4712345000039
// approved and 4712345000046 refused ("D").
class QuotationsFixture
{
public:
    // Static, so that data functions can put these values in their rows before a fixture or a
    // database exists.
    static inline const QString Supplier = QStringLiteral("200010");
    static inline const QString Vendor = QStringLiteral("20001001");
    static inline const QString OtherVendor = QStringLiteral("20009999");
    static inline const QString StoreA = QStringLiteral("110100");
    static inline const QString StoreB = QStringLiteral("120100");
    static inline const QString Catalogued = QStringLiteral("4710088412348");
    static inline const QString Waiting = QStringLiteral("4712345000015");
    static inline const QString SentBack = QStringLiteral("4712345000022");
    static inline const QString Approved = QStringLiteral("4712345000039");
    static inline const QString Refused = QStringLiteral("4712345000046");

    // Dates are stored with the year counted from 1911: 2026 - 1911 = 115, hence 1151214. The
    // clock stands still until a test advances it, so stamped dates can be compared exactly.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    ScriptedPrompter prompter;

    // `engine` selects the central database only; the local one is SQLite in either case. `tag`
    // goes into both database names, so each test passes its own.
    QuotationsFixture(const QString &engine, const QString &tag)
    {
        // Comes first, so that nothing a previous test left in the session reaches the values set
        // below.
        SessionContext::current().reset();
        Clock::setCurrent(&clock);
        Prompter::setCurrent(&prompter);
        useScratchRoot();
        const DbUrl url = freshDatabase(engine, tag);
        // The schema is built over this connection before DBS opens the same URL, so DBS finds the
        // tables in place.
        const Db db = openOrFail(url, Connections::DBS0);
        DbError e;
        if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e))
            qFatal("schema: %s", qPrintable(e.detail()));
        openOrFail(url, Connections::DBS);
        // The suffix keeps this file apart from a central SQLite database with the same tag. No
        // schema is built here: a test that needs a local table creates it itself.
        openOrFail(freshDatabase(QStringLiteral("sqlite"), tag + QStringLiteral("local")), Connections::DBS2);
        ImLib::instance().initialize();
        SessionContext &ctx = SessionContext::current();
        // Gives u0200010, the value the take-over test expects in create_user_id.
        ctx.user_id = QStringLiteral("u0") + Supplier;
        ctx.bran_comp = Supplier;
        ctx.bran_name = QStringLiteral("大同食品");
        ctx.store_type = QStringLiteral("0");
        ctx.pc_name = QStringLiteral("pc-quote");
        ctx.log_id = 41;

        // Stores and supplier share one table, with one text for both name columns. A code without
        // a row here, such as 999900, is what the line tests use as an unknown store.
        for (const auto &[code, name] : {std::pair{StoreA, QStringLiteral("好鄰居總店")},
                                         std::pair{StoreB, QStringLiteral("全家福總店")},
                                         std::pair{Supplier, QStringLiteral("大同食品")}})
            exec(QStringLiteral(
                     "insert into imbran (bran_comp, bran_name, bran_bname, store_type) values (:c, :n,"
                     " :n, '3')"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
        // The pair of StoreB and OtherVendor is left out of both tables. Tests rely on that gap:
        // OtherVendor is linked to the supplier through StoreA, yet StoreB does not have it.
        for (const auto &[store, vendor] :
             {std::pair{StoreA, Vendor}, std::pair{StoreB, Vendor}, std::pair{StoreA, OtherVendor}}) {
            exec(QStringLiteral(
                     "insert into fctycomp (bran_comp, fcty_no, comp_no, pwd) values (:s, :v, :c, '0101')"),
                 {{QStringLiteral("s"), store},
                  {QStringLiteral("v"), vendor},
                  {QStringLiteral("c"), Supplier}});
            exec(QStringLiteral(
                     "insert into safcty (bran_comp, fcty_no, fcty_name, fcty_bname) values (:s, :v,"
                     " '大同食品股份有限公司', '大同食品')"),
                 {{QStringLiteral("s"), store}, {QStringLiteral("v"), vendor}});
        }
        // These are the class codes that registration accepts. 01010199 also triggers the question
        // about codes ending in 99, and 01020304 has to stay absent because tests use it as an
        // unknown class.
        for (const auto &[code, name] : {std::pair{QStringLiteral("01010101"), QStringLiteral("餅乾")},
                                         std::pair{QStringLiteral("01010199"), QStringLiteral("其他零食")}})
            exec(QStringLiteral(
                     "insert into sacomp (compare_code, compare_no, compare_name) values ('05', :c, :n)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
        // The take-over test repeats these values, among them price 45, case of 12, empty ct_class
        // and mod_date 1151101. A change here needs the same change there.
        exec(QStringLiteral(
                 "insert into imitem (bran_comp, item_no, class, ct_class, item_name, item_bname,"
                 " item_nbname, item_spec, unit_1, pack_qty1, pric, mod_date, dist_yn, tax_yn) values"
                 " ('100000', :i, '01010101', '', '大同蘇打餅乾量販包', '蘇打餅', '', '500g', '包', 12,"
                 " 45, '1151101', 'Y', 'Y')"),
             {{QStringLiteral("i"), Catalogued}});
        // Several tests expect exactly these four rows when they count imitem_sup, so another
        // seeded item would break them. ins_date lies before the clock's date.
        for (const auto &[item, verify] :
             {std::pair{Waiting, QString()}, std::pair{SentBack, QStringLiteral("N")},
              std::pair{Approved, QStringLiteral("Y")}, std::pair{Refused, QStringLiteral("D")}})
            exec(QStringLiteral(
                     "insert into imitem_sup (comp_no, item_no, class, ct_class, item_name, item_nbname,"
                     " item_bname, unit_1, pack_qty1, ins_date, verify_ok, join_ok, sup_code) values"
                     " (:c, :i, '01010101', '99999998', '大同餅乾', '大同餅乾', '大同餅乾', '包', 1,"
                     " '1151201', :v, '', 'P')"),
                 {{QStringLiteral("c"), Supplier},
                  {QStringLiteral("i"), item},
                  {QStringLiteral("v"), verify}});
    }

    // The global pointers to clock and prompter are cleared here, while both members still exist;
    // afterwards they would dangle.
    ~QuotationsFixture()
    {
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        SessionContext::current().reset();
        // The setting outlives the fixture, so a folder chosen by one test would otherwise carry
        // over to the next.
        Settings::instance().set(QStringLiteral("print/pdf_folder"), QString());
        // Frees the three names for the next fixture. Objects that use these connections must be
        // gone by now, so declare them after the fixture.
        for (const QString &name : {Connections::DBS0, Connections::DBS, Connections::DBS2})
            Connections::instance().close(name);
    }

    Db central() const { return Db(Connections::DBS0); }
    Db local() const { return Db(Connections::DBS2); }

    // Const because it changes the database and not the fixture, which lets helpers work on a
    // const reference.
    void exec(const QString &sql, const Params &params = {}) const
    {
        DbError e;
        if (!central().run(sql, params, &e))
            qFatal("fixture: %s", qPrintable(e.detail()));
    }
    // Only a reported error aborts. An empty result is handed back for the test to judge.
    QVariant value(const QString &sql, const Params &params = {}) const
    {
        DbError e;
        const QVariant v = central().scalar(sql, params, &e);
        if (e)
            qFatal("fixture: %s", qPrintable(e.detail()));
        return v;
    }
    QString text(const QString &sql, const Params &params = {}) const { return Db::text(value(sql, params)); }

    // A saved quotation line of the approved item.
    void line(const QString &item, const QString &store, const QString &vendor, const QString &sent,
              double price = 10) const
    {
        // With discount 1 and no gifts the effective cost equals the price until a test changes
        // it. `sent` goes into ctrl_code2; "S" also fills both return columns, so a test can see
        // them being cleared. create_date is 1151201, earlier than the clock, so a new stamp
        // shows.
        exec(QStringLiteral(
                 "insert into imprice_sup (comp_no, fcty_no, item_no, bran_comp, base_ord, price, dist,"
                 " trans_way, sent_bas, sent_qty, quot_type, ctrl_code2, create_date, rtn_remark,"
                 " rtn_desc) values (:c, :v, :i, :s, 1, :p, 1, 'P', 0, 0, '一般報價', :sent, '1151201',"
                 " :r, :r)"),
             {{QStringLiteral("c"), Supplier},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("i"), item},
              {QStringLiteral("s"), store},
              {QStringLiteral("p"), price},
              {QStringLiteral("sent"), sent},
              {QStringLiteral("r"), sent == QLatin1String("S") ? QStringLiteral("已收") : QString()}});
    }
};

// The text of a PDF as pdftotext reads it, without any blanks (it adds or drops them around CJK).
inline QString pdfText(const QString &pdf)
{
    // The "-" sends the text to standard output. Since blanks and line breaks are removed,
    // neighbouring cells run together: 12 followed by 0.9 becomes "120.9", and expected strings
    // must be written that way. If the program cannot start, the result is empty.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    out.remove(QRegularExpression(QStringLiteral("\\s+")));
    return out;
}

inline int pdfPages(const QString &pdf)
{
    // Takes 2 from a line such as "Pages: 2". Without that line, for instance when pdfinfo cannot
    // start, the result is -1, which no real page count equals.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace ravo::test
