/*
 * Finds, shows, edits, saves, voids and notifies replenishment suggestion slips, each one row in
 * epuslpm with its lines in epuslip. A query fills m_result, and show copies one of its rows into
 * m_header and loads that slip's lines into m_lines. Edits stay in those two until a save, which
 * goes through prepareSave, then post, then saved; discard instead goes back to m_loadedHeader,
 * the header as last loaded or saved. m_newSlip decides whether post inserts or updates the
 * header. Refusals reach the user through the prompter and progress through signals, while the
 * bool results tell the caller whether to go on.
 */
#include "replenishment/SuggestionSlipRules.h"

#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/Schema.h"
#include "mailbox/MessageRecords.h"

#include <QSqlRecord>

namespace ravo::replenishment {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// This column exists in the line model but not in epuslip. It must stay out of lineColumns, or the
// insert in post would name a column the table does not have.
const QString kShowName = QStringLiteral("show_name");

// Shared by query and showSaved, so both give show rows with the same fields. The names come from
// subqueries rather than joins, so a slip whose store or vendor row is gone is still listed, with
// a null name. The table alias must be a.
const char *const kHeaderColumns =
    "a.bran_comp, a.slip_code, a.slip_id, a.slip_no, a.slip_date, a.req_date, a.fcty_no, a.buyer, "
    "a.cancel_yn,"
    " a.turn_ok, a.msg_yn, (select i.bran_bname from imbran i where i.bran_comp = a.bran_comp) as bran_bname,"
    " (select f.fcty_bname from safcty f where f.bran_comp = a.bran_comp and f.fcty_no = a.fcty_no) as "
    "fcty_bname";

// One list serves the select in loadLines, the insert in post and the model's fields, so a column
// added to the schema is read, kept and written back without further change here.
QStringList lineColumns()
{
    QStringList out;
    for (const schema::Column &c : schema::central().table(s("epuslip"))->columns)
        out << c.name;
    return out;
}

// Flags may be null in the database; whatever is not exactly Y counts as not set.
bool isY(const QVariant &v)
{
    return Db::text(v) == QLatin1String("Y");
}

// Only strings go through Db::text. Numbers and other types keep their type, so slip_id can still
// be read with toInt.
QVariantMap trimmed(const QVariantMap &row)
{
    QVariantMap out;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        out.insert(it.key(),
                   it.value().typeId() == QMetaType::QString ? QVariant(Db::text(it.value())) : it.value());
    return out;
}

} // namespace

// The name is worked out whenever the view asks for it, so it follows a changed item number
// without being stored in the row. Other roles and columns, and a model without nameOf, get the
// base behaviour.
QVariant SlipLinesModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && (role == Qt::DisplayRole || role == Qt::EditRole) &&
        index.column() == fieldIndex(kShowName) && nameOf)
        return nameOf(index.row());
    return EditableRowsModel::data(index, role);
}

// The item number can be typed only on a line added in this edit. A saved line keeps its item,
// which fits checkLineItem, where item details are copied to inserted lines alone.
Qt::ItemFlags SlipLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = EditableRowsModel::flags(index);
    if (index.isValid() && index.column() == fieldIndex(s("item_no")) &&
        rowState(index.row()) != RowState::Inserted)
        f &= ~Qt::ItemIsEditable;
    return f;
}

QString SuggestionSlipRules::countText(int rows)
{
    return QStringLiteral("計選出: ") + QString::number(rows) + QStringLiteral(" 筆 ");
}

// Store "A01 " and slip 57 give "A01;57". The store is trimmed so that padded and unpadded codes
// lock the same slip.
QString SuggestionSlipRules::lockKey(const QString &store, int slipId)
{
    return store.trimmed() + QLatin1Char(';') + QString::number(slipId);
}

// Last resort of notify: store A01 gives the user id u1A01.
QString SuggestionSlipRules::defaultRecipient(const QString &store)
{
    return QStringLiteral("u1") + store;
}

// Local table that rememberNames fills. The key holds slip and line number as well as the item, so
// the same item may appear under several slips.
LocalTable SuggestionSlipRules::namesTable(const SqlDialect &d)
{
    return {NamesTableName,
            QStringLiteral("create table oe032t2 (bran_comp ") + d.textType(6) +
                QStringLiteral(", slip_id ") + d.integerType() + QStringLiteral(", slip_seq ") +
                d.integerType() + QStringLiteral(", item_no ") + d.textType(13) +
                QStringLiteral(", item_bname ") + d.textType(16) + QStringLiteral(", item_spec ") +
                d.textType(6) + QStringLiteral(", unit_1 ") + d.textType(2) +
                QStringLiteral(", primary key (bran_comp, slip_id, slip_seq, item_no))"),
            false};
}

SuggestionSlipRules::SuggestionSlipRules(const Db &central, const Db &local, Prompter &prompter, Clock &clock,
                                         QObject *parent)
    : QObject(parent), m_central(central), m_local(local), m_prompter(prompter), m_clock(clock)
{
    // The callback reads this object's header and name cache, so the model can show names without
    // knowing either.
    m_lines.nameOf = [this](int row) { return itemName(row); };
    // The columns are set before any load, so fieldIndex can find item_no and show_name while no
    // slip is open.
    m_lines.setFields(lineColumns() << kShowName);
}

void SuggestionSlipRules::touch()
{
    SessionContext::current().last_click_time = m_clock.pcNow();
}

void SuggestionSlipRules::showDbError(const DbError &error) const
{
    m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
}

QString SuggestionSlipRules::headerText(const QString &column) const
{
    return Db::text(m_header.value(column));
}

// Changes the working header only. m_loadedHeader stays as it was, which is what lets discard take
// the change back.
void SuggestionSlipRules::setHeaderValue(const QString &column, const QVariant &value)
{
    m_header.insert(column, value);
}

// With no slip loaded the id part reads as 0, so the key names a real slip only after show or
// beginNew.
QString SuggestionSlipRules::currentLockKey() const
{
    return lockKey(headerText(s("bran_comp")), m_header.value(s("slip_id")).toInt());
}

// --- Query -----------------------------------------------------------------------------------------

bool SuggestionSlipRules::query(Conditions &c)
{
    // The result tells whether the search ran, not whether it found anything: an empty result
    // still returns true. A search without a single condition is refused before the database is
    // asked.
    touch();
    if (c.store.isEmpty() && c.vendor.isEmpty() && c.slipNo.isEmpty() && c.slipDate.isEmpty()) {
        m_prompter.inform(NeedConditionText);
        return false;
    }
    // Written back into the caller's conditions, so the caller sees the date in the form that was
    // searched for.
    c.slipDate = ImLib::normalizeRocDate(c.slipDate);
    const SqlDialect &d = m_central.dialect();
    // The exists clause limits the list to vendors linked to the session's own company for the
    // slip's store, the same link that checkVendor demands. Being an exists, it cannot list a slip
    // twice.
    QString sql =
        QStringLiteral("select ") + QLatin1String(kHeaderColumns) +
        QStringLiteral(" from epuslpm a where a.slip_code = 'S' and exists (select 1 from fctycomp lnk"
                       " where lnk.comp_no = :gBran_comp and lnk.bran_comp = a.bran_comp"
                       " and lnk.fcty_no = a.fcty_no)");
    Params p{{s("gBran_comp"), SessionContext::current().bran_comp}};
    // Each column name doubles as the name of its bound value. A typed store pattern adds a like
    // test on a.bran_comp and binds the pattern as bran_comp; empty fields add nothing.
    const std::pair<const QString *, const char *> conditions[] = {
        {&c.store, "bran_comp"}, {&c.vendor, "fcty_no"}, {&c.slipNo, "slip_no"}, {&c.slipDate, "slip_date"}};
    for (const auto &[value, column] : conditions) {
        if (value->isEmpty())
            continue;
        sql += QStringLiteral(" and ") + d.like(QStringLiteral("a.") + s(column), s(column));
        p.insert(s(column), *value);
    }
    // The null test is needed because in SQL a null turn_ok compared with <> 'Y' is not true, and
    // slips never marked would drop out of the list.
    sql += c.turned ? QStringLiteral(" and a.turn_ok = 'Y'")
                    : QStringLiteral(" and (a.turn_ok <> 'Y' or a.turn_ok is null)");
    sql += QStringLiteral(" order by a.bran_comp, a.slip_no, a.slip_id");
    DbError e;
    // On failure the method leaves before clear, so the header and lines already open are not
    // touched.
    if (!m_result.load(m_central, sql, p, &e)) {
        showDbError(e);
        return false;
    }
    m_result.setReadOnly(true);
    // The slip that was open belongs to the former result, so it is dropped; the caller picks a
    // row with show.
    clear();
    Q_EMIT messageChanged(countText(m_result.rowCount()));
    if (m_result.rowCount() == 0) {
        m_prompter.inform(NotFoundText);
        // The second hint appears only when unturned slips were searched, since only then can the
        // wanted slip be among the turned ones.
        if (!c.turned)
            m_prompter.inform(MaybeTurnedText);
    }
    return true;
}

// Leaves no slip open and nothing for discard to return to, while the line model keeps its full
// set of columns.
void SuggestionSlipRules::clear()
{
    m_header.clear();
    m_loadedHeader.clear();
    m_newSlip = false;
    m_lines.setFields(lineColumns() << kShowName);
}

bool SuggestionSlipRules::show(int row)
{
    // Row 0 of an empty result ends here too, so showSaved returns false when the slip no longer
    // exists.
    if (row < 0 || row >= m_result.rowCount()) {
        clear();
        return false;
    }
    m_header = trimmed(m_result.rowValues(row));
    // Taken before any edit, as the state discard restores.
    m_loadedHeader = m_header;
    m_newSlip = false;
    DbError e;
    if (!loadLines(&e)) {
        showDbError(e);
        return false;
    }
    return true;
}

bool SuggestionSlipRules::loadLines(DbError *error)
{
    // The lines are found through m_header, so show must have set it first. The empty show_name
    // column gives the model a place for the name that SlipLinesModel::data supplies.
    if (!m_lines.load(
            m_central,
            QStringLiteral("select ") + lineColumns().join(QStringLiteral(", ")) +
                QStringLiteral(
                    ", '' as show_name from epuslip where bran_comp = :bran_comp and slip_id = :slip_id"
                    " and slip_code = :slip_code order by bran_comp, slip_id, slip_code, slip_seq"),
            {{s("bran_comp"), headerText(s("bran_comp"))},
             {s("slip_id"), m_header.value(s("slip_id")).toInt()},
             {s("slip_code"), SlipCode}},
            error))
        return false;
    // Says which columns may be edited at all; the read-only switch on the next line still holds
    // them closed after a load.
    m_lines.setEditableFields({s("item_no"), s("sug_qty"), s("sent_qty")});
    m_lines.setReadOnly(true);
    rememberNames();
    return true;
}

// Must follow the line load and needs the store in m_header. The cache key is store and item, such
// as "A01;4711", because the same item can have another name in another store.
void SuggestionSlipRules::rememberNames()
{
    // The store's own short names, read once per item for as long as the window is open.
    const QString store = headerText(s("bran_comp"));
    for (int row = 0; row < m_lines.rowCount(); ++row) {
        const QString item = Db::text(m_lines.value(row, s("item_no")));
        if (item.isEmpty() || m_names.contains(store + QLatin1Char(';') + item))
            continue;
        const auto rows =
            m_central.records(QStringLiteral("select item_bname, item_spec, unit_1 from imitem where "
                                             "bran_comp = :bran_comp and item_no = :item_no"),
                              {{s("bran_comp"), store}, {s("item_no"), item}}, nullptr, "oe032 item name");
        // An item not found is cached with an empty name, so it is not asked for again on the next
        // slip and itemName falls back to the line's own name.
        const QString name = rows.empty() ? QString() : Db::text(rows.front().value(0));
        m_names.insert(store + QLatin1Char(';') + item, name);
        // The row carries the slip and line on which the item was first met. The result is not
        // checked, as the display reads m_names and not this table.
        m_local.run(
            QStringLiteral(
                "insert into oe032t2 (bran_comp, slip_id, slip_seq, item_no, item_bname, item_spec, unit_1)"
                " values (:bran_comp, :slip_id, :slip_seq, :item_no, :item_bname, :item_spec, :unit_1)"),
            {{s("bran_comp"), store},
             {s("slip_id"), m_header.value(s("slip_id")).toInt()},
             {s("slip_seq"), m_lines.value(row, s("slip_seq")).toInt()},
             {s("item_no"), item},
             {s("item_bname"), name},
             {s("item_spec"), rows.empty() ? QString() : Db::text(rows.front().value(1))},
             {s("unit_1"), rows.empty() ? QString() : Db::text(rows.front().value(2))}},
            nullptr, "oe032 names");
    }
}

// The store's short name wins. If it is empty or not yet cached, the item_nbname kept on the line
// is shown instead.
QString SuggestionSlipRules::itemName(int row) const
{
    const QString item = Db::text(m_lines.value(row, s("item_no")));
    const QString name = m_names.value(headerText(s("bran_comp")) + QLatin1Char(';') + item);
    return name.isEmpty() ? Db::text(m_lines.value(row, s("item_nbname"))) : name;
}

// --- New slip and edit ------------------------------------------------------------------------------

bool SuggestionSlipRules::beginNew(const QString &)
{
    touch();
    // Id 0 means none was obtained. The test comes before anything is changed, so the slip on
    // screen survives the failure.
    const int id = ImLib::instance().nextId(SlipCode);
    if (id == 0)
        return false;
    const SessionContext &session = SessionContext::current();
    const QString today = ImLib::instance().todayRoc();
    m_header.clear();
    m_header.insert(s("slip_code"), SlipCode);
    m_header.insert(s("slip_id"), id);
    m_header.insert(s("slip_date"), today);
    m_header.insert(s("req_date"), today);
    // Sessions of store type 3, 4 or 5 start with their own store filled in. Others start with an
    // empty store, which prepareSave refuses until one is entered.
    const QString type = session.store_type;
    m_header.insert(s("bran_comp"),
                    type == QLatin1String("3") || type == QLatin1String("4") || type == QLatin1String("5")
                        ? session.bran_comp
                        : QString());
    // An empty loaded header makes discard of a new slip end with no slip at all.
    m_loadedHeader.clear();
    // Makes post insert the header instead of updating it.
    m_newSlip = true;
    m_lines.setFields(lineColumns() << kShowName);
    m_lines.setEditableFields({s("item_no"), s("sug_qty"), s("sent_qty")});
    Q_EMIT workStateChanged(NewSlipText);
    return true;
}

bool SuggestionSlipRules::checkEditable()
{
    // The first reason that applies is the one shown: no slip, voided, turned, then notified. The
    // lines are looked at last, and a single one with a source slip number closes the whole slip
    // to editing.
    if (!hasSlip()) {
        m_prompter.inform(NothingToEditText);
        return false;
    }
    if (isY(m_header.value(s("cancel_yn")))) {
        m_prompter.inform(VoidedNoEditText);
        return false;
    }
    if (isY(m_header.value(s("turn_ok")))) {
        m_prompter.inform(TurnedNoEditText);
        return false;
    }
    if (isY(m_header.value(s("msg_yn")))) {
        m_prompter.inform(NotifiedNoEditText);
        return false;
    }
    for (int row = 0; row < m_lines.rowCount(); ++row) {
        if (!Db::text(m_lines.value(row, s("src_slip_no"))).isEmpty()) {
            m_prompter.inform(NotOriginalText);
            return false;
        }
    }
    return true;
}

bool SuggestionSlipRules::checkStore(const QString &store)
{
    // Sessions of store type 1 or 2 may not name their own store on a slip; this is tested before
    // the database is read.
    const SessionContext &session = SessionContext::current();
    if ((session.store_type == QLatin1String("1") || session.store_type == QLatin1String("2")) &&
        store == session.bran_comp) {
        m_prompter.inform(OwnStoreText);
        return false;
    }
    DbError e;
    const QVariant found =
        m_central.scalar(QStringLiteral("select bran_bname from imbran where bran_comp = :bran_comp"),
                         {{s("bran_comp"), store}}, &e, "oe032 store");
    if (e) {
        showDbError(e);
        return false;
    }
    // An invalid value stands for no matching row, as distinct from a database error, which was
    // handled above.
    if (!found.isValid()) {
        m_prompter.inform(NoStoreText);
        return false;
    }
    // post writes this name with the header, so a store must pass here for its name to be saved.
    m_header.insert(s("bran_bname"), Db::text(found));
    return true;
}

// The vendor must exist for the store and also be linked to the session's company. Without the
// second test a slip could be saved that query, which asks for the same link, would not list.
bool SuggestionSlipRules::checkVendor(const QString &store, const QString &vendor)
{
    DbError e;
    const QVariant name = m_central.scalar(
        QStringLiteral("select fcty_bname from safcty where bran_comp = :bran_comp and fcty_no = :fcty_no"),
        {{s("bran_comp"), store}, {s("fcty_no"), vendor}}, &e, "oe032 vendor");
    if (e) {
        showDbError(e);
        return false;
    }
    if (!name.isValid()) {
        m_prompter.inform(NoVendorText);
        return false;
    }
    const QVariant linked =
        m_central.scalar(QStringLiteral("select fcty_no from fctycomp where bran_comp = :bran_comp and "
                                        "comp_no = :comp_no and fcty_no = :fcty_no"),
                         {{s("bran_comp"), store},
                          {s("comp_no"), SessionContext::current().bran_comp},
                          {s("fcty_no"), vendor}},
                         &e, "oe032 vendor link");
    if (e) {
        showDbError(e);
        return false;
    }
    if (!linked.isValid()) {
        m_prompter.inform(UnlinkedVendorText);
        return false;
    }
    // Set only after both tests, so a refused vendor does not leave its name in the header.
    m_header.insert(s("fcty_bname"), Db::text(name));
    return true;
}

// --- Lines -----------------------------------------------------------------------------------------

bool SuggestionSlipRules::canEditLines(const QString &mode)
{
    // A is a new slip and E an edit of an existing one; in other modes the lines are closed and
    // the user is told why.
    if (mode == QLatin1String("A") || mode == QLatin1String("E"))
        return true;
    m_prompter.inform(LinesNeedEditText);
    return false;
}

int SuggestionSlipRules::addLine(const QString &mode)
{
    if (!canEditLines(mode))
        return -1;
    int highest = 0;
    for (int row = 0; row < m_lines.rowCount(); ++row)
        highest = qMax(highest, m_lines.value(row, s("slip_seq")).toInt());
    // Lines removed in this edit keep their numbers taken until the save deletes them.
    for (const QVariantMap &gone : m_lines.removedRows())
        highest = qMax(highest, gone.value(s("slip_seq")).toInt());
    // The key columns are filled at once so the row belongs to its slip; prepareSave sets them
    // again in case the header changes later.
    return m_lines.appendRow({{s("slip_seq"), highest + 1},
                              {s("bran_comp"), headerText(s("bran_comp"))},
                              {s("slip_code"), SlipCode},
                              {s("slip_id"), m_header.value(s("slip_id"))}});
}

bool SuggestionSlipRules::checkLineItem(int row)
{
    const QString store = headerText(s("bran_comp"));
    const QString item = Db::text(m_lines.value(row, s("item_no")));
    DbError e;
    // A blank item number skips the database and ends in the same message as an unknown one.
    const auto found =
        item.isEmpty()
            ? std::vector<QSqlRecord>()
            : m_central.records(
                  QStringLiteral("select item_nbname, item_name, item_spec, unit_1, class, pack_qty1,"
                                 " item_bname from imitem where bran_comp = :bran_comp"
                                 " and item_no = :item_no"),
                  {{s("bran_comp"), store}, {s("item_no"), item}}, &e, "oe032 item");
    if (e) {
        showDbError(e);
        return false;
    }
    if (found.empty()) {
        m_prompter.inform(NoItemText);
        return false;
    }
    // The item must also be supplied by the slip's vendor, so the header needs its vendor before
    // lines are checked.
    const QVariant supplied = m_central.scalar(
        QStringLiteral("select item_no from saitfc where bran_comp = :bran_comp and item_no = :item_no and "
                       "fcty_no = :fcty_no"),
        {{s("bran_comp"), store}, {s("item_no"), item}, {s("fcty_no"), headerText(s("fcty_no"))}}, &e,
        "oe032 terms");
    if (e) {
        showDbError(e);
        return false;
    }
    if (!supplied.isValid()) {
        m_prompter.inform(NotSuppliedText);
        return false;
    }
    // A saved line keeps the details it was stored with, even if the item master has changed
    // since.
    if (m_lines.rowState(row) == EditableRowsModel::RowState::Inserted) {
        const QSqlRecord &r = found.front();
        const QString nbname = Db::text(r.value(0));
        // The line's item_bname takes the master's item_nbname, while the master's own item_bname
        // goes to the name cache below and is what the view shows.
        m_lines.setValue(row, s("item_bname"), nbname);
        m_lines.setValue(row, s("item_nbname"), nbname);
        m_lines.setValue(row, s("item_name"), Db::text(r.value(1)));
        m_lines.setValue(row, s("item_spec"), Db::text(r.value(2)));
        m_lines.setValue(row, s("unit_1"), Db::text(r.value(3)));
        m_lines.setValue(row, s("class"), Db::text(r.value(4)));
        m_lines.setValue(row, s("pack_qty1"), r.value(5).toDouble());
        // Lets itemName show the name of a fresh line at once, before any save and reload.
        m_names.insert(store + QLatin1Char(';') + item, Db::text(r.value(6)));
    }
    return true;
}

bool SuggestionSlipRules::postLine(int row)
{
    // A row outside the model has nothing to check, so it does not hold the caller back.
    if (row < 0 || row >= m_lines.rowCount())
        return true;
    if (!checkLineItem(row))
        return false;
    const QVariant qty = m_lines.value(row, s("sug_qty"));
    // A missing or blank quantity is refused, but 0 passes, as its text is not empty.
    if (!qty.isValid() || qty.isNull() || qty.toString().trimmed().isEmpty()) {
        m_prompter.inform(NeedQuantityText);
        return false;
    }
    m_lines.setValue(row, s("buyer"), SessionContext::current().user_id);
    m_lines.setValue(row, s("slip_date"), headerText(s("slip_date")));
    return true;
}

bool SuggestionSlipRules::deleteLine(int row, const QString &mode)
{
    // A wrong mode is reported by canEditLines; a row out of range is refused silently.
    if (!canEditLines(mode) || row < 0 || row >= m_lines.rowCount())
        return false;
    if (!m_prompter.confirm(DeleteLineQuestion))
        return false;
    m_lines.removeRows(row, 1);
    // A new slip numbers its lines without gaps; an existing one keeps its numbers.
    if (mode == QLatin1String("A")) {
        for (int r = 0; r < m_lines.rowCount(); ++r)
            m_lines.setValue(r, s("slip_seq"), r + 1);
    }
    return true;
}

// --- Save ------------------------------------------------------------------------------------------

bool SuggestionSlipRules::prepareSave()
{
    // First half of a save: it checks and completes the data in memory and writes no slip rows;
    // post does that. It must succeed before post runs, since post takes header and lines as they
    // are.
    touch();
    if (!hasSlip()) {
        m_prompter.inform(NoHeaderText);
        return false;
    }
    if (m_lines.rowCount() == 0) {
        m_prompter.inform(NoLinesText);
        return false;
    }
    // Both dates are brought to one form here because the header is written from these values and
    // slip_date is copied to the lines below.
    m_header.insert(s("slip_date"), ImLib::normalizeRocDate(headerText(s("slip_date"))));
    m_header.insert(s("req_date"), ImLib::normalizeRocDate(headerText(s("req_date"))));
    m_header.insert(s("buyer"), SessionContext::current().user_id);
    const QString store = headerText(s("bran_comp"));
    if (store.isEmpty()) {
        m_prompter.inform(NeedStoreText);
        return false;
    }
    if (headerText(s("fcty_no")).isEmpty()) {
        m_prompter.inform(NeedVendorText);
        return false;
    }
    Q_EMIT workStateChanged(SavingStateText);
    Q_EMIT messageChanged(SaveStartText);
    // A number already in the header is kept, so saving an existing slip, or trying again after a
    // failed save, does not draw another.
    if (headerText(s("slip_no")).isEmpty()) {
        // Drawn before the slip is written: a number of a save that then fails stays unused.
        const QString no = ImLib::instance().nextSlipNo(SlipCode, store);
        // Six characters or fewer count as no number: a result of length 6 stops the save, length
        // 7 goes on. The work state is cleared because it already says saving.
        if (no.size() <= 6) {
            Q_EMIT workStateChanged(QString());
            return false;
        }
        m_header.insert(s("slip_no"), no);
    }
    Q_EMIT messageChanged(SavingLinesText);
    // The header may have changed after lines were added, so its number, date, vendor, buyer and
    // key are copied to every line before the write.
    for (int row = 0; row < m_lines.rowCount(); ++row) {
        for (const char *column : {"slip_no", "slip_date", "fcty_no", "buyer"})
            m_lines.setValue(row, s(column), m_header.value(s(column)));
        m_lines.setValue(row, s("bran_comp"), store);
        m_lines.setValue(row, s("slip_code"), SlipCode);
        m_lines.setValue(row, s("slip_id"), m_header.value(s("slip_id")));
    }
    Q_EMIT messageChanged(SavingHeaderText);
    return true;
}

bool SuggestionSlipRules::post(const Db &db, DbError *error)
{
    // Opens no transaction of its own. The old lines are deleted first, so the caller must run
    // this inside one and roll back on false, or a failed insert would leave the slip without its
    // lines.
    const Params key{{s("bran_comp"), headerText(s("bran_comp"))},
                     {s("slip_code"), SlipCode},
                     {s("slip_id"), m_header.value(s("slip_id")).toInt()}};
    // The lines as they stand replace the slip's lines: deleted, renumbered and new ones alike.
    if (!db.run(QStringLiteral("delete from epuslip where bran_comp = :bran_comp and slip_code = :slip_code"
                               " and slip_id = :slip_id"),
                key, error, "oe032 old lines"))
        return false;
    // Names and placeholders come from the same list in the same order, so they cannot drift
    // apart. show_name is not in it and is not written.
    const QStringList columns = lineColumns();
    QStringList marks;
    for (const QString &c : columns)
        marks << QLatin1Char(':') + c;
    const QString insert = QStringLiteral("insert into epuslip (") + columns.join(QStringLiteral(", ")) +
                           QStringLiteral(") values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    for (int row = 0; row < m_lines.rowCount(); ++row) {
        Params p;
        for (const QString &c : columns) {
            const QVariant v = m_lines.value(row, c);
            p.insert(c, v.typeId() == QMetaType::QString ? QVariant(Db::text(v)) : v);
        }
        if (!db.run(insert, p, error, "oe032 line"))
            return false;
    }
    Params h = key;
    // cancel_yn, turn_ok and msg_yn are left out on purpose of the statements below: an update
    // keeps whatever the database holds for them.
    for (const char *c : {"slip_no", "slip_date", "req_date", "fcty_no", "buyer", "bran_bname", "fcty_bname"})
        h.insert(s(c), headerText(s(c)));
    // An update has to hit exactly one row. Zero rows means the slip has gone from the table, and
    // the save counts as failed.
    const bool ok =
        m_newSlip
            ? db.run(QStringLiteral(
                         "insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, slip_date, req_date, "
                         "fcty_no,"
                         " buyer, bran_bname, fcty_bname) values (:bran_comp, :slip_code, :slip_id, :slip_no,"
                         " :slip_date, :req_date, :fcty_no, :buyer, :bran_bname, :fcty_bname)"),
                     h, error, "oe032 header")
            : db.affected(
                  QStringLiteral(
                      "update epuslpm set slip_no = :slip_no, slip_date = :slip_date, req_date = :req_date,"
                      " fcty_no = :fcty_no, buyer = :buyer, bran_bname = :bran_bname,"
                      " fcty_bname = :fcty_bname where bran_comp = :bran_comp and slip_code = :slip_code"
                      " and slip_id = :slip_id"),
                  h, error, "oe032 header") == 1;
    // An update that hits no row is not a database error, so without this text the user would get
    // a failure with no reason.
    if (!ok && error && !error->isError())
        error->userMessage = SaveFailedText;
    return ok;
}

// To be called once post has succeeded. From here on discard returns to the saved state, and a
// further save updates the slip instead of inserting it.
void SuggestionSlipRules::saved()
{
    m_lines.acceptChanges();
    m_lines.setReadOnly(true);
    m_loadedHeader = m_header;
    m_newSlip = false;
}

bool SuggestionSlipRules::showSaved()
{
    // Reads the slip again by its key, not by the search conditions, so it appears even if it
    // would not match them. The search result is replaced by this one row.
    const QString store = headerText(s("bran_comp"));
    const int id = m_header.value(s("slip_id")).toInt();
    DbError e;
    if (!m_result.load(
            m_central,
            QStringLiteral("select ") + QLatin1String(kHeaderColumns) +
                QStringLiteral(" from epuslpm a where a.bran_comp = :bran_comp and a.slip_code = :slip_code"
                               " and a.slip_id = :slip_id"),
            {{s("bran_comp"), store}, {s("slip_code"), SlipCode}, {s("slip_id"), id}}, &e)) {
        showDbError(e);
        return false;
    }
    m_result.setReadOnly(true);
    return show(0);
}

// An existing slip returns to its last loaded or saved header and lines. For a new slip the loaded
// header is empty, so none remains open.
void SuggestionSlipRules::discard()
{
    m_lines.discardChanges();
    m_lines.setReadOnly(true);
    m_header = m_loadedHeader;
    m_newSlip = false;
}

// --- Void, notify, print -------------------------------------------------------------------------

bool SuggestionSlipRules::voidSlip()
{
    touch();
    // An already voided or turned slip is refused with its own message before the user is asked to
    // confirm.
    if (hasSlip() && isY(m_header.value(s("cancel_yn")))) {
        m_prompter.inform(VoidedAgainText);
        return false;
    }
    if (hasSlip() && isY(m_header.value(s("turn_ok")))) {
        m_prompter.inform(TurnedNoVoidText);
        return false;
    }
    if (!hasSlip()) {
        m_prompter.inform(NothingToVoidText);
        return false;
    }
    if (!m_prompter.confirm(VoidQuestion))
        return false;
    const Params key{{s("bran_comp"), headerText(s("bran_comp"))},
                     {s("slip_code"), SlipCode},
                     {s("slip_id"), m_header.value(s("slip_id")).toInt()}};
    DbError e;
    bool ok = false;
    {
        // Header and lines are voided together or not at all.
        Transaction tx(m_central);
        // The steps are chained, so the first failure skips the rest and the commit. turn_ok is
        // tested again in the update because the slip may have been turned since it was loaded;
        // then no row is hit and the void fails.
        ok = tx.isActive() &&
             m_central.affected(
                 QStringLiteral("update epuslpm set cancel_yn = 'Y' where bran_comp = :bran_comp"
                                " and slip_code = :slip_code and slip_id = :slip_id"
                                " and (turn_ok is null or turn_ok <> 'Y')"),
                 key, &e, "oe032 void") == 1 &&
             m_central.run(
                 QStringLiteral("update epuslip set sug_qty = 0, sent_qty = 0 where bran_comp = :bran_comp"
                                " and slip_id = :slip_id and slip_code = :slip_code"),
                 key, &e, "oe032 void lines") &&
             tx.commit();
    }
    if (!ok) {
        m_prompter.show(VoidFailedText, Prompter::Ok, Prompter::Error);
        return false;
    }
    // m_header is not changed here, so cancel_yn reads as before until the slip is loaded again.
    Q_EMIT workStateChanged(VoidedText);
    return true;
}

bool SuggestionSlipRules::notify(const QString &recipientField)
{
    touch();
    if (!hasSlip())
        return false;
    // The question comes up only for a slip already notified; a first notice goes out without
    // asking.
    if (isY(m_header.value(s("msg_yn"))) && !m_prompter.confirm(ResendQuestion))
        return false;
    Q_EMIT messageChanged(SendingText);
    const QString store = headerText(s("bran_comp"));
    const QString vendor = headerText(s("fcty_no"));
    const QString slipNo = headerText(s("slip_no"));
    const QString date = headerText(s("slip_date"));
    DbError e;
    // The recipient is chosen in three steps: the typed one, then the buyer found below, then the
    // store's default user.
    QString recipient = recipientField.trimmed();
    if (recipient.isEmpty()) {
        // The buyer of the store's latest order to this vendor; the number alone is not enough, since
        // a store numbers its returns and inquiries with the same counter values.
        recipient = Db::text(m_central.scalar(
            QStringLiteral(
                "select buyer from epuslpm where bran_comp = :bran_comp and slip_code = 'P' and slip_no ="
                " (select max(slip_no) from epuslpm where bran_comp = :bran_comp and fcty_no = :fcty_no"
                " and slip_code = 'P')"),
            {{s("bran_comp"), store}, {s("fcty_no"), vendor}}, &e, "oe032 recipient"));
    }
    if (recipient.isEmpty())
        recipient = defaultRecipient(store);

    const SessionContext &session = SessionContext::current();
    OutgoingMail mail;
    mail.issue_user_id = session.user_id;
    mail.issue_bran_comp = session.bran_comp;
    mail.recipients = {recipient};
    mail.msg_desc = QStringLiteral("您有補貨建議單：編號") + slipNo + QStringLiteral(",日期") + date +
                    QStringLiteral(",廠編") + vendor;
    mail.body = QStringLiteral("補貨建議單：單號") + slipNo + QStringLiteral(",日期") + date +
                QStringLiteral(",廠編") + vendor + QStringLiteral(" (") + headerText(s("fcty_bname")) +
                QStringLiteral(") ");
    mail.keyLead = store;
    mail.bodyInMemo = true;
    // The mark is handed over as a callback so that it is made along with the mail. It uses locals
    // by reference, so it must not be kept beyond this method.
    mail.alongside = [&](const Db &db, DbError *error) {
        return db.run(
            QStringLiteral(
                "update epuslpm set msg_yn ='Y'  where bran_comp = :bran_comp and slip_no = :slip_no"
                " and slip_code = 'S'"),
            {{s("bran_comp"), store}, {s("slip_no"), slipNo}}, error, "oe032 notified");
    };
    const auto sent = MessageRecords(m_central).sendMail(mail, &e);
    if (!sent) {
        Q_EMIT messageChanged(QString());
        showDbError(e);
        return false;
    }
    // Set in both headers because the database already holds it: a later discard must not bring
    // back the old value, and checkEditable refuses the slip from now on.
    m_header.insert(s("msg_yn"), s("Y"));
    m_loadedHeader.insert(s("msg_yn"), s("Y"));
    Q_EMIT messageChanged(SentText);
    return true;
}

bool SuggestionSlipRules::checkPrintable()
{
    // Without a slip it refuses silently. Voided and turned slips are refused with a message, but
    // a notified slip can still be printed although it can no longer be edited.
    if (!hasSlip())
        return false;
    if (isY(m_header.value(s("cancel_yn")))) {
        m_prompter.inform(VoidedNoPrintText);
        return false;
    }
    if (isY(m_header.value(s("turn_ok")))) {
        m_prompter.inform(TurnedNoPrintText);
        return false;
    }
    return true;
}

} // namespace ravo::replenishment
