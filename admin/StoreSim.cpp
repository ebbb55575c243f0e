/*
 * Writes slips for one store and one vendor into the central database, each new slip with header,
 * lines and a notice to the supplier, and then released slips with invoice records for purchases.
 * `simulateStore` first reads store, link, vendor terms, items and server time, and takes ids and
 * numbers from two counter tables only after these checks have passed. Quantities and amounts are
 * computed from ids and numbers, not drawn at random. It opens no transaction itself, so the
 * caller must hold one and roll it back on false, or counters and earlier slips stay behind.
 */
#include "admin/StoreSim.h"

#include "foundation/library/ImLib.h"

#include "admin/DemoData.h"

#include <QPair>

#include <cmath>

namespace ravo::admin {

namespace {

using Row = QList<QPair<QString, QVariant>>;

// One shared text for the columns a slip, notice or invoice record leaves blank.
const QString &emptyText()
{
    static const QString empty = QStringLiteral("");
    return empty;
}

// Returns false so that a check can refuse and leave in one statement. The text goes into the
// first field of `DbError`, whereas the row sinks put the driver's text into the second. A null
// `error` is allowed.
bool refuse(DbError *error, const QString &text)
{
    if (error)
        *error = DbError{text, QString(), QString(), QStringLiteral("StoreSim")};
    return false;
}

// The largest counter value that may still be raised: numbers end at 999900.
constexpr int kLastRaisableSlipCounter = 999899;

// One insert with every value bound; columns the table lacks are left out, so the statement follows
// the schema the database really has.
bool insertRow(const Db &db, const QString &table, const QStringList &present, const Row &row, DbError *error)
{
    // Each column name is also its placeholder, so `bran_comp` is bound as `:bran_comp`. Names are
    // compared with case, so the `Row` lists must spell them as `columnsOf` returns them. A column
    // the table lacks is dropped silently; a misspelt name in a `Row` therefore raises no error,
    // its value is just not stored.
    QStringList columns;
    QStringList marks;
    Params params;
    for (const auto &[name, value] : row) {
        if (!present.contains(name))
            continue;
        columns << name;
        marks << QLatin1Char(':') + name;
        params.insert(name, value);
    }
    return db.run(QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                  params, error, "store simulator");
}

// What a slip line needs to know about an item. The defaults of 1 for `pack` and `discount` are
// neutral factors, so an item without terms still yields usable quantities and amounts.
struct SimItem
{
    QString number;
    QString name;
    QString shortName;
    QString longShort;
    QString spec;
    QString unit;
    QString category;
    QString article;
    double pack = 1;
    double price = 0;
    double cost = 0;
    double discount = 1;
};

// `withTerms` says whether the record comes from the query joined with the vendor's terms. The
// plain item queries do not select `cost`, `dist` and `fcty_item`, so those fields are read only
// when it is true.
SimItem itemFrom(const QSqlRecord &rec, bool withTerms)
{
    SimItem it;
    it.number = Db::text(rec.value(QStringLiteral("item_no")));
    it.name = Db::text(rec.value(QStringLiteral("item_name")));
    it.shortName = Db::text(rec.value(QStringLiteral("item_bname")));
    it.longShort = Db::text(rec.value(QStringLiteral("item_nbname")));
    it.spec = Db::text(rec.value(QStringLiteral("item_spec")));
    it.unit = Db::text(rec.value(QStringLiteral("unit_1")));
    it.category = Db::text(rec.value(QStringLiteral("class")));
    // A null or zero pack becomes 1; otherwise an order quantity, which is a multiple of the pack,
    // would be 0.
    it.pack = std::max(1.0, rec.value(QStringLiteral("pack_qty1")).toDouble());
    it.price = rec.value(QStringLiteral("pric")).toDouble();
    if (withTerms) {
        it.cost = rec.value(QStringLiteral("cost")).toDouble();
        // The discount is a factor: 0.9 means ninety percent of the cost. Null or 0 counts as no
        // discount, since multiplying by it would wipe out every amount.
        const double d = rec.value(QStringLiteral("dist")).toDouble();
        it.discount = d > 0 ? d : 1;
        it.article = Db::text(rec.value(QStringLiteral("fcty_item")));
    }
    // Without a cost, 70 percent of the price is taken, rounded to two decimals: 12.34 * 70 =
    // 863.8, rounded 864, gives 8.64. Multiplying by 70 and dividing by 100 does the percentage
    // and the rounding in one go.
    if (it.cost <= 0)
        it.cost = std::round(it.price * 70.0) / 100.0;
    return it;
}

} // namespace

namespace storesim {

// Raises the counter of `idType` by one and returns the new value, or 0 on failure, which is free
// for that because ids start at 1. The update comes before the read on purpose: it locks the row
// until the transaction ends, so no other session can take the same value in between.
qint64 nextId(const Db &db, const QString &idType, DbError *error)
{
    if (idType.isEmpty()) {
        refuse(error, QStringLiteral("ID類別不可空白"));
        return 0;
    }
    // The counter is raised only while below the limit, so the limit itself is the last id given
    // out.
    const Params key{{QStringLiteral("t"), idType}, {QStringLiteral("limit"), ImLib::idLimit(idType)}};
    const int raised = db.affected(QStringLiteral("update ssidno set curr_no = curr_no + 1"
                                                  " where id_type = :t and curr_no < :limit"),
                                   key, error, "next id");
    if (raised < 0)
        return 0;
    // No row changed can mean two things: the type has no counter yet, or its counter has reached
    // the limit. The count tells them apart, so a used-up counter is refused and not started again
    // at 1.
    if (raised == 0) {
        const QVariant exists = db.scalar(QStringLiteral("select count(*) from ssidno where id_type = :t"),
                                          key, error, "next id");
        if (!exists.isValid())
            return 0;
        if (exists.toInt() > 0) {
            refuse(error, idType + QStringLiteral(":ID流水號不足"));
            return 0;
        }
        // The first use of a type creates its counter, already standing at 1 because that id is
        // handed out at once.
        if (!db.run(QStringLiteral("insert into ssidno (id_type, type_desc, curr_no) values (:t, :d, 1)"),
                    {{QStringLiteral("t"), idType}, {QStringLiteral("d"), ImLib::idTypeDescription(idType)}},
                    error, "next id"))
            return 0;
        return 1;
    }
    // Reads back what the update above wrote: a counter at 41 is now 42, and 42 is the id
    // returned.
    const QVariant v =
        db.scalar(QStringLiteral("select curr_no from ssidno where id_type = :t"), key, error, "next id");
    return v.isValid() ? v.toLongLong() : 0;
}

// Works like `nextId`, but with a counter per pair of control code and lead code, and returns the
// finished number as text. An empty string means failure, with the reason in `error`. The number
// is the lead code followed by the counter, so slips of different codes at one store may bear the
// same number; they are told apart by their slip code.
QString nextSlipNo(const Db &db, const QString &ctrlCode, const QString &leadCode, DbError *error)
{
    if (ctrlCode.isEmpty()) {
        refuse(error, QStringLiteral("單據類別不可空白"));
        return {};
    }
    if (leadCode.isEmpty()) {
        refuse(error, QStringLiteral("前置碼不可空白"));
        return {};
    }
    const Params key{{QStringLiteral("c"), ctrlCode},
                     {QStringLiteral("l"), leadCode},
                     {QStringLiteral("last"), kLastRaisableSlipCounter}};
    // The comparison includes the constant: a counter at 999899 is still raised to 999900, and one
    // at 999900 is left alone and leads to the refusal below.
    const int raised =
        db.affected(QStringLiteral("update sactrl set curr_no = curr_no + 1"
                                   " where ctrl_code = :c and lead_code = :l and curr_no <= :last"),
                    key, error, "next slip number");
    if (raised < 0)
        return {};
    // The value for a counter that is created in this call; when an existing one was raised, the
    // value read back replaces it.
    qint64 current = 1;
    if (raised == 0) {
        // Same question as in `nextId`: zero rows changed is either a missing counter or an
        // exhausted one.
        const QVariant exists =
            db.scalar(QStringLiteral("select count(*) from sactrl where ctrl_code = :c and lead_code = :l"),
                      key, error, "next slip number");
        if (!exists.isValid())
            return {};
        if (exists.toInt() > 0) {
            refuse(error, QStringLiteral("單據流水號不足 (%1 %2)").arg(ctrlCode, leadCode));
            return {};
        }
        if (!db.run(QStringLiteral("insert into sactrl (ctrl_code, lead_code, ctrl_name, curr_no)"
                                   " values (:c, :l, :n, 1)"),
                    {{QStringLiteral("c"), ctrlCode},
                     {QStringLiteral("l"), leadCode},
                     {QStringLiteral("n"), ImLib::slipControlName(ctrlCode)}},
                    error, "next slip number"))
            return {};
    } else {
        const QVariant v =
            db.scalar(QStringLiteral("select curr_no from sactrl where ctrl_code = :c and lead_code = :l"),
                      key, error, "next slip number");
        if (!v.isValid())
            return {};
        current = v.toLongLong();
    }
    // The counter is filled with zeros to six digits: lead code 123456 and counter 42 give
    // "123456000042". The limit keeps it within six digits, so a six-character store code always
    // yields twelve characters.
    return leadCode + QString::number(current).rightJustified(6, QLatin1Char('0'));
}

} // namespace storesim

// Checks first, then writes the requested slips, and returns true only when every row went in.
// `result` may be null. When false comes back, it may already list numbers of slips written before
// the failure, so its content counts only on success.
bool simulateStore(const Db &central, const StoreSimOptions &options, StoreSimResult *result, DbError *error)
{
    // Several queries below report failure only through `error`, so there must be an object to ask
    // even if the caller passed none. It is also cleared, since an old error would look like a
    // failure of the first query.
    DbError local;
    if (!error)
        error = &local;
    *error = DbError{};
    const QString store = options.store.trimmed();
    const QString vendor = options.vendor.trimmed();
    // The store code becomes the lead of the slip numbers, so its length fixes theirs.
    if (store.size() != 6)
        return refuse(error, QStringLiteral("store code must have 6 characters: \"%1\"").arg(store));
    if (vendor.size() != 8)
        return refuse(error, QStringLiteral("vendor number must have 8 characters: \"%1\"").arg(vendor));
    // Must come before the sum below, where a negative count could cancel a positive one and look
    // like "nothing to write".
    if (options.orders < 0 || options.returns < 0 || options.inquiries < 0 || options.released < 0)
        return refuse(error, QStringLiteral("slip counts must not be negative"));
    if (options.orders + options.returns + options.inquiries + options.released == 0)
        return refuse(error, QStringLiteral(
                                 "nothing to write: ask for at least one order, return, inquiry or released slip"));

    const Params storeKey{{QStringLiteral("s"), store}, {QStringLiteral("v"), vendor}};
    const auto storeRows =
        central.records(QStringLiteral("select bran_bname, bran_addr from imbran where bran_comp = :s"),
                        storeKey, error, "store simulator");
    // A failed query and an unknown store both give an empty list. The error is tested first so
    // that a database problem is not reported as a wrong store code.
    if (error->isError())
        return false;
    if (storeRows.empty())
        return refuse(error, QStringLiteral("unknown store %1").arg(store));
    const QString storeName = Db::text(storeRows.front().value(0));
    const QString storeAddress = Db::text(storeRows.front().value(1));

    // The link yields the supplier's company code, which later becomes the receiver of the
    // notices. Without a link there is nobody to notify, so nothing is written.
    const auto links =
        central.records(QStringLiteral("select comp_no from fctycomp where bran_comp = :s and fcty_no = :v"),
                        storeKey, error, "store simulator");
    if (error->isError())
        return false;
    if (links.empty())
        return refuse(error, QStringLiteral("no link between store %1 and vendor %2").arg(store, vendor));
    const QString supplier = Db::text(links.front().value(0));

    QString vendorName;
    int payDays = 30;
    // The store's own vendor record wins over the one under "100000", and the search stops at the
    // first record found. If that record has no positive `pay_code`, the 30 days set above remain;
    // the second master is not asked for them.
    for (const QString &master : {store, QStringLiteral("100000")}) {
        const auto rows = central.records(
            QStringLiteral("select fcty_bname, pay_code from safcty where bran_comp = :m and fcty_no = :v"),
            {{QStringLiteral("m"), master}, {QStringLiteral("v"), vendor}}, error, "store simulator");
        if (error->isError())
            return false;
        if (!rows.empty()) {
            vendorName = Db::text(rows.front().value(0));
            if (rows.front().value(1).toInt() > 0)
                payDays = rows.front().value(1).toInt();
            break;
        }
    }
    // `min` picks one department where there may be several, and the same one on each run. The
    // buyer below is chosen in the same way.
    const QString department = Db::text(central.scalar(
        QStringLiteral("select min(dept_no) from fydept where bran_comp = :s and fcty_no = :v"), storeKey,
        error, "store simulator"));
    if (error->isError())
        return false;
    const QString buyer =
        Db::text(central.scalar(QStringLiteral("select min(user_id) from ssuser where bran_comp = :s"),
                                storeKey, error, "store simulator"));
    if (error->isError())
        return false;

    // Items: what the store buys from this vendor, else its own item master, else the catalogue.
    QList<SimItem> items;
    // The ordering matters, because slips choose their items by position in this list; with a
    // fixed order the same id leads to the same items.
    for (const auto &rec : central.records(
             QStringLiteral(
                 "select i.item_no, i.item_name, i.item_bname, i.item_nbname, i.item_spec, i.unit_1,"
                 " i.pack_qty1, i.class, i.pric, t.cost, t.dist, t.fcty_item"
                 " from saitfc t join imitem i on (i.bran_comp = t.bran_comp and i.item_no = t.item_no)"
                 " where t.bran_comp = :s and t.fcty_no = :v and i.stok_yn = 'Y'"
                 " order by i.item_no"),
             storeKey, error, "store simulator"))
        items << itemFrom(rec, true);
    // On an error the loop simply runs over no records, so the check comes after it.
    if (error->isError())
        return false;
    // Tried only while the list is empty, first with the store's items and then with those under
    // "100000". The test stands at the top of the loop so that items found through the vendor's
    // terms skip both queries. These items have no terms and get their cost from the price.
    for (const QString &master : {store, QStringLiteral("100000")}) {
        if (!items.isEmpty())
            break;
        for (const auto &rec : central.records(
                 QStringLiteral(
                     "select item_no, item_name, item_bname, item_nbname, item_spec, unit_1, pack_qty1,"
                     " class, pric from imitem where bran_comp = :m order by item_no"),
                 {{QStringLiteral("m"), master}}, error, "store simulator"))
            items << itemFrom(rec, false);
        if (error->isError())
            return false;
    }
    // Also protects the code below, which takes remainders by `items.size()` and would otherwise
    // divide by zero.
    if (items.isEmpty())
        return refuse(error, QStringLiteral("store %1 has no items to put on a slip").arg(store));

    // One reading of the server's clock serves all rows of the run, so slips, notices and invoice
    // records agree on date and time whatever the local clock says.
    const QDateTime now = central.serverNow(error);
    if (!now.isValid()) {
        // Keeps the rule that false comes with a message: a text is added only if the query itself
        // left none.
        if (!error->isError())
            refuse(error, QStringLiteral("cannot read the server clock"));
        return false;
    }
    const QString today = demo::rocDate(now.date());
    // The column lists are read once here and not for each row; `insertRow` uses them to fit the
    // rows to the tables.
    const QStringList headerColumns = central.columnsOf(QStringLiteral("epuslpm"));
    const QStringList lineColumns = central.columnsOf(QStringLiteral("epuslip"));
    const QStringList msgColumns = central.columnsOf(QStringLiteral("msg"));
    const QString &none = emptyText();

    // The slip code with the number of slips to write under it. Orders come first, then returns,
    // then inquiries; a count of 0 skips its code without touching the counters.
    const QList<QPair<QString, int>> plan{{QStringLiteral("P"), options.orders},
                                          {QStringLiteral("4"), options.returns},
                                          {QStringLiteral("0"), options.inquiries}};
    for (const auto &[code, count] : plan) {
        for (int n = 0; n < count; ++n) {
            // Id and number come from separate counters: the id runs per slip code across stores,
            // the number per slip code and store.
            const qint64 id = storesim::nextId(central, code, error);
            if (id <= 0)
                return false;
            const QString number = storesim::nextSlipNo(central, code, store, error);
            if (number.isEmpty())
                return false;
            const bool order = code == QLatin1String("P"), ret = code == QLatin1String("4"),
                       inquiry = code == QLatin1String("0");

            // About five lines, taken in turn from the item list so consecutive slips differ.
            const int lineCount = int(std::min<qsizetype>(5, items.size()));
            // The first item depends on the id. With 20 items, id 3 starts at 21 % 20 = 1 and id 4
            // at 28 % 20 = 8.
            const qsizetype start = qsizetype((id * 7) % items.size());
            double net = 0;
            QList<Row> lines;
            // The position wraps round at the end of the list. As there are no more lines than
            // items, an item does not appear twice on one slip.
            for (int j = 0; j < lineCount; ++j) {
                const SimItem &it = items.at((start + j) % items.size());
                // `step` runs from 0 to 5. Orders take one to three packs, returns 1 to 6 pieces,
                // inquiries 10 to 50 in tens. For id 3 and j 1, `step` is 4: an order of an item
                // packed by 12 gets 12 * 2 = 24, a return 5, an inquiry 50.
                const int step = int((id + j) % 6);
                const double qty = order ? it.pack * (1 + step % 3)
                                   : ret ? double(1 + step)
                                         : double(10 * (1 + step % 5));
                // Line amounts are whole numbers and are computed from the unrounded price: 24 *
                // 8.64 * 0.9 = 186.624 becomes 187. An inquiry has no amount.
                const double amount = inquiry ? 0.0 : std::round(qty * it.cost * it.discount);
                // Rounded to two decimals for its own column, here 7.776 to 7.78. It is not used
                // for `amount`, so quantity times this value can differ slightly from the line
                // amount.
                const double unitCost = std::round(it.cost * it.discount * 100.0) / 100.0;
                // Adds the amounts already rounded, so the header's net equals the sum of its
                // lines.
                net += amount;
                // `in_amt` holds the cost before the discount and `cost` the one after it. The
                // quantity stands in `sug_qty` for each kind of slip and is repeated in `retr_qty`
                // for returns.
                lines << Row{
                    {QStringLiteral("bran_comp"), store},
                    {QStringLiteral("slip_code"), code},
                    {QStringLiteral("slip_id"), id},
                    {QStringLiteral("slip_seq"), j + 1},
                    {QStringLiteral("slip_no"), number},
                    {QStringLiteral("slip_date"), today},
                    {QStringLiteral("fcty_no"), vendor},
                    {QStringLiteral("item_no"), it.number},
                    {QStringLiteral("item_name"), it.name},
                    {QStringLiteral("item_bname"), it.shortName},
                    {QStringLiteral("item_nbname"), it.longShort},
                    {QStringLiteral("item_spec"), it.spec},
                    {QStringLiteral("unit_1"), it.unit},
                    {QStringLiteral("pack_qty1"), it.pack},
                    {QStringLiteral("class"), it.category},
                    {QStringLiteral("fcty_item"), it.article},
                    {QStringLiteral("sug_qty"), qty},
                    {QStringLiteral("in_amt"), it.cost},
                    {QStringLiteral("dist"), inquiry ? 1.0 : it.discount},
                    {QStringLiteral("down_price"), 0.0},
                    {QStringLiteral("sub_amt"), amount},
                    {QStringLiteral("act_qty"), 0.0},
                    {QStringLiteral("sent_qty"), 0.0},
                    {QStringLiteral("retr_qty"), ret ? qty : 0.0},
                    {QStringLiteral("pric"), it.price},
                    {QStringLiteral("cost"), unitCost},
                    {QStringLiteral("recv_date"), order ? demo::rocDate(now.date().addDays(3)) : none},
                    {QStringLiteral("print_yn"), none},
                    {QStringLiteral("buyer"), buyer},
                    {QStringLiteral("sent_yn"), none},
                    {QStringLiteral("item_spec_2"), inquiry ? it.spec : none},
                    {QStringLiteral("unit_m"), inquiry ? it.unit : none}};
            }
            // Five percent on the slip's net, rounded once for the whole slip: 187 gives 9.35, so
            // 9, and a total of 196.
            const double tax = inquiry ? 0.0 : std::round(net * 0.05);
            const double total = net + tax;
            // Built after the lines because it needs their sum. The header is written as already
            // verified by the buyer today. Orders ask for delivery three days from now; the other
            // kinds carry today's date there.
            const Row header{
                {QStringLiteral("bran_comp"), store},
                {QStringLiteral("slip_code"), code},
                {QStringLiteral("slip_id"), id},
                {QStringLiteral("slip_no"), number},
                {QStringLiteral("slip_date"), today},
                {QStringLiteral("req_date"), order ? demo::rocDate(now.date().addDays(3)) : today},
                {QStringLiteral("fcty_no"), vendor},
                {QStringLiteral("fcty_bname"), vendorName},
                {QStringLiteral("bran_bname"), storeName},
                {QStringLiteral("fcty_dept_no"), department},
                {QStringLiteral("app_yymm"), inquiry ? none : demo::rocYearMonth(now.date())},
                {QStringLiteral("remark"), none},
                {QStringLiteral("remark2"), none},
                {QStringLiteral("dlv_comp_no"), none},
                {QStringLiteral("dlv_fcty_no"), none},
                {QStringLiteral("nde_amt"), net},
                {QStringLiteral("de_pct"), 0.0},
                {QStringLiteral("de_amt"), 0.0},
                {QStringLiteral("com_price"), 0.0},
                {QStringLiteral("allow_amt"), 0.0},
                {QStringLiteral("tax_amt"), tax},
                {QStringLiteral("total_amt"), total},
                {QStringLiteral("cut_amt"), 0.0},
                {QStringLiteral("print_ok"), none},
                {QStringLiteral("close_yn"), none},
                {QStringLiteral("buyer"), buyer},
                {QStringLiteral("turn_ok"), none},
                {QStringLiteral("cancel_yn"), none},
                {QStringLiteral("recv_addr"), storeAddress},
                {QStringLiteral("verify_ok"), QStringLiteral("Y")},
                {QStringLiteral("verify_user"), buyer},
                {QStringLiteral("verify_date"), today},
                {QStringLiteral("reprint_cnt"), 0},
                {QStringLiteral("pay_day"), payDays},
                {QStringLiteral("invi_type"), QStringLiteral("2")},
                {QStringLiteral("msg_yn"), none}};
            // Header, lines and notice are separate statements, and a failure in between leaves
            // the slip incomplete until the caller rolls back.
            if (!insertRow(central, QStringLiteral("epuslpm"), headerColumns, header, error))
                return false;
            for (const Row &line : std::as_const(lines))
                if (!insertRow(central, QStringLiteral("epuslip"), lineColumns, line, error))
                    return false;
            // Addressed to the supplier's company, with the user left blank. `msg_type` and
            // `msg_key` repeat the slip's code and number and so tie the notice to the slip. The
            // subject is cut to 60 characters.
            const Row notice{
                {QStringLiteral("msg_type"), code},
                {QStringLiteral("msg_key"), number},
                {QStringLiteral("recv_bran_comp"), supplier},
                {QStringLiteral("recv_user_id"), none},
                {QStringLiteral("create_time"), now},
                {QStringLiteral("end_time"), now},
                {QStringLiteral("create_date"), today},
                {QStringLiteral("msg_desc"), demo::noticeSubject(storeName, code, number).left(60)},
                {QStringLiteral("msg_memo"),
                 demo::noticeBody(store, storeName, code, number, today, vendor, lineCount, total)},
                {QStringLiteral("issue_user_id"), buyer},
                {QStringLiteral("issue_bran_comp"), store},
                {QStringLiteral("read_ok"), none},
                {QStringLiteral("recv_code"), none},
                {QStringLiteral("delete_code"), none},
                {QStringLiteral("cancel_yn"), none},
                {QStringLiteral("src_msg_key"), none}};
            if (!insertRow(central, QStringLiteral("msg"), msgColumns, notice, error))
                return false;
            // Noted only after the slip, its lines and its notice have been written.
            if (result)
                result->slipNumbers << number;
        }
    }

    const QStringList saleColumns = central.columnsOf(QStringLiteral("apsale"));
    const QStringList invoiceColumns = central.columnsOf(QStringLiteral("ivmast"));
    // The codes are used in turn, so six released slips get 1, 4, K, J, 1, 4.
    static const char *const kReleased[] = {"1", "4", "K", "J"};
    for (int n = 0; n < options.released; ++n) {
        const QString code = QLatin1String(kReleased[n % 4]);
        // A purchase slip carries the number of the order it received, as in the stores' data.
        const QString number = storesim::nextSlipNo(
            central, code == QLatin1String("1") ? QStringLiteral("P") : code, store, error);
        if (number.isEmpty())
            return false;
        const bool purchase = code == QLatin1String("1");
        // Gives 500 to 2499, varied by the position and the last three digits of the number. For n
        // 0 and a number ending in 042: 42 * 31 = 1302, so the amount is 1802.
        const double amount = 500.0 + double((n * 137 + number.right(3).toInt() * 31) % 2000);
        // Only purchases carry tax here, five percent in whole numbers: 1802 gives 90.1, so 90.
        const double tax = purchase ? std::round(amount * 0.05) : 0.0;
        // The amount goes into exactly one column, chosen by the code: 1 into `in_amt`, 4 into
        // `return_amt`, K into `cut_amt`, J into `com_price`. It is positive in each case; the
        // column, not the sign, tells the kinds apart.
        const Row sale{{QStringLiteral("bran_comp"), store},
                       {QStringLiteral("slip_code"), code},
                       {QStringLiteral("slip_no"), number},
                       {QStringLiteral("fcty_no"), vendor},
                       {QStringLiteral("slip_date"), today},
                       {QStringLiteral("app_yymm"), demo::rocYearMonth(now.date())},
                       {QStringLiteral("pay_day"), payDays},
                       {QStringLiteral("close_yn"), QStringLiteral("P")},
                       {QStringLiteral("in_amt"), purchase ? amount : 0.0},
                       {QStringLiteral("return_amt"), code == QLatin1String("4") ? amount : 0.0},
                       {QStringLiteral("de_amt"), 0.0},
                       {QStringLiteral("allow_amt"), 0.0},
                       {QStringLiteral("cut_amt"), code == QLatin1String("K") ? amount : 0.0},
                       {QStringLiteral("com_price"), code == QLatin1String("J") ? amount : 0.0},
                       {QStringLiteral("tax_amt"), tax},
                       {QStringLiteral("modify_user"), buyer},
                       {QStringLiteral("modify_pc"), QStringLiteral("pos-") + store},
                       {QStringLiteral("modify_time"), now}};
        if (!insertRow(central, QStringLiteral("apsale"), saleColumns, sale, error))
            return false;
        if (purchase) {
            // Purchases fall on n 0, 4, 8 and so on, so n / 4 numbers them from 0. The remainder 2
            // picks the third, sixth and so on: n 8 and n 20 stay without an invoice.
            const bool invoiced = (n / 4) % 3 != 2;
            // The record is written either way. An invoiced one gets "ST" and the last eight
            // characters of the slip number, so "123456000042" gives "ST56000042"; the other has a
            // fixed text in place of the number and a blank date. `inv_amt` is net plus tax, 1892
            // in the example above.
            const Row invoice{{QStringLiteral("bran_comp"), store},
                              {QStringLiteral("inv_no"), invoiced ? QStringLiteral("ST") + number.right(8)
                                                                  : QStringLiteral("未開")},
                              {QStringLiteral("slip_code"), code},
                              {QStringLiteral("slip_no"), number},
                              {QStringLiteral("fcty_no"), vendor},
                              {QStringLiteral("inv_amt"), amount + tax},
                              {QStringLiteral("inv_ym"), demo::rocYearMonth(now.date())},
                              {QStringLiteral("inv_close_yn"), invoiced ? QStringLiteral("Y") : none},
                              {QStringLiteral("create_date"), today},
                              {QStringLiteral("create_user"), buyer},
                              {QStringLiteral("invi_type"), QStringLiteral("2")},
                              {QStringLiteral("inv_date"), invoiced ? today : none},
                              {QStringLiteral("recv_bran_comp"), store},
                              {QStringLiteral("inv_net_amt"), amount},
                              {QStringLiteral("inv_tax_amt"), tax},
                              {QStringLiteral("modify_time"), now},
                              {QStringLiteral("modify_user"), buyer},
                              {QStringLiteral("cancel_yn"), none}};
            if (!insertRow(central, QStringLiteral("ivmast"), invoiceColumns, invoice, error))
                return false;
        }
        // Kept in a list apart from the new slips, because these numbers belong to `apsale` rows
        // and have no header in `epuslpm` written here.
        if (result)
            result->releasedNumbers << number;
    }
    return true;
}

} // namespace ravo::admin
