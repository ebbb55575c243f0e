/*
 * Sets up one supplier session for a test and takes it down again. The constructor installs the
 * clock, prompter and notice handler as shared hooks, creates the databases, opens the named
 * connections and fills the session context; the destructor undoes this. Test data goes in through
 * the owner's connection, the code under test works on the supplier's connections, and the reading
 * helpers fetch the outcome through the owner again. Hooks, session context and connection names
 * are shared by the process, so two fixtures must not live at once, and objects using the prompter
 * or clock must die first. A database error in a helper ends the run through qFatal.
 */
#pragma once

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"

#include <QDir>
#include <QTest>

namespace ravo::test {

// One supplier session against a fresh central database: DBS0 and DBS on it, DBS2 on a fresh local
// file, a manual clock whose server and PC dates differ (so a test sees which one a column got), a
// scripted prompter and a scripted timed notice. The supplier is company 200010 with vendor number
// 20001001 at stores 110101 and 110102.
class OrdersFixture
{
public:
    // Serves three purposes that have to agree: the session's company, the company on the links to
    // the stores, and the receiver of the notices that slip() writes.
    static inline const QString Supplier = QStringLiteral("200010");
    static inline const QString Vendor = QStringLiteral("20001001");
    static inline const QString StoreA = QStringLiteral("110101");
    static inline const QString StoreB = QStringLiteral("110102");
    // Belongs to the link of store A only. The constructor gives store B's link, which has the
    // same vendor number, a different one, so a test can type a password that exists but is wrong
    // for the slip.
    static inline const QString Password = QStringLiteral("0101");
    // Server date 2026-12-14 (ROC 1151214); the PC's clock is a day behind.
    static inline const QString ServerToday = QStringLiteral("1151214");

    // The constructor moves only the PC side with setPcNow. A column holding 1151214 therefore
    // came from the server date and one holding 2026-12-13 17:45:10 from the PC.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30))};
    ScriptedPrompter prompter;
    // Filled by the handler the constructor installs, in the order the notices appear.
    QStringList notices;
    // The owner's connection sets the data up and checks it; the windows use the user's login.
    static inline const QString OwnerConnection = QStringLiteral("fixture-owner");
    DbUrl centralUrl;
    // The same database as centralUrl, reached with the supplier's login instead of the owner's.
    DbUrl userUrl;
    DbUrl localUrl;
    QString root;

    // The order matters: hooks and session reset come first, then the database and its schema,
    // then the supplier's login and connections, and last the rows, which need the tables and the
    // owner's connection. The tag goes into the database names, and engine chooses only the
    // central database, since the local one is always sqlite.
    OrdersFixture(const QString &engine, const QString &tag)
    {
        SessionContext::current().reset();
        clock.setPcNow(QDateTime(QDate(2026, 12, 13), QTime(17, 45, 10)));
        Clock::setCurrent(&clock);
        Prompter::setCurrent(&prompter);
        // The handler captures this, so it must not outlive the fixture; the destructor removes it
        // before anything else.
        setTimedNoticeHandler([this](const QString &text) {
            notices << text;
            return 1;
        });
        root = useScratchRoot();
        // Exchange files of an earlier test in this process would look like this test's.
        QDir work(WinPath::map(QStringLiteral("c:\\ravo\\ravopc\\")));
        // The dot pattern together with QDir::Hidden also catches files whose name starts with a
        // dot, which a plain listing leaves out. entryList returns a finished list, so removing
        // files inside the loop does not disturb it.
        for (const QString &file :
             work.entryList({QStringLiteral("*.dbf"), QStringLiteral(".*.dbf")}, QDir::Files | QDir::Hidden))
            work.remove(file);
        centralUrl = freshDatabase(engine, tag);
        const Db db = openOrFail(centralUrl, OwnerConnection);
        DbError e;
        // The database is new, so this upgrade creates the tables. It has to run before the store,
        // link and vendor rows below are inserted.
        if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e))
            qFatal("schema: %s", qPrintable(e.detail()));
        // The windows work under the supplier's own login, as the programs do.
        userUrl = userLogin(centralUrl, Supplier);
        // DBS0 and DBS are two names for the same central database, both under the supplier's
        // login, so what is written through one can be read through the other once it is
        // committed.
        openOrFail(userUrl, Connections::DBS0);
        openOrFail(userUrl, Connections::DBS);
        // The suffix keeps the local database apart from the central one when that is sqlite as
        // well and would otherwise get the same tag.
        localUrl = freshDatabase(QStringLiteral("sqlite"), tag + QStringLiteral("local"));
        openOrFail(localUrl, Connections::DBS2);

        ImLib::instance().initialize();
        SessionContext &ctx = SessionContext::current();
        // Gives u0200010, the value the tests expect in get_user after a pick-up.
        ctx.user_id = QStringLiteral("u0") + Supplier;
        ctx.user_name = QStringLiteral("王小明");
        ctx.bran_comp = Supplier;
        ctx.pc_name = QStringLiteral("pc-orders");
        // Locks held by somebody else must carry a different id_no; the lock test uses 99.
        ctx.log_id = 21;
        ctx.net_selector = QStringLiteral("2");

        store(StoreA, QStringLiteral("好鄰居一店"));
        store(StoreB, QStringLiteral("好鄰居二店"));
        link(StoreA, Vendor, Supplier, Password);
        // Same vendor number and company as the link above but another password: a password
        // belongs to one link, not to the supplier as a whole.
        link(StoreB, Vendor, Supplier, QStringLiteral("0102"));
        vendorMaster(QStringLiteral("100000"), Vendor, QStringLiteral("大同食品股份有限公司"));
    }

    // Undoes the constructor's changes to shared objects, so that the next fixture in the process
    // starts from the same state. The clock and the prompter are members, so the pointers to them
    // are cleared here, before the members are destroyed.
    ~OrdersFixture()
    {
        setTimedNoticeHandler(nullptr);
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        SessionContext::current().reset();
        // Settings is one shared object, so a folder set by one test would otherwise carry over to
        // the next.
        Settings::instance().set(QStringLiteral("print/pdf_folder"), QString());
        // The next fixture opens these same four names on other databases, so each has to be
        // closed here.
        for (const QString &name : {Connections::DBS0, Connections::DBS, Connections::DBS2, OwnerConnection})
            Connections::instance().close(name);
    }

    // The three accessors build a Db from a connection name, so they work only while the fixture
    // is alive. Code under test gets central(), with the supplier's rights; set-up and checks use
    // owner().
    Db central() const { return Db(Connections::DBS0); }
    Db owner() const { return Db(OwnerConnection); }
    Db local() const { return Db(Connections::DBS2); }

    // Stops the whole run on an error, because a test going on with half its data would fail later
    // in a place that says nothing about the cause.
    static void exec(const Db &db, const QString &sql, const Params &params = {})
    {
        DbError e;
        if (!db.run(sql, params, &e))
            qFatal("fixture: %s", qPrintable(e.detail()));
    }
    // Reads over the owner's connection rather than the one under test, so a check sees what the
    // rules really committed. An SQL error ends the run instead of passing for an empty value.
    QVariant value(const QString &sql, const Params &params = {}) const
    {
        DbError e;
        const QVariant v = owner().scalar(sql, params, &e);
        if (e)
            qFatal("fixture: %s", qPrintable(e.detail()));
        return v;
    }
    // Turns the value into text, so that tests can compare a column that was never filled with an
    // empty QString.
    QString text(const QString &sql, const Params &params = {}) const { return Db::text(value(sql, params)); }

    // The full name is the short name plus a company suffix; address, phone and fax are the same
    // for every store, so tests cannot tell stores apart by them.
    void store(const QString &code, const QString &shortName)
    {
        exec(owner(),
             QStringLiteral(
                 "insert into imbran (bran_comp, bran_name, bran_bname, store_type, bran_addr, bran_tel,"
                 " bran_fax) values (:c, :n, :b, '3', :a, '02-2345678', '02-2345679')"),
             {{QStringLiteral("c"), code},
              {QStringLiteral("n"), shortName + QStringLiteral("股份有限公司")},
              {QStringLiteral("b"), shortName},
              {QStringLiteral("a"), QStringLiteral("台北市中山區南京東路一段1號")}});
    }

    // Ties a store, a vendor number and a company together with the pick-up password. A store may
    // have several links, even to one company: seedQueryData gives store A a second vendor number
    // with its own password.
    void link(const QString &store, const QString &vendor, const QString &company, const QString &pwd)
    {
        exec(
            owner(),
            QStringLiteral("insert into fctycomp (bran_comp, fcty_no, comp_no, pwd) values (:s, :v, :c, :p)"),
            {{QStringLiteral("s"), store},
             {QStringLiteral("v"), vendor},
             {QStringLiteral("c"), company},
             {QStringLiteral("p"), pwd}});
    }

    // The short name is the first four characters of the name, so 大同食品股份有限公司 becomes 大同食品.
    void vendorMaster(const QString &company, const QString &vendor, const QString &name,
                      const QString &payWay = QStringLiteral("M"),
                      const QString &invoice = QStringLiteral("2"),
                      const QString &trade = QStringLiteral("P"))
    {
        exec(owner(),
             QStringLiteral(
                 "insert into safcty (bran_comp, fcty_no, fcty_name, fcty_bname, comp_addr, comp_tel,"
                 " fax_no, pay_way, invi_type, trans_way, pay_code) values (:c, :v, :n, :b,"
                 " '新北市板橋區文化路二段5號', '02-8765432', '02-8765433', :pw, :it, :tw, 30)"),
             {{QStringLiteral("c"), company},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("n"), name},
              {QStringLiteral("b"), name.left(4)},
              {QStringLiteral("pw"), payWay},
              {QStringLiteral("it"), invoice},
              {QStringLiteral("tw"), trade}});
    }

    // The defaults describe an open, unprinted order of store A with three lines and a notice. A
    // test sets only what differs, and assigns Slip{} before describing the next one so that no
    // earlier field carries over.
    struct Slip
    {
        QString store = StoreA;
        QString code = QStringLiteral("P");
        // Header and lines both carry store, code and id, so several slips of one store and code
        // need different ids. An order and a return may share an id because their codes differ.
        int id = 1;
        // Has no default; the caller must set it, since the notice, the lookups and the export
        // file name are all built on it.
        QString no;
        QString date = QStringLiteral("1151210");
        QString vendor = Vendor;
        // Set together with dlvVendor for a joint purchase delivered by a distributor; vendor then
        // names the slip's own vendor, which may belong to another company.
        QString dlvComp;
        QString dlvVendor;
        // Left empty, this and getDate are stored as NULL, while closeYn is bound as it stands.
        QString printOk;
        QString getDate;
        QString closeYn;
        QString remark = QStringLiteral("請於上午送達");
        // One line is written per entry; an empty list gives a header without lines.
        QList<int> seqs{1, 2, 3};
        bool notice = true;
    };

    // A header, its lines (item names, quantities and amounts follow the line number) and the store's
    // notice of it.
    void slip(const Slip &s)
    {
        // The header amounts are fixed at 600 + 30 = 630 whatever the lines hold. The three
        // default lines add up to 100.5 + 201 + 301.5 = 603, so header and lines must not be
        // checked against each other.
        exec(owner(),
             QStringLiteral(
                 "insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, slip_date, req_date, fcty_no,"
                 " fcty_bname, bran_bname, fcty_dept_no, app_yymm, remark, remark2, dlv_comp_no,"
                 " dlv_fcty_no, nde_amt, tax_amt, total_amt, print_ok, get_date, close_yn, buyer)"
                 " values (:bran_comp, :slip_code, :slip_id, :slip_no, :slip_date, '1151217', :fcty_no,"
                 " '大同', '好鄰居', '01', '11512', :remark, '', :dlv_comp_no, :dlv_fcty_no, 600, 30,"
                 " 630, :print_ok, :get_date, :close_yn, 'u1110101')"),
             {{QStringLiteral("bran_comp"), s.store},
              {QStringLiteral("slip_code"), s.code},
              {QStringLiteral("slip_id"), s.id},
              {QStringLiteral("slip_no"), s.no},
              {QStringLiteral("slip_date"), s.date},
              {QStringLiteral("fcty_no"), s.vendor},
              {QStringLiteral("remark"), s.remark},
              {QStringLiteral("dlv_comp_no"), s.dlvComp},
              {QStringLiteral("dlv_fcty_no"), s.dlvVendor},
              {QStringLiteral("print_ok"), s.printOk.isEmpty() ? QVariant() : QVariant(s.printOk)},
              {QStringLiteral("get_date"), s.getDate.isEmpty() ? QVariant() : QVariant(s.getDate)},
              {QStringLiteral("close_yn"), s.closeYn}});
        for (int seq : s.seqs) {
            exec(
                owner(),
                QStringLiteral(
                    "insert into epuslip (bran_comp, slip_code, slip_id, slip_seq, slip_no, slip_date,"
                    " fcty_no, item_no, item_name, item_bname, item_nbname, item_spec, unit_1, pack_qty1,"
                    " class, fcty_item, sug_qty, in_amt, dist, down_price, sub_amt, sent_qty, buyer,"
                    " sent_yn) values (:bran_comp, :slip_code, :slip_id, :seq, :slip_no, :slip_date,"
                    " :fcty_no, :item_no, :item_name, :item_bname, :item_nbname, ' 12入 ', '箱', 12,"
                    " 'A01', :fcty_item, :qty, 18.5, 1, 0, :amt, :sent, 'u1110101', :sent_yn)"),
                {{QStringLiteral("bran_comp"), s.store},
                 {QStringLiteral("slip_code"), s.code},
                 {QStringLiteral("slip_id"), s.id},
                 {QStringLiteral("seq"), seq},
                 {QStringLiteral("slip_no"), s.no},
                 {QStringLiteral("slip_date"), s.date},
                 {QStringLiteral("fcty_no"), s.vendor},
                 {QStringLiteral("item_no"), QStringLiteral("471000000%1").arg(seq, 4, 10, QLatin1Char('0'))},
                 {QStringLiteral("item_name"), QStringLiteral("大同純麥土司%1號").arg(seq)},
                 {QStringLiteral("item_bname"), QStringLiteral("土司%1").arg(seq)},
                 {QStringLiteral("item_nbname"), seq % 2 ? QStringLiteral("純麥土司%1").arg(seq) : QString()},
                 {QStringLiteral("fcty_item"), QStringLiteral("DT-%1").arg(seq)},
                 {QStringLiteral("qty"), double(seq * 2)},
                 {QStringLiteral("amt"), seq * 100.5},
                 {QStringLiteral("sent"), seq == 2 ? 1.0 : 0.0},
                 {QStringLiteral("sent_yn"), seq == 2 ? QStringLiteral("Y") : QString()}});
        }
        // The notice is keyed by slip code and number, so an order and a return with the same
        // number have one each.
        if (s.notice)
            exec(owner(),
                 QStringLiteral(
                     "insert into msg (msg_type, msg_key, recv_bran_comp, msg_desc) values (:t, :k, :r,"
                     " '新訂單')"),
                 {{QStringLiteral("t"), s.code},
                  {QStringLiteral("k"), s.no},
                  {QStringLiteral("r"), Supplier}});
    }

    int notices_of(const QString &code, const QString &no) const
    {
        return value(QStringLiteral("select count(*) from msg where msg_type = :t and msg_key = :k"),
                     {{QStringLiteral("t"), code}, {QStringLiteral("k"), no}})
            .toInt();
    }

    // The column name is put into the SQL text, as a column cannot be a bound parameter; pass only
    // names written in the test itself.
    QString header(const QString &column, const QString &store, const QString &code, const QString &no) const
    {
        return text(
            QStringLiteral("select %1 from epuslpm where bran_comp = :s and slip_code = :c and slip_no = :n")
                .arg(column),
            {{QStringLiteral("s"), store}, {QStringLiteral("c"), code}, {QStringLiteral("n"), no}});
    }

    // Deletes before inserting, so repeated calls replace the limit. An invalid QVariant leaves no
    // row at all, which differs from a stored 0.
    void setPrintLimit(const QVariant &max)
    {
        exec(owner(), QStringLiteral("delete from ssprog where program_id = 'oe022'"));
        if (max.isValid())
            exec(owner(),
                 QStringLiteral("insert into ssprog (program_id, max_qry_cnt) values ('oe022', :m)"),
                 {{QStringLiteral("m"), max}});
    }

    // Makes every update of the slip `slipNo` fail inside the database, as a lost connection or a
    // constraint would.
    void refuseUpdatesOf(const QString &slipNo)
    {
        const Db db = owner();
        // Trigger syntax differs between the engines: PostgreSQL needs a separate function, SQLite
        // raises the error inside the trigger body. The number is written into the text because a
        // trigger definition takes no bound parameters. The names are fixed, so a second call on
        // the same database would end the run.
        if (db.dialect().isPostgreSQL()) {
            exec(db, QStringLiteral("create function refuse_update() returns trigger language plpgsql as"
                                    " $$ begin raise exception 'refused by the test'; end $$"));
            exec(db, QStringLiteral("create trigger refuse_update before update on epuslpm for each row"
                                    " when (new.slip_no = '%1') execute function refuse_update()")
                         .arg(slipNo));
        } else {
            exec(db, QStringLiteral(
                         "create trigger refuse_update before update on epuslpm for each row"
                         " when new.slip_no = '%1' begin select raise(abort, 'refused by the test'); end")
                         .arg(slipNo));
        }
    }

    // Plants a lock as another user on another PC would hold it. The key joins store, code and
    // number with semicolons, such as 110101;P;110101000001, and logId must differ from the
    // session's 21 for the lock to count as somebody else's.
    void holdLock(const QString &key, int logId)
    {
        exec(owner(),
             QStringLiteral(
                 "insert into sslock (table_id, key_value, lock_user_id, prog_id, lock_pc, remark, id_no,"
                 " lock_time) values ('epuslpm', :k, 'u0299999', 'oe021', 'pc-other', '取單', :id, :t)"),
             {{QStringLiteral("k"), key},
              {QStringLiteral("id"), logId},
              {QStringLiteral("t"), clock.serverNow()}});
    }
};

} // namespace ravo::test
