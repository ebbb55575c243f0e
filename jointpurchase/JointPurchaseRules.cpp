/*
 * Searches slips and their lines in the central database, works out their totals, signs them off,
 * withdraws the signature or voids them, and mails notices about the signed ones. signOff and
 * withdraw work on copies: a prepare step checks and fills them, writeSlip stores them inside a
 * transaction, and the caller's maps change only after the commit. Each sign-off also adds a row
 * to the local oe628mailt table, which sendNotices later groups by head office and empties after
 * its mails have gone. Voided or turned slips are held back both by editRefusal and by the
 * conditions of the header updates.
 */
#include "jointpurchase/JointPurchaseRules.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/library/ImLib.h"
#include "mailbox/MessageRecords.h"
#include "platform/Settings.h"

#include <QSqlError>
#include <QSqlField>

#include <cmath>

namespace ravo::jointpurchase {

namespace {

// For plain ASCII names and SQL only; Chinese text in this code goes through QStringLiteral.
QString s(const char *latin)
{
    return QString::fromLatin1(latin);
}

// A missing column and a null both give an empty string, so callers need a single test for blank.
QString textOf(const QVariantMap &map, const char *column)
{
    return map.value(s(column)).toString().trimmed();
}

// A stored zero is not empty, since its text is "0". computeTotals and checkHeader rely on this
// difference between zero and nothing entered.
bool isEmpty(const QVariant &v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

// A row keyed by lower-case column, text trimmed of padding.
QVariantMap rowValues(const QSqlRecord &record)
{
    QVariantMap out;
    for (int i = 0; i < record.count(); ++i) {
        const QVariant v = record.value(i);
        const QString name = record.fieldName(i).toLower();
        // Nulls go through Db::text whatever their column type, so a value in the map may be text
        // although its column is numeric. Read amounts through number() rather than by their
        // stored type.
        out.insert(name, v.metaType().id() == QMetaType::QString || v.isNull() ? QVariant(Db::text(v)) : v);
    }
    return out;
}

// A missing, blank or unreadable value counts as 0. Where blank and zero must be told apart,
// isEmpty has to be asked first.
double number(const QVariantMap &map, const char *column)
{
    return map.value(s(column)).toDouble();
}

// The header columns the window changes; the others stay as the store wrote them.
const QStringList &writtenHeaderColumns()
{
    static const QStringList columns{s("buyer"),     s("slip_date"),   s("req_date"),    s("app_yymm"),
                                     s("pay_day"),   s("invi_type"),   s("pay_code"),    s("fcty_dept_no"),
                                     s("fcty_sign"), s("dlv_comp_no"), s("dlv_fcty_no"), s("nde_amt"),
                                     s("de_pct"),    s("de_amt"),      s("allow_amt"),   s("cut_amt"),
                                     s("com_price"), s("tax_amt"),     s("total_amt")};
    return columns;
}

// The written columns that writeSlip binds as numbers, where a blank becomes 0. A new numeric
// column has to be added here and to writtenHeaderColumns; in the other list alone it would be
// bound as text.
const QStringList &numericColumns()
{
    static const QStringList columns{s("pay_day"),   s("nde_amt"),   s("de_pct"),
                                     s("de_amt"),    s("allow_amt"), s("cut_amt"),
                                     s("com_price"), s("tax_amt"),   s("total_amt")};
    return columns;
}

} // namespace

WorkWindowRules::Options JointPurchaseRules::options()
{
    WorkWindowRules::Options o;
    o.programId = ProgramId;
    o.functionName = Title;
    o.lockTable = s("alslpm");
    o.lockRemark = QStringLiteral("配送建議單簽認");
    o.centralLock = false;
    o.dataConnection = Connections::DBS0;
    return o;
}

QList<LocalTable> JointPurchaseRules::localTables()
{
    return {
        {s("pu628t2"),
         s("create table pu628t2 (bran_comp varchar(6), slip_id integer, slip_seq smallint, item_no "
           "varchar(13),"
           " item_bname varchar(20), item_spec varchar(6), unit_1 varchar(2),"
           " primary key (bran_comp, slip_id, slip_seq, item_no))"),
         false},
        // seq keeps the order the slips were signed in, which is the order of the notice's lines.
        {s("oe628mailt"),
         s("create table oe628mailt (seq integer primary key, bran_comp varchar(6), slip_no varchar(12),"
           " recv_user_id varchar(8), recv_bran_comp varchar(6))"),
         false},
    };
}

// Store 100200 with slip 57 gives "100200;57". The store is trimmed, so a padded and an unpadded
// header of one slip yield the same key.
QString JointPurchaseRules::lockKey(const QVariantMap &header)
{
    return textOf(header, "bran_comp") + QLatin1Char(';') +
           QString::number(header.value(s("slip_id")).toInt());
}

JointPurchaseRules::JointPurchaseRules(const Db &central, const Db &company, const Db &local)
    : m_central(central), m_company(company), m_local(local)
{}

// The conditions are taken by value, because they are trimmed and adjusted here without touching
// the caller's. The statement grows piece by piece; its opening "1 = 1" lets each later piece
// start with "and". Slips are limited to stores and vendor numbers linked to the given company in
// fctycomp.
JointPurchaseRules::Found JointPurchaseRules::find(SlipConditions c, const QString &company,
                                                   DbError *error) const
{
    Found found;
    c.store = c.store.trimmed();
    c.vendor = c.vendor.trimmed();
    c.slipNo = c.slipNo.trimmed();
    c.slipDate = ImLib::normalizeRocDate(c.slipDate.trimmed());
    // Only the search for turned slips insists on a condition. Blanks typed into a field do not
    // count as one, because the trimming comes first.
    if (c.turned && c.store.isEmpty() && c.vendor.isEmpty() && c.slipNo.isEmpty() && c.slipDate.isEmpty()) {
        found.refusal = NeedCondition;
        return found;
    }
    // A turned slip is looked for among the signed ones, whatever the caller chose. This has to
    // happen before the statement is built, which reads signedOff.
    if (c.turned)
        c.signedOff = true;
    QString sql = s("select * from alslpm a where 1 = 1");
    // The test for a signature leaves out nulls as well as blanks, as a comparison with null is
    // not true. The opposite case must therefore ask for null itself, and so do the flag tests
    // that follow.
    sql += c.signedOff ? s(" and (a.fcty_sign > '')") : s(" and (a.fcty_sign = '' or a.fcty_sign is null)");
    sql += s(" and (a.special_yn = '' or a.special_yn is null)"
             " and (a.trans_yn <> 'Y' or a.trans_yn is null)"
             " and exists (select 1 from fctycomp f where f.bran_comp = a.bran_comp and f.fcty_no = a.fcty_no"
             " and f.comp_no = :gbran_comp)");
    Params params{{s("gbran_comp"), company.trimmed()}};
    const std::pair<const char *, QString> likes[] = {
        {"bran_comp", c.store}, {"fcty_no", c.vendor}, {"slip_no", c.slipNo}, {"slip_date", c.slipDate}};
    // Each filled condition adds a piece whose parameter bears the column's name: slip_no gives "
    // and a.slip_no like :slip_no". No wildcard is added to the value, so without one in the input
    // the whole column has to match.
    for (const auto &[column, value] : likes) {
        if (value.isEmpty())
            continue;
        sql += QStringLiteral(" and a.%1 like :%1").arg(s(column));
        params.insert(s(column), value);
    }
    sql += c.turned ? s(" and a.turn_ok = 'Y'") : s(" and (a.turn_ok <> 'Y' or a.turn_ok is null)");
    sql += s(" order by a.bran_comp, a.slip_id");
    for (const QSqlRecord &r : m_central.records(sql, params, error, "JointPurchaseRules::find"))
        found.headers.push_back(rowValues(r));
    return found;
}

// Gives nullopt when no row came back, which editRefusal turns into its own message.
std::optional<QVariantMap> JointPurchaseRules::header(const QString &store, int slipId, DbError *error) const
{
    const auto rows = m_central.records(
        s("select * from alslpm where bran_comp = :bran_comp and slip_id = :slip_id"),
        {{s("bran_comp"), store.trimmed()}, {s("slip_id"), slipId}}, error, "JointPurchaseRules::header");
    if (rows.empty())
        return std::nullopt;
    return rowValues(rows.front());
}

// Item names come from the item master rows of store 100000, and the outer join keeps a line whose
// item is not found there. The lines are then copied to the local table pu628t2 if there is a
// local database; what is returned does not depend on that copy.
std::vector<QVariantMap> JointPurchaseRules::lines(const QString &store, int slipId, DbError *error) const
{
    std::vector<QVariantMap> out;
    const Params key{{s("bran_comp"), store.trimmed()}, {s("slip_id"), slipId}};
    for (const QSqlRecord &r :
         m_central.records(s("select l.*, i.item_nbname, i.item_spec, i.unit_1 from alslip l"
                             " left outer join imitem i on (i.bran_comp = '100000' and i.item_no = l.item_no)"
                             " where l.bran_comp = :bran_comp and l.slip_id = :slip_id order by l.slip_seq"),
                           key, error, "JointPurchaseRules::lines"))
        out.push_back(rowValues(r));
    // The slip's earlier local rows must go first, or reading the same slip twice would collide on
    // the table's primary key. For the same reason nothing is inserted unless the delete
    // succeeded.
    if (m_local.isValid() &&
        m_local.run(s("delete from pu628t2 where bran_comp = :bran_comp and slip_id = :slip_id"), key)) {
        for (const QVariantMap &l : out)
            m_local.run(
                s("insert into pu628t2 (bran_comp, slip_id, slip_seq, item_no, item_bname, item_spec, unit_1)"
                  " values (:bran_comp, :slip_id, :slip_seq, :item_no, :item_bname, :item_spec, :unit_1)"),
                {{s("bran_comp"), store.trimmed()},
                 {s("slip_id"), slipId},
                 {s("slip_seq"), l.value(s("slip_seq"))},
                 {s("item_no"), textOf(l, "item_no")},
                 {s("item_bname"), textOf(l, "item_nbname")},
                 {s("item_spec"), textOf(l, "item_spec")},
                 {s("unit_1"), textOf(l, "unit_1")}});
    }
    return out;
}

// Stores and delivery companies are both looked up in imbran, vendors in safcty under store
// 100000. The delivery name is read only if the header holds a delivery company.
JointPurchaseRules::Names JointPurchaseRules::names(const QVariantMap &header, DbError *error) const
{
    Names n;
    n.store = Db::text(m_central.scalar(s("select bran_bname from imbran where bran_comp = :c"),
                                        {{s("c"), textOf(header, "bran_comp")}}, error));
    n.vendor = Db::text(
        m_central.scalar(s("select fcty_bname from safcty where bran_comp = '100000' and fcty_no = :v"),
                         {{s("v"), textOf(header, "fcty_no")}}, error));
    if (!textOf(header, "dlv_comp_no").isEmpty())
        n.delivery = Db::text(m_central.scalar(s("select bran_bname from imbran where bran_comp = :c"),
                                               {{s("c"), textOf(header, "dlv_comp_no")}}, error));
    return n;
}

// Spreads the discounted cost over all pieces, including the sent_qty ones that are not charged.
// With sug_qty 10, sent_qty 2, in_amt 60, dist 0.9 and no down_price, 540 / 12 gives "45.000".
QString JointPurchaseRules::unitPriceText(const QVariantMap &line)
{
    const double qty = number(line, "sug_qty") + number(line, "sent_qty");
    // Avoids a division by zero, and shows a line without an amount as blank rather than as a
    // price of zero.
    if (qty == 0 || number(line, "sub_amt") == 0)
        return QString();
    const double price = (number(line, "sug_qty") * number(line, "in_amt") * number(line, "dist") -
                          number(line, "down_price")) /
                         qty;
    return QString::number(price, 'f', 3);
}

// An empty result means the slip may be edited. A slip that is both voided and turned is reported
// as voided, as that test comes first. writeSlip repeats both tests in its SQL, because the slip
// can change after this header was read.
QString JointPurchaseRules::editRefusal(const std::optional<QVariantMap> &header)
{
    if (!header)
        return NothingToEdit;
    if (textOf(*header, "cancel_yn") == QLatin1String("Y"))
        return Voided;
    if (textOf(*header, "turn_ok") == QLatin1String("Y"))
        return Turned;
    return QString();
}

// A vendor without a row leaves the settings at their defaults. The values are read by position,
// so the order of the select list matters.
VendorSettings JointPurchaseRules::vendorSettings(const QString &vendor, DbError *error) const
{
    VendorSettings v;
    const auto rows = m_central.records(
        s("select check_pu_dept, pay_code from safcty where bran_comp = '100000' and fcty_no = :fcty_no"),
        {{s("fcty_no"), vendor.trimmed()}}, error, "JointPurchaseRules::vendorSettings");
    if (!rows.empty()) {
        v.check_pu_dept = Db::text(rows.front().value(0));
        v.payDays = rows.front().value(1).toDouble();
    }
    return v;
}

// Departments are read from the company connection, not the central one, and under the store's
// head office rather than the store itself. They are the list that leaveDepartment checks against.
std::vector<Department> JointPurchaseRules::departments(const QString &store, const QString &vendor,
                                                        DbError *error) const
{
    std::vector<Department> out;
    for (const QSqlRecord &r :
         m_company.records(s("select dept_no, dept_name, pay_code from fydept where bran_comp = :bran_comp"
                             " and fcty_no = :fcty_no order by dept_no"),
                           {{s("bran_comp"), headOffice(store)}, {s("fcty_no"), vendor.trimmed()}}, error,
                           "JointPurchaseRules::departments"))
        out.push_back({Db::text(r.value(0)), Db::text(r.value(1)), r.value(2).toDouble()});
    return out;
}

// Sets the payment days that belong to the department just entered and returns a message if it is
// refused. No department, or "00", takes the vendor's own days. Otherwise the header changes only
// if the vendor enforces departments and the number is in the list; a refused number leaves
// pay_day as it was.
QString JointPurchaseRules::leaveDepartment(QVariantMap &header, const std::vector<Department> &departments,
                                            const VendorSettings &settings)
{
    const QString dept = textOf(header, "fcty_dept_no");
    if (dept.isEmpty() || dept == QLatin1String("00")) {
        header.insert(s("pay_day"), settings.payDays);
        return QString();
    }
    if (settings.check_pu_dept != QLatin1String("Y"))
        return QString();
    for (const Department &d : departments) {
        if (d.dept_no == dept) {
            // A department without days of its own falls back on the vendor's: 45 against a
            // vendor's 30 gives 45, while 0 gives 30.
            header.insert(s("pay_day"), d.payDays > 0 ? d.payDays : settings.payDays);
            return QString();
        }
    }
    return QStringLiteral("輸入錯誤 --> 該廠商已被設定強制部門名稱!\r而且廠商營運部門代號 錯誤!");
}

QString JointPurchaseRules::leavePeriod(const QString &period) const
{
    if (period.trimmed().size() != 5) {
        Prompter::current().warn(QStringLiteral("請輸入帳期5碼"));
        return QStringLiteral("請輸入帳期5碼");
    }
    // The period has no day, so the first of the month is added to make a full date: 11305 is
    // checked as 1130501.
    if (!ImLib::instance().checkPeriodDate(period.trimmed() + QStringLiteral("01"), s("1")))
        return QStringLiteral("帳期錯誤");
    return QString();
}

double JointPurchaseRules::roundWhole(double v)
{
    // Halves away from zero, as the stores' own totals are rounded.
    return std::round(v);
}

double JointPurchaseRules::lineTotal(const std::vector<QVariantMap> &lines)
{
    double sum = 0;
    for (const QVariantMap &l : lines)
        sum += number(l, "sub_amt");
    // Rounded once, after adding up. Two lines of 10.4 make 20.8 and so 21, whereas rounding each
    // line first would give 20.
    return roundWhole(sum);
}

// Recomputes the header's amounts from its lines. Lines of 1000 with de_pct 5 give a de_amt of 50;
// with allow_amt 10, cut_amt 0, com_price 20 and tax_amt 48 the total is 1000 - 50 - 10 - 0 + 20 +
// 48 = 1008. Only nde_amt and de_amt are rounded, the total is not.
void JointPurchaseRules::computeTotals(QVariantMap &header, const std::vector<QVariantMap> &lines)
{
    header.insert(s("nde_amt"), lineTotal(lines));
    // Blank amounts become real zeros in the header, while values already entered stay.
    for (const char *c : {"de_pct", "allow_amt", "cut_amt", "com_price", "tax_amt"}) {
        if (isEmpty(header.value(s(c))))
            header.insert(s(c), 0.0);
    }
    const double nde = number(header, "nde_amt");
    header.insert(s("de_amt"), roundWhole(nde * number(header, "de_pct") / 100));
    header.insert(s("total_amt"), nde - number(header, "de_amt") - number(header, "allow_amt") -
                                      number(header, "cut_amt") + number(header, "com_price") +
                                      number(header, "tax_amt"));
}

// Fills in and checks the header, returning the first message that applies or an empty string. It
// changes the map even when it refuses: buyer and both dates are set before the first test. The
// prepare methods therefore hand it a copy. Tests on the entered values mostly come first, so a
// forgotten field costs no query.
QString JointPurchaseRules::checkHeader(QVariantMap &header, const QString &userId) const
{
    header.insert(s("buyer"), userId);
    header.insert(s("slip_date"), ImLib::normalizeRocDate(textOf(header, "slip_date")));
    header.insert(s("req_date"), ImLib::normalizeRocDate(textOf(header, "req_date")));
    if (textOf(header, "bran_comp").isEmpty())
        return QStringLiteral("請輸入分店碼");
    if (textOf(header, "fcty_no").isEmpty())
        return QStringLiteral("請輸入供應商編號");
    const QString period = textOf(header, "app_yymm");
    if (period.size() != 5)
        return QStringLiteral("請輸入帳期5碼");
    if (isEmpty(header.value(s("pay_day"))))
        return QStringLiteral("請輸入票期");
    if (textOf(header, "invi_type").isEmpty())
        return QStringLiteral("請輸入 發票類別");
    const QString current = ImLib::instance().todayRoc().left(5);
    // Comparing as text is enough, because the period has exactly five characters here: "11304"
    // sorts before "11305". The current month itself is accepted.
    if (period < current)
        return QStringLiteral("您輸入帳期 不可小於 ") + current;
    DbError error;
    const QVariant store = m_central.scalar(s("select count(*) from imbran where bran_comp = :c"),
                                            {{s("c"), textOf(header, "bran_comp")}}, &error);
    if (error)
        return error.text();
    // A count of zero is a wrong store number only once a database error has been ruled out above,
    // since a failed read could look the same.
    if (store.toInt() == 0)
        return QStringLiteral("[ 店別碼 ] 錯誤 : 此店碼不存在");
    const auto vendor =
        m_central.records(s("select obsolete from safcty where bran_comp = '100000' and fcty_no = :v"),
                          {{s("v"), textOf(header, "fcty_no")}}, &error);
    if (error)
        return error.text();
    if (vendor.empty())
        return QStringLiteral("[ 供應商編號 ] 錯誤 : 無此家供應商");
    if (Db::text(vendor.front().value(0)) == QLatin1String("Y"))
        return QStringLiteral("呆滯管制廠商無法輸入訂單!");
    bool ok = false;
    // Going through text lets a typed value and a number from the database pass the same test.
    // "45" is accepted and stored as the integer 45; 0, 30.5 and 1000 are refused.
    const double days = header.value(s("pay_day")).toString().trimmed().toDouble(&ok);
    if (!ok || days < 1 || days > 999 || days != std::floor(days))
        return QStringLiteral("票期 錯誤 : 請輸入 1 ~ 999");
    header.insert(s("pay_day"), int(days));
    // "00" stands for no department, just as leaveDepartment treats it.
    if (textOf(header, "fcty_dept_no").isEmpty())
        header.insert(s("fcty_dept_no"), s("00"));
    return QString();
}

// Checks a slip and fills in the signature without writing to the database. All changes are made
// on copies, and both are handed back only at the end, so a refusal at any line leaves the
// caller's header and lines untouched. An empty result means the slip is ready for writeSlip.
QStringList JointPurchaseRules::prepareSignOff(QVariantMap &header, std::vector<QVariantMap> &lines,
                                               const QString &userId) const
{
    if (header.isEmpty())
        return {NoHeader};
    if (lines.empty())
        return {NoLines};
    QVariantMap h = header;
    std::vector<QVariantMap> l = lines;
    // Read before checkHeader replaces the header's buyer with the signing user. The lines receive
    // this earlier buyer, the header the new one.
    const QString previousBuyer = textOf(h, "buyer");
    h.insert(s("fcty_sign"), userId);
    for (QVariantMap &line : l) {
        const double price = number(line, "in_amt"), dist = number(line, "dist");
        // dist is a factor above 0 and up to 1: 0.9 and 1 pass, 0 and 1.2 do not. A blank price or
        // factor reads as 0 and is refused too, and one such line stops the whole slip.
        if (price <= 0 || dist <= 0 || dist > 1)
            return {BadLine};
        for (const char *c : {"slip_no", "slip_date", "fcty_no"})
            line.insert(s(c), textOf(h, c));
        line.insert(s("buyer"), previousBuyer);
    }
    const QString failed = checkHeader(h, userId);
    if (!failed.isEmpty())
        return {failed, SaveFailed};
    header = h;
    lines = l;
    return {};
}

// Clears the signature together with the delivery company and its vendor number. The header must
// still pass checkHeader, so a slip whose period lies before the current month is refused here as
// well, and buyer becomes the user who withdraws.
QStringList JointPurchaseRules::prepareWithdrawal(QVariantMap &header, const QString &userId) const
{
    if (header.isEmpty())
        return {NoHeader};
    QVariantMap h = header;
    for (const char *c : {"fcty_sign", "dlv_comp_no", "dlv_fcty_no"})
        h.insert(s(c), QString());
    const QString failed = checkHeader(h, userId);
    if (!failed.isEmpty())
        return {failed, WithdrawFailed};
    header = h;
    return {};
}

// Writes the lines first and the header last, and returns true only if each update hit exactly one
// row. A false result can come after some lines were already updated, so the caller must run it
// inside a transaction and commit only on true. With no lines, just the header is written.
bool JointPurchaseRules::writeSlip(const Db &db, const QVariantMap &header,
                                   const std::vector<QVariantMap> &lines, DbError *error)
{
    for (const QVariantMap &line : lines) {
        const int rows =
            db.affected(s("update alslip set slip_no = :slip_no, slip_date = :slip_date, fcty_no = :fcty_no, "
                          "buyer = :buyer"
                          " where bran_comp = :bran_comp and slip_id = :slip_id and slip_seq = :slip_seq"),
                        {{s("slip_no"), textOf(line, "slip_no")},
                         {s("slip_date"), textOf(line, "slip_date")},
                         {s("fcty_no"), textOf(line, "fcty_no")},
                         {s("buyer"), textOf(line, "buyer")},
                         {s("bran_comp"), textOf(line, "bran_comp")},
                         {s("slip_id"), line.value(s("slip_id")).toInt()},
                         {s("slip_seq"), line.value(s("slip_seq")).toInt()}},
                        error, "JointPurchaseRules::writeSlip");
        // No row means the line has disappeared since it was read; the slip is then not stored in
        // part.
        if (rows != 1)
            return false;
    }
    // Column names from the fixed list; a slip turned into an order or voided meanwhile is not written.
    QStringList assignments;
    Params params{{s("bran_comp"), textOf(header, "bran_comp")},
                  {s("slip_id"), header.value(s("slip_id")).toInt()}};
    // Each column becomes an assignment with a parameter of the same name, such as "pay_day =
    // :pay_day". A column missing from the header is still written, as 0 or as an empty text, so
    // the header passed in has to be complete.
    for (const QString &c : writtenHeaderColumns()) {
        assignments << QStringLiteral("%1 = :%1").arg(c);
        const QVariant v = header.value(c);
        params.insert(c, numericColumns().contains(c) ? QVariant(v.toDouble())
                                                      : QVariant(v.toString().trimmed()));
    }
    const int rows =
        db.affected(QStringLiteral("update alslpm set %1 where bran_comp = :bran_comp and slip_id = :slip_id"
                                   " and (cancel_yn <> 'Y' or cancel_yn is null)"
                                   " and (turn_ok <> 'Y' or turn_ok is null)")
                        .arg(assignments.join(QStringLiteral(", "))),
                    params, error, "JointPurchaseRules::writeSlip");
    if (rows == 1)
        return true;
    // No row was updated although the database reported no error, so the conditions did not match
    // and the user gets that reason. A genuine database error keeps its own text.
    if (error && !error->isError())
        error->userMessage = QStringLiteral("此單據已經作廢或轉檔 , 無法存檔!");
    return false;
}

// Notes a signed slip for sendNotices, addressed to the main buyer of the store's head office. seq
// is not supplied, so the local database has to number the row itself.
bool JointPurchaseRules::listForNotice(const QVariantMap &header, DbError *error)
{
    const QString office = headOffice(textOf(header, "bran_comp"));
    const QString buyer = Db::text(
        m_central.scalar(s("select main_buyer from imbran where bran_comp = :c"), {{s("c"), office}}, error));
    return m_local.run(s("insert into oe628mailt (bran_comp, slip_no, recv_user_id, recv_bran_comp)"
                         " values (:bran_comp, :slip_no, :recv_user_id, :recv_bran_comp)"),
                       {{s("bran_comp"), textOf(header, "bran_comp")},
                        {s("slip_no"), textOf(header, "slip_no")},
                        {s("recv_user_id"), buyer},
                        {s("recv_bran_comp"), office}},
                       error, "JointPurchaseRules::listForNotice");
}

// Returns an empty list on success and the messages to show otherwise. The caller's header and
// lines take the new values only once the commit has succeeded, so they keep matching what is
// stored.
QStringList JointPurchaseRules::signOff(QVariantMap &header, std::vector<QVariantMap> &lines,
                                        const QString &userId, DbError *error)
{
    QVariantMap h = header;
    std::vector<QVariantMap> l = lines;
    const QStringList refused = prepareSignOff(h, l, userId);
    if (!refused.isEmpty())
        return refused;
    Transaction tx(m_central);
    // The order counts: nothing is written without an active transaction, and nothing is committed
    // unless writeSlip stored every part.
    if (!tx.isActive() || !writeSlip(m_central, h, l, error) || !tx.commit())
        return {SaveFailed};
    header = h;
    lines = l;
    // Comes after the commit, so that no notice is listed for a slip that was not signed. If
    // listing fails, the sign-off still stands and the result is still a success.
    listForNotice(header, error);
    return {};
}

// Follows the same pattern as signOff, but lists no notice.
QStringList JointPurchaseRules::withdraw(QVariantMap &header, const QString &userId, DbError *error)
{
    QVariantMap h = header;
    const QStringList refused = prepareWithdrawal(h, userId);
    if (!refused.isEmpty())
        return refused;
    Transaction tx(m_central);
    // The empty list leaves the slip's lines as they are; withdrawing changes only the header.
    if (!tx.isActive() || !writeSlip(m_central, h, {}, error) || !tx.commit())
        return {WithdrawFailed};
    header = h;
    return {};
}

// True only if this call voided the slip. A slip already voided or turned matches no row and gives
// false without a database error, so the caller has to tell the two cases apart by the error.
bool JointPurchaseRules::voidSlip(const QVariantMap &header, DbError *error)
{
    return m_central.affected(
               s("update alslpm set cancel_yn = 'Y' where bran_comp = :bran_comp and slip_id = :slip_id"
                 " and (cancel_yn <> 'Y' or cancel_yn is null) and (turn_ok <> 'Y' or turn_ok is null)"),
               {{s("bran_comp"), textOf(header, "bran_comp")},
                {s("slip_id"), header.value(s("slip_id")).toInt()}},
               error, "JointPurchaseRules::voidSlip") == 1;
}

// Offers the supplier's own company and those linked to it in aldlvm, as far as the store has a
// vendor number for them in fctycomp. The outer joins keep a company whose vendor name or area
// text is missing.
std::vector<DeliveryCompany>
JointPurchaseRules::deliveryCompanies(const QString &store, const QString &supplier, DbError *error) const
{
    std::vector<DeliveryCompany> out;
    for (const QSqlRecord &r : m_central.records(
             s("select distinct a.comp_no, a.fcty_no, b.bran_bname, f.fcty_bname, e.code_desc"
               " from fctycomp a"
               " join imbran b on (b.bran_comp = a.comp_no)"
               " left outer join safcty f on (f.bran_comp = a.bran_comp and f.fcty_no = a.fcty_no)"
               " left outer join imcode e on (e.code_no = b.area_code and e.code_type = '6')"
               " where a.bran_comp = :bran_comp"
               " and (a.comp_no = :supp_comp_no"
               " or exists (select * from aldlvm c where c.supp_comp_no = :supp_comp_no and c.dlv_comp_no = "
               "a.comp_no))"
               " order by a.comp_no, a.fcty_no"),
             {{s("bran_comp"), store.trimmed()}, {s("supp_comp_no"), supplier.trimmed()}}, error,
             "JointPurchaseRules::deliveryCompanies")) {
        // Position 3, the vendor name, is skipped here because it is not a field of its own and
        // only extends the name below.
        DeliveryCompany d{Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)),
                          Db::text(r.value(4))};
        const QString vendorName = Db::text(r.value(3));
        // The vendor name is added only where it says something new: "A" with vendor name "B"
        // becomes "A (B )", while equal names are shown once.
        if (!vendorName.isEmpty() && vendorName != d.name)
            d.name += QStringLiteral(" (") + vendorName + QStringLiteral(" )");
        out.push_back(d);
    }
    return out;
}

// Read on each call, so a changed setting works for the next mail; a blank one falls back to the
// fixed user number.
QString JointPurchaseRules::copyRecipient()
{
    const QString user = Settings::instance().value(s("joint_purchase/copy_user_id")).trimmed();
    return user.isEmpty() ? s("u0890000") : user;
}

// Sends one mail per head office to its main buyer, plus a copy of each to the copy recipient, and
// returns the number of mails sent, copies included. Two offices that both have a main buyer make
// 4 mails; if one has none, 3.
int JointPurchaseRules::sendNotices(const QString &userId, const QString &company, DbError *error)
{
    const auto rows = m_local.records(
        s("select bran_comp, slip_no, recv_user_id, recv_bran_comp from oe628mailt order by seq"), {}, error,
        "JointPurchaseRules::sendNotices");
    // Head offices in the order their first slip was signed, each with its slips in order.
    QStringList offices;
    // A QHash has no fixed order, which is why the offices are also kept in a list. The recipient
    // comes from an office's first row; later rows only add their line to the text.
    QHash<QString, QString> text, recipient;
    for (const QSqlRecord &r : rows) {
        const QString office = Db::text(r.value(3));
        if (!offices.contains(office)) {
            offices << office;
            recipient.insert(office, Db::text(r.value(2)));
        }
        text[office] += QStringLiteral("\r") + QStringLiteral("店碼:") + Db::text(r.value(0)) +
                        QStringLiteral("    ") + QStringLiteral("單號:") + Db::text(r.value(1));
    }
    // This table is not among those of localTables, so it is created on first use.
    m_local.run(s("create table if not exists mailtmp (end_time varchar(30), issue_user_id varchar(8),"
                  " issue_bran_comp varchar(6), recv_user_id varchar(8), recv_bran_comp varchar(6),"
                  " msg_desc varchar(60), msg_memo text, msg_key varchar(20), recv_code varchar(1),"
                  " recv_time varchar(30), primary key (end_time, issue_user_id))"));
    MessageRecords records(m_central);
    int sent = 0;
    // Sends one mail and stores its backup copy, returning false if the mail did not go. Only a
    // mail that was sent is counted and copied.
    auto send = [&](const QString &to, const QString &body) {
        OutgoingMail mail;
        mail.issue_user_id = userId;
        mail.issue_bran_comp = company;
        mail.recipients = {to};
        mail.msg_desc = NoticeSubject;
        mail.body = body;
        // Taken once, so that the mail and its backup copy bear the same time.
        const QDateTime now = Clock::current().pcNow();
        mail.create_time = mail.end_time = now;
        const std::optional<SentMail> done = records.sendMail(mail, error);
        if (!done)
            return false;
        ++sent;
        // The sender's backup copy of the mail, as the mailbox keeps it.
        m_local.run(s("insert into mailtmp (end_time, issue_user_id, msg_key, issue_bran_comp, recv_user_id,"
                      " recv_bran_comp, msg_desc, msg_memo) values (:end_time, :issue_user_id, :msg_key,"
                      " :issue_bran_comp, :recv_user_id, :recv_bran_comp, :msg_desc, :msg_memo)"),
                    {{s("end_time"), now.toString(s("yyyy-MM-dd HH:mm:ss"))},
                     {s("issue_user_id"), userId},
                     {s("msg_key"), done->keys.value(0)},
                     {s("issue_bran_comp"), company},
                     {s("recv_user_id"), to},
                     {s("recv_bran_comp"), MessageRecords::recipientCompany(to)},
                     {s("msg_desc"), NoticeSubject},
                     {s("msg_memo"), body}});
        // The backup table's key is the sender with a time in whole seconds, so two mails in the
        // same second would collide. The pause gives the next mail a new second.
        ImLib::waitSeconds(1);
        return true;
    };
    // The first failed mail ends the run and returns the count so far. The rows in oe628mailt then
    // stay, including those of offices already served.
    for (const QString &office : std::as_const(offices)) {
        const QString body = QStringLiteral("配送建議單簽認 : \r") + text.value(office);
        // A head office without a main buyer has nobody to read the notice; the copy still goes.
        if (!recipient.value(office).isEmpty() && !send(recipient.value(office), body))
            return sent;
        if (!send(copyRecipient(), body))
            return sent;
    }
    // Reached only if no mail failed, so the listed slips are dropped once all their notices are
    // out.
    m_local.run(s("delete from oe628mailt"));
    return sent;
}

} // namespace ravo::jointpurchase
