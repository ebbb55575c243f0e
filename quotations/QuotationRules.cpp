/*
 * Runs the entry of new items and of the quotation lines that offer them to stores: checks, SQL
 * and state, without widgets. A query fills a list of item numbers; moving in it loads one item
 * into a map and its lines into an editable model, and signals tell the listener what to redraw or
 * focus. Item and lines have separate modes: "Q" browsing, "A" adding, "E" editing, and for the
 * item also "0" for nothing loaded. Edits stay in memory until a save, which checks again, writes
 * in a transaction and reloads. Stored lines are then marked "R" in ctrl_code2 for sending.
 */
#include "quotations/QuotationRules.h"

#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <cmath>

namespace ravo::quotations {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The text ends inside the where clause, so loadLines can append further "and" conditions and the
// order. The outer join keeps a line whose store code has no imbran row; its bran_bname is then
// null. hope_price and rtn_date are read but not written, whereas rtn_remark and rtn_desc are also
// written, which is how the blanks set by editLine reach the table.
const QString kLineSelect = QStringLiteral(
    "select p.bran_comp, b.bran_bname, p.fcty_no, p.cust_item, p.base_ord, p.price, p.dist, p.trans_way,"
    " p.sent_bas, p.sent_qty, p.quot_type, p.ctrl_code2, p.rtn_remark, p.rtn_desc, p.hope_price, p.rtn_date,"
    " p.comp_no, p.item_no, p.create_date, p.modify_time"
    " from imprice_sup p left outer join imbran b on (b.bran_comp = p.bran_comp)"
    " where p.comp_no = :comp_no and p.item_no = :item_no");

// Columns a save writes; the store name and the store's answers are never written from here.
const QStringList kLineWritten{
    QStringLiteral("comp_no"),    QStringLiteral("fcty_no"),     QStringLiteral("item_no"),
    QStringLiteral("bran_comp"),  QStringLiteral("cust_item"),   QStringLiteral("base_ord"),
    QStringLiteral("price"),      QStringLiteral("dist"),        QStringLiteral("trans_way"),
    QStringLiteral("sent_bas"),   QStringLiteral("sent_qty"),    QStringLiteral("quot_type"),
    QStringLiteral("ctrl_code2"), QStringLiteral("create_date"), QStringLiteral("modify_time"),
    QStringLiteral("rtn_remark"), QStringLiteral("rtn_desc"),
};
const QStringList kLineNumbers{QStringLiteral("base_ord"), QStringLiteral("price"), QStringLiteral("dist"),
                               QStringLiteral("sent_bas"), QStringLiteral("sent_qty")};

bool isBlank(const QVariant &v)
{
    return Db::text(v).isEmpty();
}

double number(const QVariant &v)
{
    return Db::text(v).toDouble();
}

// A blank becomes a null of type double, so the column is stored as NULL and not as 0; "12.5"
// becomes 12.5 and "0" stays a real zero.
QVariant numberOrNull(const QVariant &v)
{
    return isBlank(v) ? QVariant(QMetaType::fromType<double>()) : QVariant(number(v));
}

// The gift quantities are compared as whole numbers, as typed into the store's own system.
bool giftsExceedBase(const QVariant &qty, const QVariant &base)
{
    // With 2.9 free on a base of 2 both sides are cut to 2 and the line passes; 3 on 2.9 compares
    // 3 with 2 and is refused. A blank counts as 0, so 1 free with no base is refused too.
    return std::trunc(number(qty)) > std::trunc(number(base));
}

// Accepts 0.10 to 1.00. The margin of 1e-9 lets through a value such as 0.0999999999 that
// arithmetic left a hair below the limit, while 0.09 still fails.
bool validDiscount(double d)
{
    return d >= 0.1 - 1e-9 && d <= 1.0 + 1e-9;
}

} // namespace

const QStringList &QuotationRules::itemEntryFields()
{
    static const QStringList fields{QStringLiteral("item_no"),   QStringLiteral("class"),
                                    QStringLiteral("item_name"), QStringLiteral("item_nbname"),
                                    QStringLiteral("item_spec"), QStringLiteral("unit_1"),
                                    QStringLiteral("pack_qty1")};
    return fields;
}

// loadLines hands this list to the model as its editable columns. Other parts of a line, such as
// the store name, the sent mark and the dates, are set by the code here.
const QStringList &QuotationRules::lineEntryFields()
{
    static const QStringList fields{QStringLiteral("bran_comp"), QStringLiteral("fcty_no"),
                                    QStringLiteral("cust_item"), QStringLiteral("base_ord"),
                                    QStringLiteral("price"),     QStringLiteral("dist"),
                                    QStringLiteral("trans_way"), QStringLiteral("sent_bas"),
                                    QStringLiteral("sent_qty"),  QStringLiteral("quot_type")};
    return fields;
}

QuotationRules::QuotationRules(const Db &central, Prompter &prompter, Clock &clock, QObject *parent)
    : QObject(parent), m_db(central), m_prompter(prompter), m_clock(clock)
{}

QString QuotationRules::today() const
{
    return ImLib::toRocDate(m_clock.serverNow());
}

// Shows the warning first and only then asks for the focus; with Focus::None no focus signal is
// sent. It returns false in every case, so that a check can end with "return refuse(...)".
bool QuotationRules::refuse(const QString &text, Focus focus, const QString &lineField)
{
    m_prompter.warn(text);
    if (focus != Focus::None)
        Q_EMIT focusRequested(focus, lineField);
    return false;
}

// The log gets the technical detail, the user only the text passed in. Like refuse it returns
// false for use in a return statement.
bool QuotationRules::dbFailed(const DbError &error, const QString &text)
{
    qWarning("oe040: %s", qPrintable(error.detail()));
    m_prompter.show(text, Prompter::Ok, Prompter::Error);
    return false;
}

void QuotationRules::setMode(const QString &mode)
{
    m_mode = mode;
    Q_EMIT modeChanged();
}

// Going to "Q" forgets the open row and locks the model; "A" and "E" unlock it and leave m_lineRow
// to the caller. Changing modes through this method keeps the mode, the lock and m_lineRow in
// step.
void QuotationRules::setLineMode(const QString &mode)
{
    m_lineMode = mode;
    if (mode == QLatin1String("Q"))
        m_lineRow = -1;
    m_lines.setReadOnly(mode == QLatin1String("Q"));
    Q_EMIT modeChanged();
}

QList<std::pair<QString, QString>> QuotationRules::itemsToCorrect(DbError *error) const
{
    QList<std::pair<QString, QString>> out;
    for (const QSqlRecord &r :
         m_db.records(QStringLiteral("select item_no,verify_ok from imitem_sup where comp_no = :comp_no and"
                                     " verify_ok = 'N' order by item_no"),
                      {{QStringLiteral("comp_no"), SessionContext::current().bran_comp}}, error))
        out.append({Db::text(r.value(0)), Db::text(r.value(1))});
    return out;
}

// Clears the shown item before reading, so nothing of the old result survives a failed or empty
// search. The join reaches the lines only for the vendor and store conditions, and distinct folds
// an item with several lines into one hit. Without those two conditions an item that has no line
// yet is found as well; with either of them it drops out, because its joined columns are null.
bool QuotationRules::query(const QString &barcode, const QString &vendor, const QString &store, Choice choice)
{
    m_item.clear();
    m_lines.clear();
    m_result.clear();
    m_index = -1;
    Q_EMIT statusChanged(s("查詢中..."));
    QString sql = QStringLiteral("select distinct a.comp_no,a.item_no from imitem_sup a "
                                 "left outer join imprice_sup b on (a.comp_no = b.comp_no "
                                 "and a.item_no = b.item_no) where a.comp_no = :comp_no");
    Params p{{QStringLiteral("comp_no"), SessionContext::current().bran_comp}};
    // The typed text is the pattern as it stands, so "%" and "_" work as the users know them.
    if (!barcode.isEmpty()) {
        sql += QStringLiteral(" and a.item_no like :item_no");
        p.insert(QStringLiteral("item_no"), barcode);
    }
    if (!store.isEmpty()) {
        sql += QStringLiteral(" and b.bran_comp like :bran_comp");
        p.insert(QStringLiteral("bran_comp"), store);
    }
    if (!vendor.isEmpty()) {
        sql += QStringLiteral(" and b.fcty_no like :fcty_no");
        p.insert(QStringLiteral("fcty_no"), vendor);
    }
    // Unapproved covers "N" and "K" only; an item whose verify_ok is blank or "D" turns up just
    // when neither of these two choices applies.
    if (choice == Choice::Unapproved)
        sql += QStringLiteral(" and (a.verify_ok ='N' or a.verify_ok ='K')");
    else if (choice == Choice::Approved)
        sql += QStringLiteral(" and a.verify_ok ='Y'");
    sql += QStringLiteral(" order by a.item_no");
    DbError e;
    const auto rows = m_db.records(sql, p, &e);
    if (e) {
        setMode(QStringLiteral("0"));
        return dbFailed(e, e.text());
    }
    // Set before moveTo, since loadLines applies the same patterns to the lines: a search for
    // store 0101 shows each item with its lines for that store alone.
    m_vendorFilter = vendor;
    m_storeFilter = store;
    for (const QSqlRecord &r : rows)
        m_result << Db::text(r.value(1));
    if (m_result.isEmpty()) {
        Q_EMIT statusChanged(QString());
        m_prompter.inform(s("找不到資料 !"));
        setMode(QStringLiteral("0"));
        Q_EMIT itemChanged();
        return false;
    }
    Q_EMIT statusChanged(s("計選出: ") + QString::number(m_result.size()) + s(" 筆"));
    Q_EMIT hintChanged(s("若要瀏覽其他筆資料 , 請用【第一筆】【上筆】【下筆】【最末筆】來查看!"));
    setMode(QStringLiteral("Q"));
    moveTo(0);
    return true;
}

// An index outside the result is ignored, so a step before the first or past the last item leaves
// the current one in place.
void QuotationRules::moveTo(int index)
{
    if (index < 0 || index >= m_result.size())
        return;
    m_index = index;
    loadItem(m_result.at(index));
    Q_EMIT itemChanged();
    Q_EMIT modeChanged();
}

// Reads the item row again and then its lines. Unsaved values in m_item are dropped, which is what
// cancel relies on. A row that no longer exists leaves m_item empty, loadLines then empties the
// lines, and the method still returns true; false means the database failed.
bool QuotationRules::loadItem(const QString &barcode)
{
    DbError e;
    const auto rows = m_db.records(QStringLiteral("select * from imitem_sup where comp_no = :comp_no and"
                                                  " item_no = :item_no"),
                                   {{QStringLiteral("comp_no"), SessionContext::current().bran_comp},
                                    {QStringLiteral("item_no"), barcode}},
                                   &e);
    m_item.clear();
    m_itemIsNew = false;
    if (e)
        return dbFailed(e, e.text());
    if (!rows.empty()) {
        const QSqlRecord &r = rows.front();
        // Keys are lower-cased because the rest of the class looks fields up by lower-case name,
        // whatever case the driver reports.
        for (int c = 0; c < r.count(); ++c)
            m_item.insert(r.fieldName(c).toLower(), r.value(c));
    }
    return loadLines();
}

// Replaces the model's rows with the stored ones, narrowed by the patterns of the last query. The
// editable columns and the lock are set again after each load. With no item there is nothing to
// read, and the model is emptied.
bool QuotationRules::loadLines()
{
    if (m_item.isEmpty()) {
        m_lines.clear();
        return true;
    }
    QString sql = kLineSelect;
    Params p{{QStringLiteral("comp_no"), itemText(QStringLiteral("comp_no"))},
             {QStringLiteral("item_no"), itemText(QStringLiteral("item_no"))}};
    if (!m_vendorFilter.isEmpty()) {
        sql += QStringLiteral(" and p.fcty_no like :fcty_no");
        p.insert(QStringLiteral("fcty_no"), m_vendorFilter);
    }
    if (!m_storeFilter.isEmpty()) {
        sql += QStringLiteral(" and p.bran_comp like :bran_comp");
        p.insert(QStringLiteral("bran_comp"), m_storeFilter);
    }
    sql += QStringLiteral(" order by p.bran_comp, p.fcty_no");
    DbError e;
    if (!m_lines.load(m_db, sql, p, &e))
        return dbFailed(e, e.text());
    m_lines.setEditableFields(lineEntryFields());
    m_lines.setReadOnly(m_lineMode == QLatin1String("Q"));
    return true;
}

void QuotationRules::setItemValue(const QString &field, const QVariant &value)
{
    m_item.insert(field, value);
}

QString QuotationRules::className(const QString &code) const
{
    if (code.isEmpty())
        return QString();
    return Db::text(m_db.scalar(QStringLiteral("select compare_name from sacomp where compare_code = '05' and"
                                               " compare_no = :code"),
                                {{QStringLiteral("code"), code}}));
}

bool QuotationRules::subCategoryExists(const QString &code) const
{
    return m_db.scalar(QStringLiteral(
                           "select count(*) from sacomp where compare_code = '05' and compare_no = :code"),
                       {{QStringLiteral("code"), code}})
               .toInt() > 0;
}

// Prepares an empty item that exists only in memory: m_itemIsNew makes saveItem insert rather than
// update and makes cancel clear everything instead of reloading. comp_no is filled now because it
// is half of the key; the other half, item_no, comes from barcodeLeft. The earlier query result is
// dropped, so there is nothing to step through.
void QuotationRules::startNew()
{
    const SessionContext &ctx = SessionContext::current();
    m_result.clear();
    m_index = -1;
    m_lines.clear();
    m_item.clear();
    m_item.insert(QStringLiteral("comp_no"), ctx.bran_comp);
    m_item.insert(QStringLiteral("ins_date"), today());
    m_item.insert(QStringLiteral("modify_time"), m_clock.serverNow());
    m_item.insert(QStringLiteral("create_comp_no"), ctx.bran_comp);
    m_item.insert(QStringLiteral("create_user_id"), ctx.user_id);
    m_itemIsNew = true;
    m_takenOver = false;
    m_panelVisible = true;
    m_vendorChecked = false;
    Q_EMIT statusChanged(s("新增資料"));
    setLineMode(QStringLiteral("Q"));
    setMode(QStringLiteral("A"));
    Q_EMIT itemChanged();
}

// Decides what a typed barcode leads to, in this order: a malformed code is refused; an item this
// company already has goes straight to a new line if it is approved and is refused otherwise; an
// item known to the catalogue is copied, saved as approved and given a new line; a code unknown to
// both opens the entry of a new item. The code is put into m_item before the checks, so it stays
// there after a refusal.
QuotationRules::BarcodeOutcome QuotationRules::barcodeLeft(const QString &typed)
{
    const QString code = typed.trimmed();
    m_item.insert(QStringLiteral("item_no"), code);
    if (code.size() != 8 && code.size() != 13) {
        refuse(s("條碼輸入錯誤 , 新增時請輸入國際條碼( 為8碼 或 13碼 ) !!"), Focus::Barcode);
        return BarcodeOutcome::Refused;
    }
    if (code.startsWith(QLatin1String("0000"))) {
        refuse(s("異常之條碼 ,請重新輸入 !!"), Focus::Barcode);
        return BarcodeOutcome::Refused;
    }
    if (!ImLib::checkEan(code, QStringLiteral("1")).errorCode.isEmpty()) {
        refuse(s("檢查碼錯誤 : 此單品的條碼與<條碼規則>不符 !"), Focus::Barcode);
        return BarcodeOutcome::Refused;
    }
    const QString comp = SessionContext::current().bran_comp;
    DbError e;
    const auto own =
        m_db.records(QStringLiteral("select verify_ok from imitem_sup where comp_no = :comp_no and"
                                    " item_no = :item_no"),
                     {{QStringLiteral("comp_no"), comp}, {QStringLiteral("item_no"), code}}, &e);
    if (e) {
        dbFailed(e, e.text());
        return BarcodeOutcome::Refused;
    }
    if (!own.empty()) {
        const QString verify = Db::text(own.front().value(0));
        if (verify == QLatin1String("Y")) {
            loadItem(code);
            m_itemIsNew = false;
            // The item is already stored and approved, so m_takenOver keeps saveLines from writing
            // it again although the mode is "E".
            m_takenOver = true;
            setMode(QStringLiteral("E"));
            Q_EMIT itemChanged();
            addLine();
            return BarcodeOutcome::Existing;
        }
        // Refused ("D") and not approved ("K") items are as closed to new lines as failed ones.
        refuse(verify.isEmpty() ? s("尚未審核過 , 無法再輸入報價資料!") : s("審核失敗 , 無法再輸入報價資料!"),
               Focus::Barcode);
        return BarcodeOutcome::Refused;
    }
    const auto catalogue = m_db.records(
        QStringLiteral("select * from imitem where bran_comp = :bran_comp and"
                       " item_no = :item_no"),
        {{QStringLiteral("bran_comp"), CatalogueCompany}, {QStringLiteral("item_no"), code}}, &e);
    if (e) {
        dbFailed(e, e.text());
        return BarcodeOutcome::Refused;
    }
    if (!catalogue.empty()) {
        const QSqlRecord &c = catalogue.front();
        auto cat = [&c](const char *field) { return Db::text(c.value(QLatin1String(field))); };
        auto catNumber = [&c](const char *field) { return c.value(QLatin1String(field)); };
        m_item.insert(QStringLiteral("class"), cat("class"));
        m_item.insert(QStringLiteral("ct_class"), cat("ct_class").isEmpty() ? cat("class") : cat("ct_class"));
        m_item.insert(QStringLiteral("item_name"), cat("item_name"));
        m_item.insert(QStringLiteral("item_bname"), cat("item_bname"));
        // The first name that is not empty wins, in the order item_nbname, item_bname, item_name,
        // and is cut to 20 characters. With the first two blank, a 26-character item_name gives
        // its first 20.
        QString nb = cat("item_nbname");
        if (nb.isEmpty())
            nb = cat("item_bname");
        if (nb.isEmpty())
            nb = cat("item_name");
        m_item.insert(QStringLiteral("item_nbname"), nb.left(20));
        m_item.insert(QStringLiteral("item_spec"), cat("item_spec"));
        m_item.insert(QStringLiteral("unit_1"), cat("unit_1"));
        m_item.insert(QStringLiteral("pack_qty1"), catNumber("pack_qty1"));
        m_item.insert(QStringLiteral("mod_date"), cat("mod_date"));
        m_item.insert(QStringLiteral("verify_ok"), QStringLiteral("Y"));
        m_item.insert(QStringLiteral("pack_amt"), 0.0);
        // A blank catalogue price reads as 0. The costs below all start from this one figure: with
        // 25 in pric, avg_cost, in_cost, stock_cost and ws_pric become 25 too.
        const double price = number(catNumber("pric"));
        m_item.insert(QStringLiteral("pric"), price);
        for (const char *one : {"safe_qty", "high_safe", "low_safe", "high_qty", "low_qty", "dist_rate"})
            m_item.insert(QLatin1String(one), 1.0);
        for (const char *cost : {"avg_cost", "in_cost", "stock_cost", "ws_pric"})
            m_item.insert(QLatin1String(cost), price);
        m_item.insert(QStringLiteral("dist_yn"), cat("dist_yn"));
        m_item.insert(QStringLiteral("tax_yn"), cat("tax_yn"));
        m_item.insert(QStringLiteral("modify_time"), m_clock.serverNow());
        // newRecord is true, so a row another user has inserted since the lookup above is noticed,
        // and mod_date keeps the catalogue's value. The question about an unclassified code is
        // left out, as the class was not typed here. The call also fills what the copy lacks, such
        // as sup_code.
        if (!itemChecks(true, false))
            return BarcodeOutcome::Refused;
        Transaction t(m_db);
        if (!t.isActive() || !writeItem(true, &e) || !t.commit()) {
            dbFailed(t.isActive() ? (e ? e : t.error()) : t.error(), s("存檔失敗!"));
            return BarcodeOutcome::Refused;
        }
        m_itemIsNew = false;
        m_takenOver = true;
        // The lines are read before addLine appends to them; the other way round the load would
        // wipe the new row.
        loadLines();
        setMode(QStringLiteral("E"));
        Q_EMIT itemChanged();
        addLine();
        return BarcodeOutcome::TakenOver;
    }
    // Standing after both lookups, this refuses a code starting with 2 only when neither the
    // company nor the catalogue knows it.
    if (code.startsWith(QLatin1Char('2'))) {
        refuse(s("條碼輸入錯誤 , 新增時無法輸入店內碼 !!"), Focus::Barcode);
        return BarcodeOutcome::Refused;
    }
    // packQtyLeft looks at this flag before it sends the cursor to the lines, and lineFieldLeft
    // would refuse a store anyway until the item is approved. saveItem and the two cancel methods
    // set it back.
    m_panelVisible = false;
    m_item.insert(QStringLiteral("ct_class"), UnclassifiedCategory);
    Q_EMIT hintChanged(s("如中心資料庫尚未有新單品資料 , 請務必先登錄新單品基本資料 , 等待中心審核過後 , "
                         "即可新增一筆總店報價資料 。"));
    Q_EMIT modeChanged();
    Q_EMIT focusRequested(Focus::Class, QString());
    return BarcodeOutcome::NewItem;
}

// Lets an empty class pass so the user can leave the field; itemChecks insists on one when saving.
// Outside "A" and "E" nothing is checked.
bool QuotationRules::classLeft()
{
    if (m_mode != QLatin1String("A") && m_mode != QLatin1String("E"))
        return true;
    const QString code = itemText(QStringLiteral("class"));
    if (code.isEmpty())
        return true;
    if (code == QLatin1String("99999999"))
        return refuse(s("請輸入明確的分類編號!"), Focus::Class);
    if (!subCategoryExists(code))
        return refuse(s("【分類碼 】 輸入錯誤!"), Focus::Class);
    return true;
}

void QuotationRules::nameLeft()
{
    if (itemText(QStringLiteral("item_nbname")).isEmpty())
        m_item.insert(QStringLiteral("item_nbname"), itemText(QStringLiteral("item_name")).left(20));
    Q_EMIT itemChanged();
}

// Only an empty quantity is acted on: it becomes 1, and the cursor goes on to the lines if
// m_panelVisible allows it. A typed quantity is left for itemChecks to judge.
void QuotationRules::packQtyLeft()
{
    if (itemText(QStringLiteral("pack_qty1")).isEmpty()) {
        m_item.insert(QStringLiteral("pack_qty1"), 1.0);
        Q_EMIT itemChanged();
        if (m_panelVisible)
            Q_EMIT focusRequested(Focus::Lines, QStringLiteral("bran_comp"));
    }
}

// Checks the item before a save and completes it on the way, stopping at the first refusal.
// Defaults filled in before that point stay in m_item. newRecord adds the duplicate and class
// lookups and leaves mod_date as it is; an existing item gets today's date and a new modify_time.
// askUnclassified permits the question that a vague class raises.
bool QuotationRules::itemChecks(bool newRecord, bool askUnclassified)
{
    const QString code = itemText(QStringLiteral("item_no"));
    if (code.isEmpty())
        return refuse(s("請輸入【條碼】"), Focus::Barcode);
    if (!ImLib::checkEan(code, QStringLiteral("1")).errorCode.isEmpty())
        return refuse(s("檢查碼錯誤 : 此單品的條碼與 < 條碼規則 > 不符 !"), Focus::Barcode);
    const QString cls = itemText(QStringLiteral("class"));
    if (cls.isEmpty())
        return refuse(s("請輸入【分類編號】"), Focus::Class);
    if (itemText(QStringLiteral("item_name")).isEmpty())
        return refuse(s("請輸入【單品名稱】"), Focus::Name);
    if (itemText(QStringLiteral("item_nbname")).isEmpty())
        return refuse(s("請輸入【單品簡稱】"), Focus::ShortName);
    if (itemText(QStringLiteral("unit_1")).isEmpty())
        return refuse(s("請輸入【單位】"), Focus::Unit);
    // Blank turns into 1 before the range test, so it passes, while 0 or 0.5 is refused.
    if (itemText(QStringLiteral("pack_qty1")).isEmpty())
        m_item.insert(QStringLiteral("pack_qty1"), 1.0);
    if (number(m_item.value(QStringLiteral("pack_qty1"))) < 1)
        return refuse(s("[ 箱包裝量 ] 不可 <= 0 , 請重新輸入"), Focus::PackQty);
    if (newRecord) {
        const int existing =
            m_db.scalar(QStringLiteral("select count(*) from imitem_sup where comp_no = :comp_no and"
                                       " item_no = :item_no"),
                        {{QStringLiteral("comp_no"), itemText(QStringLiteral("comp_no"))},
                         {QStringLiteral("item_no"), code}})
                .toInt();
        if (existing > 0)
            return refuse(s("此筆資料已經重複 , 無法再存檔!"), Focus::Barcode);
        if (!subCategoryExists(cls))
            return refuse(s("【分類碼 】 輸入錯誤!"), Focus::Class);
    }
    // "99999999" is the one code that says nothing at all; an item cannot be registered under it.
    if (cls == QLatin1String("99999999"))
        return refuse(s("請輸入明確的分類編號!"), Focus::Class);
    // "01020399" is eight characters ending in 99, so the user must confirm it; "010203" is too
    // short to ask about. "99999999" does not get this far.
    if (askUnclassified && cls.size() == 8 && cls.endsWith(QLatin1String("99")) &&
        !m_prompter.confirm(s("未確實分類,此筆資料可能無法審核通過且加以導入,是否確定存檔?"))) {
        Q_EMIT focusRequested(Focus::Class, QString());
        return false;
    }
    if (itemText(QStringLiteral("item_bname")).isEmpty())
        m_item.insert(QStringLiteral("item_bname"), itemText(QStringLiteral("item_nbname")).left(16));
    if (!newRecord) {
        m_item.insert(QStringLiteral("mod_date"), today());
        m_item.insert(QStringLiteral("modify_time"), m_clock.serverNow());
    }
    if (itemText(QStringLiteral("sup_code")).isEmpty())
        m_item.insert(QStringLiteral("sup_code"), QStringLiteral("P"));
    if (itemText(QStringLiteral("ct_class")).isEmpty())
        m_item.insert(QStringLiteral("ct_class"), UnclassifiedCategory);
    for (const char *f : {"item_no", "item_name", "item_bname"})
        m_item.insert(QLatin1String(f), itemText(QLatin1String(f)));
    return true;
}

// Writes m_item to imitem_sup through the columns the table really has. A key in m_item without
// such a column is skipped, and a column that m_item lacks is left out of the statement, so an
// update does not touch it. m_item must hold comp_no and item_no, because the update binds them in
// its where clause. The caller supplies the transaction.
bool QuotationRules::writeItem(bool newRecord, DbError *error)
{
    static const QStringList numbers{
        QStringLiteral("pack_qty1"),     QStringLiteral("pack_amt"),  QStringLiteral("pric"),
        QStringLiteral("safe_qty"),      QStringLiteral("high_safe"), QStringLiteral("low_safe"),
        QStringLiteral("avg_cost"),      QStringLiteral("in_cost"),   QStringLiteral("stock_cost"),
        QStringLiteral("high_qty"),      QStringLiteral("low_qty"),   QStringLiteral("dist_rate"),
        QStringLiteral("ws_pric"),       QStringLiteral("fcty_num"),  QStringLiteral("dist_ratep"),
        QStringLiteral("fix_gross_rate")};
    static const QStringList times{QStringLiteral("modify_time"), QStringLiteral("replace_time")};
    const QStringList columns = m_db.columnsOf(QStringLiteral("imitem_sup"));
    Params p;
    QStringList names;
    for (const QString &column : columns) {
        const QString c = column.toLower();
        if (!m_item.contains(c))
            continue;
        QVariant v = m_item.value(c);
        // Blank numbers and invalid times are bound as typed nulls. Other columns are bound as
        // text, except that a null verify_memo stays null.
        if (numbers.contains(c))
            v = numberOrNull(v);
        else if (times.contains(c))
            v = Db::dateTime(v).isValid() ? QVariant(Db::dateTime(v))
                                         : QVariant(QMetaType::fromType<QDateTime>());
        else if (c != QLatin1String("verify_memo") || !v.isNull())
            v = Db::text(v);
        names << c;
        p.insert(c, v);
    }
    if (newRecord) {
        QStringList binds;
        for (const QString &n : names)
            binds << QLatin1Char(':') + n;
        return m_db.run(QStringLiteral("insert into imitem_sup (") + names.join(QLatin1Char(',')) +
                            QStringLiteral(") values (") + binds.join(QLatin1Char(',')) + QLatin1Char(')'),
                        p, error, "oe040 item");
    }
    QStringList sets;
    for (const QString &n : names)
        if (n != QLatin1String("comp_no") && n != QLatin1String("item_no"))
            sets << n + QStringLiteral(" = :") + n;
    return m_db.run(QStringLiteral("update imitem_sup set ") + sets.join(QLatin1Char(',')) +
                        QStringLiteral(" where comp_no = :comp_no and item_no = :item_no"),
                    p, error, "oe040 item");
}

// Saves the item by itself, without its lines. Saving blanks verify_ok and join_ok, so the item
// has to be approved again before lineFieldLeft accepts a store for it. m_itemIsNew selects insert
// or update and is cleared only once the commit has worked, so that a failed insert is tried as an
// insert again.
bool QuotationRules::saveItem()
{
    if (m_mode != QLatin1String("A") && m_mode != QLatin1String("E"))
        return refuse(s("資料不在 新增/修改 狀態下 , 無法存檔 !"), Focus::None);
    if (m_item.isEmpty())
        return refuse(s("沒有表頭資料,無法存檔"), Focus::None);
    Q_EMIT statusChanged(s("開始寫 單品主檔 ..."));
    m_item.insert(QStringLiteral("verify_ok"), QString());
    m_item.insert(QStringLiteral("join_ok"), QString());
    m_item.insert(QStringLiteral("modify_time"), m_clock.serverNow());
    if (!itemChecks(m_itemIsNew, true))
        return false;
    DbError e;
    Transaction t(m_db);
    if (!t.isActive() || !writeItem(m_itemIsNew, &e) || !t.commit()) {
        Q_EMIT statusChanged(s("存檔失敗!"));
        return dbFailed(e ? e : t.error(), s("存檔失敗!"));
    }
    m_itemIsNew = false;
    m_takenOver = false;
    m_panelVisible = true;
    Q_EMIT statusChanged(s("存檔成功!"));
    m_prompter.inform(s("存檔成功!"));
    // A new item belongs to no query result, so it becomes a result of one; an item reached by a
    // query keeps its place in the list.
    if (m_result.isEmpty() || m_index < 0) {
        m_result = QStringList{itemText(QStringLiteral("item_no"))};
        m_index = 0;
    }
    loadItem(itemText(QStringLiteral("item_no")));
    setLineMode(QStringLiteral("Q"));
    setMode(QStringLiteral("Q"));
    Q_EMIT itemChanged();
    Q_EMIT focusRequested(Focus::VendorQuery, QString());
    return true;
}

// Refuses approved ("Y") and rejected ("D") items and opens the rest. The row is then read again,
// so editing starts from the stored values. The marks for a failed approval and for deletion are
// cleared in memory only; the table keeps them until a save writes the item, and cancel brings
// them back.
bool QuotationRules::beginModify()
{
    if (m_item.isEmpty())
        return refuse(s("無資料可修改"), Focus::None);
    const QString verify = itemText(QStringLiteral("verify_ok"));
    if (verify == QLatin1String("Y"))
        return refuse(s("資料已審核通過 , 無法修改 !"), Focus::None);
    if (verify == QLatin1String("D"))
        return refuse(s("拒絕登錄單品 , 無法修改 !"), Focus::None);
    loadItem(itemText(QStringLiteral("item_no")));
    if (itemText(QStringLiteral("verify_ok")) == QLatin1String("N")) {
        m_item.insert(QStringLiteral("verify_ok"), QString());
        m_item.insert(QStringLiteral("join_ok"), QString());
    }
    if (itemText(QStringLiteral("delete_cod")) == QLatin1String("D"))
        m_item.insert(QStringLiteral("delete_cod"), QString());
    const bool inCatalogue =
        m_db.scalar(QStringLiteral(
                        "select count(*) from imitem where bran_comp = :bran_comp and item_no = :item_no"),
                    {{QStringLiteral("bran_comp"), CatalogueCompany},
                     {QStringLiteral("item_no"), itemText(QStringLiteral("item_no"))}})
            .toInt() > 0;
    m_itemIsNew = false;
    // An item the catalogue knows is treated as taken over: the cursor goes to the lines, and
    // saveLines leaves the item row alone.
    m_takenOver = inCatalogue;
    Q_EMIT statusChanged(s("修改資料"));
    setMode(QStringLiteral("E"));
    Q_EMIT itemChanged();
    if (!inCatalogue) {
        Q_EMIT focusRequested(Focus::Class, QString());
    } else {
        Q_EMIT focusRequested(Focus::Lines, QStringLiteral("bran_comp"));
        if (itemText(QStringLiteral("verify_ok")).isEmpty() && itemText(QStringLiteral("join_ok")).isEmpty())
            m_prompter.inform(ImLib::instance().messageText(s("提示"), QStringLiteral("0101")));
    }
    return true;
}

// Marks the item as deleted in the table. addLine and send refuse it while the mark is in m_item;
// beginModify takes it out. A second deletion is refused rather than stamping the dates anew.
bool QuotationRules::removeItem()
{
    if (m_item.isEmpty())
        return refuse(s("無資料可刪除!"), Focus::None);
    const QString verify = itemText(QStringLiteral("verify_ok"));
    if (verify == QLatin1String("Y"))
        return refuse(s("資料已審核通過 , 不可刪除 !"), Focus::None);
    if (verify == QLatin1String("D"))
        return refuse(s("拒絕登錄單品 , 不可刪除 !"), Focus::None);
    if (itemText(QStringLiteral("delete_cod")) == QLatin1String("D"))
        return refuse(s("該單據已經刪除!"), Focus::None);
    if (!m_prompter.confirm(s("您確定要刪除嗎 ?")))
        return false;
    // Only marked: the quotation lines and the platform's verification keep referring to the record,
    // and 修改 reopens it.
    DbError e;
    const bool ok = m_db.run(
        QStringLiteral(
            "update imitem_sup set delete_cod = 'D', mod_date = :mod_date, modify_time = :modify_time"
            " where comp_no = :comp_no and item_no = :item_no"),
        {{QStringLiteral("mod_date"), today()},
         {QStringLiteral("modify_time"), m_clock.serverNow()},
         {QStringLiteral("comp_no"), itemText(QStringLiteral("comp_no"))},
         {QStringLiteral("item_no"), itemText(QStringLiteral("item_no"))}},
        &e, "oe040 delete");
    if (!ok)
        return dbFailed(e, s("存檔失敗!"));
    loadItem(itemText(QStringLiteral("item_no")));
    Q_EMIT itemChanged();
    Q_EMIT statusChanged(s("刪除成功"));
    return true;
}

// Ends item and line editing together. A new item has no row to go back to, so everything is
// cleared; a stored one is read again, which restores the item and its lines.
void QuotationRules::cancel()
{
    m_lines.discardChanges();
    if (m_itemIsNew) {
        m_item.clear();
        m_lines.clear();
        m_result.clear();
        m_index = -1;
    } else if (!m_item.isEmpty()) {
        loadItem(itemText(QStringLiteral("item_no")));
    }
    m_itemIsNew = false;
    m_takenOver = false;
    m_panelVisible = true;
    m_vendorChecked = false;
    setLineMode(QStringLiteral("Q"));
    setMode(m_item.isEmpty() && m_result.isEmpty() ? QStringLiteral("0") : QStringLiteral("Q"));
    Q_EMIT itemChanged();
    Q_EMIT focusRequested(Focus::BarcodeQuery, QString());
}

// --- Lines ----------------------------------------------------------------------------------------

bool QuotationRules::addLine()
{
    if (m_item.isEmpty() || itemText(QStringLiteral("item_no")).isEmpty())
        return refuse(s("未有單品資料 , 無法新增報價資料!"), Focus::None);
    if (itemText(QStringLiteral("delete_cod")) == QLatin1String("D"))
        return refuse(s("此為刪除項單品,無法再新增報價明細!") + QStringLiteral("\r\n") +
                          s("(若要繼續報價,請先修改單品後,才可新增明細)"),
                      Focus::None);
    // Only one line is open at a time: the pending one has to pass postLine, or no new line is
    // added.
    if (m_lineMode != QLatin1String("Q") && m_lineRow >= 0 && !postLine(m_lineRow))
        return false;
    // Before the first load the model knows no columns; the select supplies them even when it
    // returns no rows.
    if (m_lines.fieldNames().isEmpty())
        loadLines();
    // The new line carries its item key from the start, since comp_no and item_no are not editable
    // and are written with the line.
    m_lineRow = m_lines.appendRow({{QStringLiteral("comp_no"), itemText(QStringLiteral("comp_no"))},
                                   {QStringLiteral("item_no"), itemText(QStringLiteral("item_no"))},
                                   {QStringLiteral("create_date"), today()}});
    m_vendorChecked = false;
    Q_EMIT statusChanged(s("新增明細資料"));
    setLineMode(QStringLiteral("A"));
    m_lineRow = m_lines.rowCount() - 1;
    Q_EMIT focusRequested(Focus::Lines, QStringLiteral("bran_comp"));
    return true;
}

// Reopens a line and undoes what sending left on it. Without the blank ctrl_code2, unsentCount and
// markUnsent would pass the line over. create_date is moved to today as well, so it tells when the
// line was last opened for editing. The changes stay in the model until saveLines.
bool QuotationRules::editLine(int row)
{
    if (m_lines.rowCount() == 0 || row < 0 || row >= m_lines.rowCount())
        return refuse(s("無明細資料可修改"), Focus::None);
    // An edited line must be sent again, and the store's answer no longer matches it.
    const QString sent = lineText(row, QStringLiteral("ctrl_code2"));
    if (sent == QLatin1String("S") || sent == QLatin1String("R"))
        m_lines.setValue(row, QStringLiteral("ctrl_code2"), QString());
    if (!lineText(row, QStringLiteral("rtn_remark")).isEmpty())
        m_lines.setValue(row, QStringLiteral("rtn_remark"), QString());
    if (!lineText(row, QStringLiteral("rtn_desc")).isEmpty())
        m_lines.setValue(row, QStringLiteral("rtn_desc"), QString());
    m_lines.setValue(row, QStringLiteral("create_date"), today());
    m_vendorChecked = false;
    Q_EMIT statusChanged(s("修改明細資料"));
    setLineMode(QStringLiteral("E"));
    m_lineRow = row;
    Q_EMIT focusRequested(Focus::Lines, QStringLiteral("bran_comp"));
    return true;
}

// Asks whether fctycomp ties the vendor to the item's company; storeHasVendor asks the separate
// question whether the store itself carries the vendor. A line needs both.
bool QuotationRules::vendorLinked(const QString &vendor) const
{
    return m_db.scalar(QStringLiteral(
                           "select count(*) from fctycomp where comp_no = :comp_no and fcty_no = :fcty_no"),
                       {{QStringLiteral("comp_no"), itemText(QStringLiteral("comp_no"))},
                        {QStringLiteral("fcty_no"), vendor}})
               .toInt() > 0;
}

bool QuotationRules::storeHasVendor(const QString &store, const QString &vendor) const
{
    return m_db.scalar(QStringLiteral(
                           "select count(*) from safcty where bran_comp = :bran_comp and fcty_no = :fcty_no"),
                       {{QStringLiteral("bran_comp"), store}, {QStringLiteral("fcty_no"), vendor}})
               .toInt() > 0;
}

// Checks one column when the cursor leaves it, so mistakes show while typing. A column can be
// skipped, which is why postLine tests the whole line again. With no line open, for a row outside
// the model or for a column without a rule, the answer is true.
bool QuotationRules::lineFieldLeft(int row, const QString &field)
{
    if (m_lineMode == QLatin1String("Q") || row < 0 || row >= m_lines.rowCount())
        return true;
    const auto back = [this, &field](const QString &text) { return refuse(text, Focus::Lines, field); };
    if (field == QLatin1String("bran_comp")) {
        if (itemText(QStringLiteral("verify_ok")) != QLatin1String("Y"))
            return back(s("新增之單品尚未審核通過,無法輸入報價資料!"));
        const QString store = lineText(row, field);
        if (store.isEmpty())
            return back(s("請輸入【店碼】!"));
        const auto name =
            m_db.records(QStringLiteral("select bran_bname from imbran where bran_comp = :bran_comp"),
                         {{QStringLiteral("bran_comp"), store}});
        if (name.empty())
            return back(s("【客戶店碼】輸入錯誤!"));
        // Fills the name for the screen; it is not among the written columns, and the next load
        // takes it from the join.
        m_lines.setValue(row, QStringLiteral("bran_bname"), Db::text(name.front().value(0)));
        return true;
    }
    if (field == QLatin1String("fcty_no")) {
        const QString vendor = lineText(row, field);
        if (vendor.isEmpty())
            return back(s("請輸入 廠商編號!"));
        // A vendor may quote to several stores and a store may have several vendors; only the pair
        // must be unique within the item. Rows still unsaved are compared as well.
        for (int other = 0; other < m_lines.rowCount(); ++other)
            if (other != row && lineText(other, QStringLiteral("fcty_no")) == vendor &&
                lineText(other, QStringLiteral("bran_comp")) == lineText(row, QStringLiteral("bran_comp")))
                return back(s("此筆明細資料已經重複!"));
        if (!vendorLinked(vendor))
            return back(s("【廠商 --> 公司碼對照檔】尚未建立, 請連絡[店家主管單位]建檔!"));
        if (!storeHasVendor(lineText(row, QStringLiteral("bran_comp")), vendor))
            return back(s("【廠商編號】錯誤 --> 此家店無此廠商編號!"));
        m_vendorChecked = true;
        return true;
    }
    if (field == QLatin1String("price")) {
        if (!isBlank(m_lines.value(row, field)) && number(m_lines.value(row, field)) < 0)
            return back(s("[ 單價 ] 不可 <  0 , 請重新輸入"));
        return true;
    }
    if (field == QLatin1String("dist")) {
        if (isBlank(m_lines.value(row, field)))
            m_lines.setValue(row, field, 1.0);
        if (!validDiscount(number(m_lines.value(row, field))))
            return back(s("[ 折扣率 ] 請輸入 0.10 ~ 1.00 之間"));
        return true;
    }
    if (field == QLatin1String("trans_way")) {
        const QString way = lineText(row, field).toUpper();
        m_lines.setValue(row, field, way);
        if (way != QLatin1String("P") && way != QLatin1String("E") && way != QLatin1String("S"))
            return back(s("[ 交易方式 ]的值需為 P:買斷  E:可退  S:寄售"));
        return true;
    }
    if (field == QLatin1String("sent_qty") || field == QLatin1String("sent_bas")) {
        // Both columns run the same test, and the cursor goes to sent_bas whichever of the two was
        // left.
        if (giftsExceedBase(m_lines.value(row, QStringLiteral("sent_qty")),
                            m_lines.value(row, QStringLiteral("sent_bas"))))
            return refuse(s("【搭贈量】 > 【搭贈基準數】, 請重新輸入 !"), Focus::Lines,
                          QStringLiteral("sent_bas"));
        return true;
    }
    return true;
}

// Decides whether the open line is complete, and closes it if so. Posting writes nothing to the
// database: the row stays changed in the model until saveLines. Required fields are tested first,
// then the vendor lookups, then ranges and duplicates, and the first failure leaves the line open
// and asks for the focus on the field concerned. A row outside the model counts as nothing to post
// and gives true, as with m_lineRow at -1.
bool QuotationRules::postLine(int row)
{
    if (row < 0 || row >= m_lines.rowCount())
        return true;
    const auto back = [this](const QString &text, const char *field) {
        return refuse(text, Focus::Lines, QLatin1String(field));
    };
    // rowCount includes the line being posted, so an unapproved item passes with one line and is
    // refused with two.
    if (itemText(QStringLiteral("verify_ok")) != QLatin1String("Y")) {
        const bool adding = m_lineMode == QLatin1String("A");
        if ((adding && m_lines.rowCount() > 1) || (!adding && m_lines.rowCount() > 1))
            return back(s("未審核單品僅能對 總店 新增一筆報價資料!"), "bran_comp");
    }
    if (lineText(row, QStringLiteral("bran_comp")).isEmpty())
        return back(s("請輸入【店碼】!"), "bran_comp");
    if (lineText(row, QStringLiteral("fcty_no")).isEmpty())
        return back(s("請輸入【廠商編號】!"), "fcty_no");
    if (isBlank(m_lines.value(row, QStringLiteral("base_ord"))))
        return back(s("請輸入【最低訂量】!"), "base_ord");
    if (isBlank(m_lines.value(row, QStringLiteral("price"))))
        return back(s("請輸入【單價】!"), "price");
    // An empty discount means none; the column check has usually filled it already.
    if (isBlank(m_lines.value(row, QStringLiteral("dist"))))
        m_lines.setValue(row, QStringLiteral("dist"), 1.0);
    if (lineText(row, QStringLiteral("trans_way")).isEmpty())
        return back(s("請輸入【交易方式】!"), "trans_way");
    // lineFieldLeft sets the flag after its own lookups; addLine and editLine clear it, so a line
    // whose vendor column was not left is looked up here.
    if (!m_vendorChecked) {
        const QString vendor = lineText(row, QStringLiteral("fcty_no"));
        if (!vendorLinked(vendor))
            return back(s("【廠商-->公司碼對照檔】尚未建立 , 請與資訊公司聯絡!"), "fcty_no");
        if (!storeHasVendor(lineText(row, QStringLiteral("bran_comp")), vendor))
            return back(s("【廠商編號】錯誤 --> 無此廠編!"), "fcty_no");
    }
    // The least order must be above 0, whereas a price of exactly 0 is allowed.
    if (number(m_lines.value(row, QStringLiteral("base_ord"))) <= 0)
        return back(s("[ 最低訂量 ] 不可低於 0 , 或者等於 0"), "base_ord");
    if (number(m_lines.value(row, QStringLiteral("price"))) < 0)
        return back(s("[ 單價 ] 不可 <  0 , 請重新輸入"), "price");
    if (!validDiscount(number(m_lines.value(row, QStringLiteral("dist")))))
        return back(s("[ 折扣率 ] 請輸入 0.10 ~ 1.00 之間"), "dist");
    const QString way = lineText(row, QStringLiteral("trans_way")).toUpper();
    m_lines.setValue(row, QStringLiteral("trans_way"), way);
    if (way != QLatin1String("P") && way != QLatin1String("E") && way != QLatin1String("S"))
        return back(s("[ 交易方式 ]的值需為 P:買斷  E:可退  S:寄售"), "trans_way");
    if (giftsExceedBase(m_lines.value(row, QStringLiteral("sent_qty")),
                        m_lines.value(row, QStringLiteral("sent_bas"))))
        return back(s("【搭贈量】 > 【搭贈基準數】,請重新輸入!"), "sent_bas");
    for (int other = 0; other < m_lines.rowCount(); ++other)
        if (other != row &&
            lineText(other, QStringLiteral("fcty_no")) == lineText(row, QStringLiteral("fcty_no")) &&
            lineText(other, QStringLiteral("bran_comp")) == lineText(row, QStringLiteral("bran_comp")))
            return back(s("此筆報價資料已經重複!"), "bran_comp");
    if (lineText(row, QStringLiteral("quot_type")).isEmpty())
        return back(s("請輸入 報價型別!"), "quot_type");
    m_lines.setValue(row, QStringLiteral("modify_time"), m_clock.serverNow());
    // Also resets m_lineRow to -1, so code that needs the row number must take it before posting.
    setLineMode(QStringLiteral("Q"));
    return true;
}

// Posts the open line, then writes the changed lines, together with the item when it is being
// edited. Nothing reaches the database until all checks have passed. After a failed write the
// changed rows stay in the model, so the user can correct them and save again.
bool QuotationRules::saveLines()
{
    // A line that was added but has no store yet counts as not begun and is dropped, so it does
    // not block saving the others. setLineMode then clears m_lineRow, which would otherwise still
    // name the removed row.
    if (m_lineMode == QLatin1String("A") && m_lineRow >= 0 &&
        lineText(m_lineRow, QStringLiteral("bran_comp")).isEmpty()) {
        m_lines.removeRows(m_lineRow, 1);
        setLineMode(QStringLiteral("Q"));
    }
    if (m_item.isEmpty())
        return refuse(s("沒有表頭資料 , 無法存檔"), Focus::None);
    if (m_lines.rowCount() == 0)
        return refuse(s("沒有【明細】資料 , 無法存檔"), Focus::None);
    Q_EMIT statusChanged(s("開始寫 報價明細檔 ..."));
    if (m_lineMode != QLatin1String("Q") && !postLine(m_lineRow))
        return false;
    // A taken-over item is already in the table, so only its lines are written.
    const bool itemEdited = m_mode == QLatin1String("E") && !m_takenOver;
    if (itemEdited && !itemChecks(false, true))
        return false;

    DbError e;
    // Stays at -1 when the item row or the commit failed; the duplicate lookup below then has no
    // line to ask about and is skipped.
    int failedRow = -1;
    if (!writeLines(itemEdited, &e, &failedRow)) {
        Q_EMIT statusChanged(s("存檔失敗!"));
        // Rolled back by now: was it the table key that turned the line away?
        if (failedRow >= 0 &&
            m_db.scalar(
                    QStringLiteral("select count(*) from imprice_sup where comp_no = :comp_no and"
                                   " item_no = :item_no and fcty_no = :fcty_no and bran_comp = :bran_comp"),
                    {{QStringLiteral("comp_no"), lineText(failedRow, QStringLiteral("comp_no"))},
                     {QStringLiteral("item_no"), lineText(failedRow, QStringLiteral("item_no"))},
                     {QStringLiteral("fcty_no"), lineText(failedRow, QStringLiteral("fcty_no"))},
                     {QStringLiteral("bran_comp"), lineText(failedRow, QStringLiteral("bran_comp"))}})
                    .toInt() > 0)
            return refuse(s("此筆報價資料已經重複!"), Focus::Lines, QStringLiteral("bran_comp"));
        return dbFailed(e, s("存檔失敗!"));
    }
    m_vendorChecked = false;
    m_itemIsNew = false;
    m_takenOver = false;
    // The reload turns inserted rows into stored ones with their keys as original values, so that
    // a later save updates them instead of inserting again.
    loadLines();
    setLineMode(QStringLiteral("Q"));
    setMode(QStringLiteral("Q"));
    Q_EMIT itemChanged();
    Q_EMIT statusChanged(s("存檔成功!"));
    m_prompter.inform(s("存檔成功! 請記得將報價送出 --> 按<報價送出>!"));
    Q_EMIT focusRequested(Focus::VendorQuery, QString());
    return true;
}

// Writes the item, if asked, and the changed lines in one transaction: an early return leaves
// before the commit, so either all of it is stored or none. Lines deleted by the user are not
// handled here, because deleteLine removes them at once.
bool QuotationRules::writeLines(bool withItem, DbError *error, int *failedRow)
{
    Transaction t(m_db);
    if (!t.isActive()) {
        *error = t.error();
        return false;
    }
    if (withItem && !writeItem(false, error))
        return false;
    QStringList binds, sets;
    for (const QString &f : kLineWritten) {
        binds << QLatin1Char(':') + f;
        sets << f + QStringLiteral(" = :") + f;
    }
    for (int row : m_lines.changedRows()) {
        Params p;
        for (const QString &f : kLineWritten) {
            const QVariant v = m_lines.value(row, f);
            if (kLineNumbers.contains(f))
                p.insert(f, numberOrNull(v));
            else if (f == QLatin1String("modify_time"))
                p.insert(f, Db::dateTime(v).isValid() ? Db::dateTime(v) : m_clock.serverNow());
            else
                p.insert(f, Db::text(v));
        }
        bool ok;
        if (m_lines.rowState(row) == EditableRowsModel::RowState::Inserted) {
            // The table key turns away a second line of the same store and vendor number.
            ok = m_db.run(QStringLiteral("insert into imprice_sup (") + kLineWritten.join(QLatin1Char(',')) +
                              QStringLiteral(") values (") + binds.join(QLatin1Char(',')) + QLatin1Char(')'),
                          p, error, "oe040 line");
        } else {
            // Vendor and store are part of the key and can be edited, so the row is found by its
            // old values. Changing vendor A1 to B2 sets fcty_no to B2 where fcty_no is still A1;
            // with the new value in the condition no row would match.
            const QVariantMap was = m_lines.originalValues(row);
            p.insert(QStringLiteral("old_fcty_no"), Db::text(was.value(QStringLiteral("fcty_no"))));
            p.insert(QStringLiteral("old_bran_comp"), Db::text(was.value(QStringLiteral("bran_comp"))));
            ok = m_db.run(QStringLiteral("update imprice_sup set ") + sets.join(QLatin1Char(',')) +
                              QStringLiteral(" where comp_no = :comp_no and item_no = :item_no and"
                                             " fcty_no = :old_fcty_no and bran_comp = :old_bran_comp"),
                          p, error, "oe040 line");
        }
        if (!ok) {
            *failedRow = row;
            return false;
        }
    }
    if (!t.commit()) {
        *error = t.error();
        return false;
    }
    return true;
}

// Leaves line editing and with it the item's editing. Mode "A" or an unsaved item clears
// everything; otherwise the stored item is read again with its lines. Unlike in cancel, the mode
// afterwards depends on the item alone.
void QuotationRules::cancelLines()
{
    m_lines.discardChanges();
    if (m_mode == QLatin1String("A") || m_itemIsNew) {
        m_item.clear();
        m_lines.clear();
        m_result.clear();
        m_index = -1;
    } else if (!m_item.isEmpty()) {
        loadItem(itemText(QStringLiteral("item_no")));
    }
    m_itemIsNew = false;
    m_takenOver = false;
    m_panelVisible = true;
    m_vendorChecked = false;
    setLineMode(QStringLiteral("Q"));
    setMode(m_item.isEmpty() ? QStringLiteral("0") : QStringLiteral("Q"));
    Q_EMIT itemChanged();
    Q_EMIT focusRequested(Focus::BarcodeQuery, QString());
}

// Deletes at once, outside any save, after a confirmation. A row that was never stored needs no
// statement; the reload makes it vanish.
bool QuotationRules::deleteLine(int row)
{
    if (m_lines.rowCount() == 0 || row < 0 || row >= m_lines.rowCount())
        return refuse(s("無明細資料可刪除"), Focus::None);
    if (!m_prompter.confirm(s("警告:是否確定刪除該筆資料")))
        return false;
    DbError e;
    if (m_lines.rowState(row) != EditableRowsModel::RowState::Inserted) {
        // The cells may have been edited since loading, so the stored row is addressed by its
        // original key.
        const QVariantMap was = m_lines.originalValues(row);
        if (!m_db.run(
                QStringLiteral("delete from imprice_sup where comp_no = :comp_no and item_no = :item_no and"
                               " fcty_no = :fcty_no and bran_comp = :bran_comp"),
                {{QStringLiteral("comp_no"), Db::text(was.value(QStringLiteral("comp_no")))},
                 {QStringLiteral("item_no"), Db::text(was.value(QStringLiteral("item_no")))},
                 {QStringLiteral("fcty_no"), Db::text(was.value(QStringLiteral("fcty_no")))},
                 {QStringLiteral("bran_comp"), Db::text(was.value(QStringLiteral("bran_comp")))}},
                &e, "oe040 line delete"))
            return dbFailed(e, s("存檔失敗!"));
    }
    loadLines();
    setLineMode(QStringLiteral("Q"));
    return true;
}

// Counts this item's lines not yet marked for sending, for one vendor or for all. Null and empty
// both mean unsent, and both are tested because comparing null with '' is not true in SQL. It asks
// the table, so changes still in the model do not count.
int QuotationRules::unsentCount(bool oneVendor, const QString &vendor) const
{
    QString sql = QStringLiteral("select count(*) cnt_unTran from imprice_sup where comp_no = :comp_no and"
                                 " item_no = :item_no and (ctrl_code2 = '' or ctrl_code2 is null)");
    Params p{{QStringLiteral("comp_no"), SessionContext::current().bran_comp},
             {QStringLiteral("item_no"), itemText(QStringLiteral("item_no"))}};
    if (oneVendor) {
        sql += QStringLiteral(" and fcty_no = :fcty_no");
        p.insert(QStringLiteral("fcty_no"), vendor);
    }
    return m_db.scalar(sql, p).toInt();
}

// Single statements restricted to unsent lines: a line the upload has marked meanwhile is left alone.
bool QuotationRules::markUnsent(bool oneVendor, const QString &vendor, bool stamp)
{
    // The three callers differ in what they pass: send marks one vendor's lines, stamps the time
    // and blanks the store's answers; afterPrint marks one vendor's lines and changes nothing
    // else; closeRequested marks the lines of every vendor and stamps the time but leaves the
    // answers.
    QString sql = QStringLiteral("update imprice_sup set ctrl_code2='R'");
    Params p{{QStringLiteral("comp_no"), SessionContext::current().bran_comp},
             {QStringLiteral("item_no"), itemText(QStringLiteral("item_no"))}};
    if (stamp) {
        sql += QStringLiteral(" ,modify_time = :modify_time");
        p.insert(QStringLiteral("modify_time"), m_clock.serverNow());
    }
    if (stamp && oneVendor)
        sql += QStringLiteral(" ,rtn_remark ='' ,rtn_desc =''");
    sql += QStringLiteral(
        " where comp_no = :comp_no and item_no = :item_no and (ctrl_code2 ='' or ctrl_code2 is null)");
    if (oneVendor) {
        sql += QStringLiteral(" and fcty_no = :fcty_no");
        p.insert(QStringLiteral("fcty_no"), vendor);
    }
    DbError e;
    if (!m_db.run(sql, p, &e, "oe040 send"))
        return dbFailed(e, e.text());
    return true;
}

// Sends a quotation by marking rows, not by transmitting them: besides the chosen line, the other
// unsent lines of the same vendor for this item are marked too, whatever their store. Only
// approved items that are not marked deleted qualify. It works on the stored rows, so an edit that
// has not been saved is not part of it.
bool QuotationRules::send(int row)
{
    if (m_lines.rowCount() == 0 || row < 0 || row >= m_lines.rowCount())
        return false;
    if (itemText(QStringLiteral("verify_ok")) != QLatin1String("Y"))
        return refuse(s("資料尚未審核通過 , 無法列印 !"), Focus::None);
    if (itemText(QStringLiteral("delete_cod")) == QLatin1String("D"))
        return refuse(s("此為刪除項單品,無法傳送報價!") + QStringLiteral("\r\n") +
                          s("(若要繼續報價,請先修改單品後,才可傳送報價)"),
                      Focus::None);
    const QString vendor = lineText(row, QStringLiteral("fcty_no"));
    const QString sent = lineText(row, QStringLiteral("ctrl_code2"));
    {
        DbError e;
        Transaction t(m_db);
        bool ok = t.isActive();
        // A line sent before is first made unsent, because markUnsent touches only blank marks. A
        // line at "S" goes to blank and then to "R" in one transaction, so the blank is not left
        // behind if the second step fails.
        if (ok && (sent == QLatin1String("S") || sent == QLatin1String("R")))
            ok = m_db.run(
                QStringLiteral("update imprice_sup set ctrl_code2 = '' where comp_no = :comp_no and"
                               " bran_comp = :bran_comp and fcty_no = :fcty_no and item_no = :item_no"),
                {{QStringLiteral("comp_no"), SessionContext::current().bran_comp},
                 {QStringLiteral("bran_comp"), lineText(row, QStringLiteral("bran_comp"))},
                 {QStringLiteral("fcty_no"), vendor},
                 {QStringLiteral("item_no"), itemText(QStringLiteral("item_no"))}},
                &e, "oe040 resend");
        if (ok)
            ok = markUnsent(true, vendor, true);
        if (ok && !t.commit()) {
            ok = false;
            e = t.error();
        }
        if (!ok) {
            // markUnsent reports its own failure and leaves e empty, so the user does not get a
            // second message.
            if (e)
                dbFailed(e, e.text());
            return false;
        }
    }
    loadLines();
    Q_EMIT itemChanged();
    m_prompter.inform(s("報價資料上傳成功!"));
    return true;
}

// With no item it answers false without a message; the other two refusals tell the user why.
bool QuotationRules::mayPrint() const
{
    if (m_item.isEmpty())
        return false;
    if (m_lines.rowCount() == 0) {
        m_prompter.warn(s("尚未有報價明細資料 , 故無法列印 !"));
        return false;
    }
    if (itemText(QStringLiteral("verify_ok")) != QLatin1String("Y")) {
        m_prompter.warn(s("資料尚未審核通過 , 無法列印 !"));
        return false;
    }
    return true;
}

// If the vendor of this row still has unsent lines of the item, the user may send them now.
// Declining leaves them unsent, and closeRequested asks again.
void QuotationRules::afterPrint(int row)
{
    if (row < 0 || row >= m_lines.rowCount())
        return;
    const QString vendor = lineText(row, QStringLiteral("fcty_no"));
    if (unsentCount(true, vendor) > 0 && m_prompter.confirm(s("您尚有未傳送的報價資料 , 是否立即傳送 ?"))) {
        markUnsent(true, vendor, false);
        loadLines();
        Q_EMIT itemChanged();
    }
}

// Answers whether the window may close. Unsent lines come first: agreeing to send them marks them
// and returns false, so the close has to be requested again. Declining goes on to the question
// about unsaved edits, which is asked only while item or lines are being edited. A new item is not
// asked about sending, as it has no stored lines.
bool QuotationRules::closeRequested()
{
    if (!m_item.isEmpty() && !m_itemIsNew && unsentCount(false, QString()) > 0 &&
        m_prompter.confirm(s("您尚有未傳送的報價資料,是否要立即傳送? "))) {
        markUnsent(false, QString(), true);
        loadLines();
        Q_EMIT itemChanged();
        m_prompter.inform(s("報價資料傳送完畢!"));
        return false;
    }
    if ((m_mode == QLatin1String("A") || m_mode == QLatin1String("E") || m_lineMode != QLatin1String("Q")) &&
        !m_prompter.confirm(s("資料尚在編輯中. 是否離開 ?(警告!離開後該筆資料不存檔)")))
        return false;
    return true;
}

} // namespace ravo::quotations
