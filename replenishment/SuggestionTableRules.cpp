/*
 * Produces replenishment suggestions for one store and vendor and turns the quantities keyed
 * against them into a slip. The central database supplies the master data and receives the slip; a
 * local work table holds everything in between. The steps build on each other: generate fills the
 * work table, setQuantity updates its rows, and save copies the rows with a quantity above zero
 * into a header and its lines. Since save reads the work table and not the generation result, a
 * quantity has to be stored there to count. Refusals and errors go to the prompter, progress texts
 * out through messageChanged.
 */
#include "replenishment/SuggestionTableRules.h"
#include "replenishment/WorkColumns.h"

#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ravo::replenishment {

namespace {

// Meant for column and placeholder names, which are plain ASCII. Chinese texts need
// QStringLiteral, because fromLatin1 would read each of their bytes as a character of its own.
QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// Layout of the work table. Five of these columns, s_date, e_date, in_cnt, tot_day and in_t_qty,
// are not in kFilled, so the insert in writeWorkRows leaves them out.
const WorkColumn kWorkColumns[] = {
    {"bran_comp", 'C', 6},   {"slip_date", 'C', 7},    {"fcty_no", 'C', 8},     {"item_no", 'C', 15},
    {"class", 'C', 8},       {"fcty_item", 'C', 15},   {"ord_code", 'C', 1},    {"sug_qty", 'F', 0},
    {"in_amt", 'F', 0},      {"dist", 'F', 0},         {"sub_amt", 'F', 0},     {"act_qty", 'F', 0},
    {"pric", 'F', 0},        {"cost", 'F', 0},         {"gross", 'F', 0},       {"way_qty", 'F', 0},
    {"buyer", 'C', 8},       {"cmp_nam", 'C', 12},     {"s_date", 'C', 7},      {"e_date", 'C', 7},
    {"in_cnt", 'F', 0},      {"tot_day", 'F', 0},      {"sa_t_qty", 'F', 0},    {"in_t_qty", 'F', 0},
    {"ready_day", 'F', 0},   {"avg_sale_qty", 'F', 0}, {"slip_code", 'C', 1},   {"item_bname", 'C', 16},
    {"item_name", 'C', 30},  {"item_spec", 'C', 6},    {"unit_1", 'C', 2},      {"pack_qty1", 'F', 0},
    {"fcty_bname", 'C', 12}, {"recv_addr", 'C', 60},   {"bran_bname", 'C', 12},
};

// The columns a generation fills, in the order of the insert below.
const char *const kFilled[] = {
    "bran_comp", "slip_date", "fcty_no",      "item_no",    "class",      "fcty_item",
    "ord_code",  "sug_qty",   "in_amt",       "dist",       "sub_amt",    "act_qty",
    "pric",      "cost",      "gross",        "way_qty",    "buyer",      "cmp_nam",
    "sa_t_qty",  "ready_day", "avg_sale_qty", "slip_code",  "item_bname", "item_name",
    "item_spec", "unit_1",    "pack_qty1",    "fcty_bname", "recv_addr",  "bran_bname",
};

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as 0.3, and a whole number
// such as 7 as 7 without a decimal point.
QString number(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

QString SuggestionTableRules::notGrantedText(const QString &store)
{
    return QStringLiteral("您未被授權讀取[ ") + store + QStringLiteral(" ]此店家之銷售或庫存資料");
}

QString SuggestionTableRules::validDaysText(int days)
{
    return QStringLiteral("有效天數計:") + QString::number(days) + QStringLiteral("天");
}

QString SuggestionTableRules::printQuestion(const QString &slipNo)
{
    return QStringLiteral("存檔成功! 此單據號碼為「") + slipNo + QStringLiteral("」是否列印?");
}

LocalTable SuggestionTableRules::workTable(const SqlDialect &d)
{
    return workTableOf(WorkTableName, kWorkColumns, d);
}

// The prompter and the clock are kept as references, so both have to outlive this object.
SuggestionTableRules::SuggestionTableRules(const Db &central, const Db &local, Prompter &prompter,
                                           Clock &clock, QObject *parent)
    : QObject(parent), m_central(central), m_local(local), m_prompter(prompter), m_clock(clock)
{}

// An empty text is sent on like any other; that is how generate and save clear the progress text
// when they end without a result.
void SuggestionTableRules::setMessage(const QString &text)
{
    Q_EMIT messageChanged(text);
}

// Stamps the shared session with the PC's time. generate and save call this before their first
// check, so a refused attempt counts as activity too.
void SuggestionTableRules::touch()
{
    SessionContext::current().last_click_time = m_clock.pcNow();
}

void SuggestionTableRules::showDbError(const DbError &error) const
{
    m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
}

// A failed query and a missing row both give nullopt, and both have been told by then, so the
// caller only has to clear its display. A store whose row has no name still counts as found.
std::optional<QString> SuggestionTableRules::lookUpStore(const QString &store)
{
    DbError e;
    const auto rows =
        m_central.records(QStringLiteral("select bran_bname from imbran where bran_comp = :bran_comp"),
                          {{s("bran_comp"), store}}, &e, "oe030 store");
    if (e) {
        showDbError(e);
        return std::nullopt;
    }
    if (rows.empty()) {
        m_prompter.inform(UnknownStoreText);
        return std::nullopt;
    }
    return Db::text(rows.front().value(0));
}

QString SuggestionTableRules::defaultVendor(const QString &store) const
{
    // The company's first vendor number is the old default; with several store groups it often names
    // a number the typed store does not know, so the link to that store comes first.
    const QString company = SessionContext::current().bran_comp;
    // Taking the minimum makes the choice repeatable when several numbers are linked: of 00000012
    // and 00000030 the first is offered each time. No error object is passed, so a failure is not
    // reported from here.
    const QString own = Db::text(m_central.scalar(
        QStringLiteral(
            "select min(fcty_no) from fctycomp where comp_no = :comp_no and bran_comp = :bran_comp"),
        {{s("comp_no"), company}, {s("bran_comp"), store}}, nullptr, "oe030 default vendor"));
    if (!own.isEmpty())
        return own;
    return Db::text(
        m_central.scalar(QStringLiteral("select min(fcty_no) from fctycomp where comp_no = :comp_no"),
                         {{s("comp_no"), company}}, nullptr, "oe030 default vendor"));
}

std::optional<SuggestionTableRules::Vendor> SuggestionTableRules::lookUpVendor(const QString &store,
                                                                               const QString &vendor)
{
    DbError e;
    const auto rows = m_central.records(
        QStringLiteral("select fcty_bname, ord_day, ready_day from safcty where bran_comp = :bran_comp"
                       " and fcty_no = :fcty_no"),
        {{s("bran_comp"), store}, {s("fcty_no"), vendor}}, &e, "oe030 vendor");
    if (e) {
        showDbError(e);
        return std::nullopt;
    }
    if (rows.empty()) {
        m_prompter.inform(UnknownVendorText);
        return std::nullopt;
    }
    Vendor v;
    v.shortName = Db::text(rows.front().value(0));
    v.orderCycle = rows.front().value(1).toDouble();
    v.readyDays = rows.front().value(2).toDouble();
    // Here the check only informs the user: the vendor is returned even if access is refused.
    // generate runs the same check again and stops on it.
    checkAccess(store, vendor);
    return v;
}

// Has three ways to refuse, each with its own message: the query failed, the company has no link
// to the store under this vendor number, or the link lacks a grant. The caller needs no message of
// its own.
bool SuggestionTableRules::checkAccess(const QString &store, const QString &vendor)
{
    DbError e;
    const auto rows = m_central.records(
        QStringLiteral("select ctrl_code3, ctrl_code4 from fctycomp where bran_comp = :bran_comp"
                       " and comp_no = :comp_no and fcty_no = :fcty_no"),
        {{s("bran_comp"), store},
         {s("comp_no"), SessionContext::current().bran_comp},
         {s("fcty_no"), vendor}},
        &e, "oe030 access");
    if (e) {
        showDbError(e);
        return false;
    }
    if (rows.empty()) {
        m_prompter.inform(NoLinkText);
        return false;
    }
    const QLatin1String y("Y");
    // Both codes must be Y. One grant without the other is refused just like none.
    if (Db::text(rows.front().value(0)) != y || Db::text(rows.front().value(1)) != y) {
        m_prompter.inform(notGrantedText(store));
        return false;
    }
    return true;
}

SuggestionTableRules::SalesWindow SuggestionTableRules::salesWindow()
{
    ImLib &lib = ImLib::instance();
    const QString today = lib.todayRoc();
    SalesWindow w;
    w.days = SalesWeeks * 7;
    // With SalesWeeks at 4, days is 28, so start lies 31 days before today and end 3 days before
    // it.
    w.start = lib.addDaysRoc(today, -(w.days + 3));
    w.end = lib.addDaysRoc(today, -3);
    return w;
}

void SuggestionTableRules::clearWork()
{
    // The result in memory goes together with the rows, so lastResult does not go on describing a
    // table that has been emptied.
    m_result = GenerationResult{};
    m_local.run(QStringLiteral("delete from ") + WorkTableName, {}, nullptr, "oe030 empty");
}

// Checks the conditions, asks about old sales data, lets SuggestionGenerator compute the rows and
// writes them to the work table. Refused means a condition did not hold, Stopped that the user
// declined to go on with old sales, Failed a database error, and Empty a clean run without
// suggestions.
SuggestionTableRules::Outcome SuggestionTableRules::generate(Conditions &c)
{
    touch();
    // Emptying comes before the first check, so that a run which is refused or stopped does not
    // leave an earlier run's rows for save to pick up.
    clearWork();
    if (c.store.isEmpty()) {
        m_prompter.inform(NeedStoreText);
        Q_EMIT focusRequested(Field::Store);
        return Outcome::Refused;
    }
    if (c.vendor.isEmpty()) {
        m_prompter.inform(NeedVendorText);
        Q_EMIT focusRequested(Field::Vendor);
        return Outcome::Refused;
    }
    // checkAccess has already told the reason, so no second message follows.
    if (!checkAccess(c.store, c.vendor))
        return Outcome::Refused;
    // Compared as text, as the field always was.
    if (c.safety.isEmpty() || c.safety > QLatin1String("5") || c.safety == QLatin1String("0")) {
        m_prompter.inform(NeedSafetyText);
        return Outcome::Refused;
    }
    // A start without an end becomes a range of one: itemFrom 4710001 with an empty itemTo gives
    // 4710001 to 4710001. Two empty ends stay empty. The values are written into the caller's
    // conditions, so the window can show the range that was used.
    if (c.itemTo.isEmpty())
        c.itemTo = c.itemFrom;
    if (c.classTo.isEmpty())
        c.classTo = c.classFrom;

    ImLib &lib = ImLib::instance();
    const QString today = lib.todayRoc();
    const SalesWindow window = salesWindow();
    const QString cutoff = lib.addDaysRoc(today, -ChangeCutoffDays);

    DbError e;
    // The latest end date among the store's sales rows shows how far its sales have come in.
    const QString lastSale = Db::text(m_central.scalar(
        QStringLiteral("select max(end_date)  max_date from powrsa where bran_comp=:bran_comp"),
        {{s("bran_comp"), c.store}}, &e, "oe030 sales freshness"));
    if (e) {
        showDbError(e);
        return Outcome::Failed;
    }
    // window.end is 3 days before today, so the limit is 6 days before it. On the 20th, sales up
    // to the 14th go through without a question and sales up to the 13th ask first. The dates are
    // compared as text, which needs them all in the same fixed-width form; an empty last date
    // sorts before any date and asks as well.
    if (lastSale < lib.addDaysRoc(window.end, -3) && !m_prompter.confirm(StaleSalesText))
        return Outcome::Stopped;
    setMessage(validDaysText(window.days));
    setMessage(GeneratingText);

    SuggestionRequest request;
    request.store = c.store;
    request.vendor = c.vendor;
    request.itemFrom = c.itemFrom;
    request.itemTo = c.itemTo;
    request.classFrom = c.classFrom;
    request.classTo = c.classTo;
    // An empty or unreadable text becomes 0 here.
    request.readyDays = c.readyDays.toDouble();
    request.safety = c.safety.toDouble();
    request.windowDays = window.days;
    request.startDate = window.start;
    request.endDate = window.end;
    request.cutoff = cutoff;
    // writeWorkRows reads m_result, so it may run only after generate has succeeded; the
    // short-circuit sees to that. On failure clearWork removes whatever was filled so far. It is
    // given no error object, so e still holds the first cause when it is shown.
    if (!SuggestionGenerator(m_central).generate(request, &m_result, &e) || !writeWorkRows(c, window, &e)) {
        clearWork();
        showDbError(e);
        return Outcome::Failed;
    }
    // The generator's own messages are passed on only after its rows are stored, so a failed write
    // does not report them.
    for (const QString &m : std::as_const(m_result.messages))
        setMessage(m);
    setMessage(FinishedText);
    // Finding nothing is a normal end and not an error. The finished text sent just before is
    // cleared again once the user has been told.
    if (m_result.rows.empty()) {
        m_prompter.inform(NothingText);
        setMessage(QString());
        return Outcome::Empty;
    }
    return Outcome::Generated;
}

// Reads the store's address and name and the vendor's name once and repeats them in each row. save
// can then build the slip header from a single work row without going back to the master tables.
bool SuggestionTableRules::writeWorkRows(const Conditions &c, const SalesWindow &, DbError *error)
{
    const SessionContext &session = SessionContext::current();
    const auto store = m_central.records(
        QStringLiteral("select bran_addr, bran_bname from imbran where bran_comp = :bran_comp"),
        {{s("bran_comp"), c.store}}, error, "oe030 store address");
    if (error && error->isError())
        return false;
    // A store without a master row gives a blank address and name and does not stop the run.
    const QString address = store.empty() ? QString() : Db::text(store.front().value(0));
    const QString storeName = store.empty() ? QString() : Db::text(store.front().value(1));
    const QString vendorName = Db::text(m_central.scalar(
        QStringLiteral("select fcty_bname from safcty where bran_comp = :bran_comp and fcty_no = :fcty_no"),
        {{s("bran_comp"), c.store}, {s("fcty_no"), c.vendor}}, error, "oe030 vendor name"));
    if (error && error->isError())
        return false;
    const QString today = ImLib::instance().todayRoc();
    const double readyDays = c.readyDays.toDouble();

    QStringList names, marks;
    // Names and marks grow side by side, so the number of placeholders follows kFilled without
    // further care.
    for (const char *n : kFilled) {
        names << QString::fromLatin1(n);
        marks << QStringLiteral("?");
    }
    // One prepared statement for every row: a vendor with tens of thousands of items is written in
    // the time of a few hundred single inserts.
    QSqlDatabase db = m_local.database();
    // The rows share one transaction that is committed after the last insert, so a row that fails
    // in the middle keeps the whole set from being committed.
    Transaction tx(m_local);
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("insert into ") + WorkTableName + QStringLiteral(" (") +
                        names.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                        marks.join(QLatin1Char(',')) + QLatin1Char(')'))) {
        if (error)
            *error = DbError{QString(), insert.lastError().text(), insert.lastQuery(),
                             QStringLiteral("oe030 work rows")};
        return false;
    }
    // The keyed quantity starts at 0.0, so no row counts as entered until setQuantity has run for
    // it. The cost column takes the factor dist into account: a cost of 50 with dist 0.9 is stored
    // as 45, while dist 0 leaves it at 50. For 12 suggested pieces at 50 and 0.9 the amount is 12
    // * 50 * 0.9 = 540.
    for (const Suggestion &r : m_result.rows) {
        // Binding goes by position, so these thirty values must stand in exactly the order of the
        // thirty names in kFilled. A column added there needs its value at the same place here;
        // otherwise the values after it land in the wrong columns.
        const QVariantList values{
            c.store,
            today,
            c.vendor,
            r.item_no,
            r.item_class,
            r.fcty_item,
            s("Y"),
            r.sug_qty,
            r.cost,
            r.dist,
            r.sug_qty * r.cost * r.dist,
            0.0,
            r.pric,
            r.dist == 0 ? r.cost : r.cost * r.dist,
            r.gross,
            r.way_qty,
            session.user_id,
            c.readyDays.isEmpty() ? number(readyDays) : c.readyDays,
            r.sale_qty,
            readyDays,
            r.avg_sale_qty,
            SlipCode,
            r.item_nbname,
            r.item_name,
            r.item_spec,
            r.unit_1,
            r.pack_qty1,
            vendorName,
            address,
            storeName,
        };
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values.at(i));
        // The statement prepared above is run again with new values. The first row that fails ends
        // the write before the commit.
        if (!insert.exec()) {
            if (error)
                *error = DbError{QString(), insert.lastError().text(), insert.lastQuery(),
                                 QStringLiteral("oe030 work rows")};
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = DbError{QString(), db.lastError().text(), QString(), QStringLiteral("oe030 work rows")};
        return false;
    }
    return true;
}

int SuggestionTableRules::workRowCount(DbError *error) const
{
    return m_local.scalar(QStringLiteral("select count(*) from ") + WorkTableName, {}, error, "oe030 rows")
        .toInt();
}

int SuggestionTableRules::enteredCount(DbError *error) const
{
    return m_local
        .scalar(QStringLiteral("select count(*) from ") + WorkTableName +
                    QStringLiteral(" where act_qty > 0"),
                {}, error, "oe030 entered")
        .toInt();
}

// The item number is enough as a key because generate empties the table first, so it holds rows of
// one store and one vendor. A number that is not in the table changes nothing.
bool SuggestionTableRules::setQuantity(const QString &itemNo, double quantity, DbError *error)
{
    return m_local.run(QStringLiteral("update ") + WorkTableName +
                           QStringLiteral(" set act_qty = :act_qty where item_no = :item_no"),
                       {{s("act_qty"), quantity}, {s("item_no"), itemNo}}, error, "oe030 quantity");
}

bool SuggestionTableRules::beginEntry()
{
    DbError e;
    const int rows = workRowCount(&e);
    // The error is tested before the count, so a failed query is reported as such and not mistaken
    // for an empty table.
    if (e) {
        showDbError(e);
        return false;
    }
    if (rows == 0) {
        m_prompter.inform(GenerateFirstText);
        return false;
    }
    return true;
}

// Checks the keyed quantities, draws the slip number and id, writes header and lines in one
// transaction and asks about printing. The result starts out as Failed, so each early return that
// sets no outcome reports a failure.
SuggestionTableRules::SaveResult SuggestionTableRules::save(const std::function<void()> &commitPending)
{
    touch();
    SaveResult result;
    DbError e;
    // The count runs first and the error is tested after it, so a 0 that comes from a failed query
    // does not lead to this message; the error is shown further down.
    if (enteredCount(&e) == 0 && !e) {
        m_prompter.inform(EnterFirstText);
        result.outcome = SaveOutcome::NothingEntered;
        return result;
    }
    if (commitPending)
        commitPending();
    // Counted again because the pending edit may have changed the answer. If the single stored
    // quantity is 5 and the cell being edited is set to 0, the first count gives 1 and this one
    // gives 0, and no empty slip is written.
    if (!e && enteredCount(&e) == 0 && !e) {
        m_prompter.inform(NeedQuantityText);
        result.outcome = SaveOutcome::NoQuantity;
        return result;
    }
    if (e) {
        showDbError(e);
        return result;
    }
    // Sorting by item number decides the order of the slip's lines, since they are numbered as
    // they are read.
    const auto rows = m_local.records(
        QStringLiteral(
            "select bran_comp, slip_date, fcty_no, buyer, recv_addr, bran_bname, fcty_bname, item_no,"
            " item_spec, unit_1, pack_qty1, class, fcty_item, act_qty, item_bname, item_name, slip_code"
            " from ") +
            WorkTableName + QStringLiteral(" where act_qty > 0 order by item_no"),
        {}, &e, "oe030 keyed rows");
    if (e) {
        showDbError(e);
        return result;
    }
    // The count above was over zero, so there is a first row. Store, date, vendor, buyer, address
    // and names are the same in all rows of one generation, so this row can stand for the header.
    const QSqlRecord &first = rows.front();
    const QString store = Db::text(first.value(s("bran_comp")));
    setMessage(SavingText);

    // Numbers are drawn before the slip is written: their counters live on other connections, and a
    // number drawn for a save that fails afterwards simply stays unused.
    ImLib &lib = ImLib::instance();
    const QString slipNo = lib.nextSlipNo(SlipCode, store);
    const int slipId = lib.nextId(SlipCode);
    // An id of 0 or a number of six characters or fewer is taken as not drawn. The save ends here
    // as Failed, before anything is written to the slip tables.
    if (slipId == 0 || slipNo.size() <= 6) {
        setMessage(QString());
        return result;
    }

    const Params header{{s("bran_comp"), store},
                        {s("slip_code"), SlipCode},
                        {s("slip_no"), slipNo},
                        {s("slip_id"), slipId},
                        {s("slip_date"), Db::text(first.value(s("slip_date")))},
                        {s("fcty_no"), Db::text(first.value(s("fcty_no")))},
                        {s("buyer"), Db::text(first.value(s("buyer")))},
                        {s("recv_addr"), Db::text(first.value(s("recv_addr")))},
                        {s("bran_bname"), Db::text(first.value(s("bran_bname")))},
                        {s("fcty_bname"), Db::text(first.value(s("fcty_bname")))}};
    {
        // The header and its lines are one slip: a failure writes neither.
        Transaction tx(m_central);
        // The header is inserted only if the transaction has really begun. Without one, a line
        // that fails later could not take the header back with it.
        bool ok =
            tx.isActive() &&
            m_central.run(
                QStringLiteral("insert into epuslpm (bran_comp, slip_code, slip_no, slip_id, slip_date,"
                               " fcty_no, buyer, recv_addr, bran_bname, fcty_bname) values (:bran_comp,"
                               " :slip_code, :slip_no, :slip_id, :slip_date, :fcty_no, :buyer, :recv_addr,"
                               " :bran_bname, :fcty_bname)"),
                header, &e, "oe030 header");
        int seq = 0;
        // Lines are numbered from 1 without gaps: three keyed items get slip_seq 1, 2 and 3. After
        // a failure the loop stops, so e keeps the error of the statement that failed.
        for (const QSqlRecord &r : rows) {
            if (!ok)
                break;
            // The work row carries one short name, which fills both item_bname and item_nbname of
            // the line.
            const QString bname = Db::text(r.value(s("item_bname")));
            // The line's sug_qty receives the keyed act_qty. The quantity that the generation
            // suggested is not even selected above, so the slip holds what the user entered.
            ok = m_central.run(
                QStringLiteral(
                    "insert into epuslip (bran_comp, slip_code, slip_id, slip_date, slip_seq, slip_no, "
                    "fcty_no,"
                    " item_no, item_spec, unit_1, pack_qty1, class, fcty_item, sug_qty, buyer, item_bname,"
                    " item_nbname, item_name) values (:bran_comp, :slip_code, :slip_id, :slip_date, "
                    ":slip_seq,"
                    " :slip_no, :fcty_no, :item_no, :item_spec, :unit_1, :pack_qty1, :class, :fcty_item,"
                    " :sug_qty, :buyer, :item_bname, :item_nbname, :item_name)"),
                {{s("bran_comp"), store},
                 {s("slip_code"), SlipCode},
                 {s("slip_id"), slipId},
                 {s("slip_date"), Db::text(r.value(s("slip_date")))},
                 {s("slip_seq"), ++seq},
                 {s("slip_no"), slipNo},
                 {s("fcty_no"), Db::text(r.value(s("fcty_no")))},
                 {s("item_no"), Db::text(r.value(s("item_no")))},
                 {s("item_spec"), Db::text(r.value(s("item_spec")))},
                 {s("unit_1"), Db::text(r.value(s("unit_1")))},
                 {s("pack_qty1"), r.value(s("pack_qty1")).toDouble()},
                 {s("class"), Db::text(r.value(s("class")))},
                 {s("fcty_item"), Db::text(r.value(s("fcty_item")))},
                 {s("sug_qty"), r.value(s("act_qty")).toDouble()},
                 {s("buyer"), Db::text(r.value(s("buyer")))},
                 {s("item_bname"), bname},
                 {s("item_nbname"), bname},
                 {s("item_name"), Db::text(r.value(s("item_name")))}},
                &e, "oe030 line");
        }
        // All statements have succeeded at this point, so e is still empty and the reason for a
        // failed commit has to be fetched from the connection.
        if (ok && !tx.commit()) {
            ok = false;
            e.driverText = m_central.database().lastError().text();
        }
        if (!ok) {
            setMessage(QString());
            // If the transaction could not be started, no statement has filled e. This text then
            // gives the user something to read.
            if (!e.isError())
                e.userMessage = QStringLiteral("存檔失敗");
            showDbError(e);
            return result;
        }
    }
    setMessage(SavedText);
    result.outcome = SaveOutcome::Saved;
    result.slipNo = slipNo;
    // Asked after the block above has closed the transaction, so nothing is held open in the
    // database while the box waits. The work table is left as it is; clearing it is up to the
    // caller.
    result.printWanted = m_prompter.confirm(printQuestion(slipNo));
    return result;
}

} // namespace ravo::replenishment
