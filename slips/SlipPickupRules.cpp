/*
 * Carries a slip from search to pick-up: a query fills the paged result, the row made current is
 * read again by its full key into m_header, and that header then feeds the line list, the password
 * check, the print request and the update that stamps the pick-up. query() ends in
 * setCurrentRow(), which relies on rereadHeader(). pickUpAndPrint() works through its refusals
 * first, then opens the print window, and asks confirmPickUp() to write under a central record
 * lock. m_unlocked is the shared switch that lets a row change load lines without another
 * password. New state goes out as signals, while refusals and database errors go to the prompter.
 */
#include "slips/SlipPickupRules.h"

#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "mailbox/MessageRecords.h"

namespace ravo::slips {

namespace {

// Keys are lowered so that lookups such as "slip_no" work whatever case the driver reports for
// column names. Text is stored as QString by way of Db::text, while other types keep their own
// variant, so a number can still be bound or formatted as a number later.
QVariantMap toMap(const QSqlRecord &rec)
{
    QVariantMap map;
    for (int i = 0; i < rec.count(); ++i) {
        const QVariant v = rec.value(i);
        // A byte array counts as text too, so a column that arrives as raw bytes still ends up as
        // a string in the map.
        const bool isText =
            v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray;
        map.insert(rec.fieldName(i).toLower(), isText ? QVariant(Db::text(v)) : v);
    }
    return map;
}

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

} // namespace

QString SlipPickupRules::receivedText(const QString &receiptDate)
{
    return QStringLiteral("本單據已進貨結案!不可再取單列印!(結案日期：") + receiptDate + QStringLiteral(")");
}

QString SlipPickupRules::countText(int rows)
{
    return QStringLiteral("計選出: ") + QString::number(rows) + QStringLiteral(" 筆 ");
}

// m_type starts as the first code of the profile, and value(0) gives an empty string when the
// profile lists none. The prompter and the clock are held by reference, so both must outlive this
// object.
SlipPickupRules::SlipPickupRules(const PickupProfile &profile, const Db &central, Prompter &prompter,
                                 Clock &clock, QObject *parent)
    : QObject(parent), m_profile(profile), m_db(central), m_prompter(prompter), m_clock(clock),
      m_type(profile.slipCodes.value(0))
{
    // The pages behind the first are read when the grid is scrolled to them.
    m_result.setPageSize(ResultPageSize);
    m_result.setHeaderCaptions({{s("bran_comp"), QStringLiteral("店碼")},
                                {s("slip_no"), QStringLiteral("單據號碼")},
                                {s("slip_date"), QStringLiteral("單據日期")},
                                {s("fcty_no"), QStringLiteral("供應商編號")},
                                {s("bran_bname"), QStringLiteral("店名")},
                                {s("print_ok"), QStringLiteral("是否已列印")},
                                {s("get_date"), QStringLiteral("取單日期")}});
}

// The member is set before the signal, so a slot that asks message() already gets the new text.
void SlipPickupRules::setMessage(const QString &text)
{
    m_message = text;
    Q_EMIT messageChanged(text);
}

void SlipPickupRules::setWorkState(const QString &text)
{
    m_workState = text;
    Q_EMIT workStateChanged(text);
}

// Writes to the session shared by the whole program, not to this object.
void SlipPickupRules::touch()
{
    SessionContext::current().last_click_time = m_clock.pcNow();
}

void SlipPickupRules::showDbError(const DbError &error) const
{
    // A transaction that could not begin leaves no driver text behind.
    const QString text = error.text().isEmpty() ? QStringLiteral("資料庫忙碌中, 請稍後再試!") : error.text();
    m_prompter.show(text, Prompter::Ok, Prompter::Error);
}

// A field the header lacks, or an empty header, hands Db::text an invalid variant, so callers need
// no test of their own before asking.
QString SlipPickupRules::headerText(const QString &field) const
{
    return Db::text(m_header.value(field));
}

// A department is found by store, vendor and department number together; the slip holds the last
// one as fcty_dept_no, while fydept calls it dept_no. No error object is passed, so a failed
// lookup brings up no message here.
QString SlipPickupRules::departmentName() const
{
    if (!hasCurrent())
        return QString();
    return Db::text(m_db.scalar(QStringLiteral("select dept_name from fydept where bran_comp = :bran_comp"
                                               " and fcty_no = :fcty_no and dept_no = :dept_no"),
                                {{s("bran_comp"), m_header.value(s("bran_comp"))},
                                 {s("fcty_no"), m_header.value(s("fcty_no"))},
                                 {s("dept_no"), m_header.value(s("fcty_dept_no"))}},
                                nullptr, "pick-up department"));
}

// These three fields identify one slip in epuslpm and its lines in epuslip. m_header must not be
// empty when this is called, otherwise the bound values are invalid variants.
Params SlipPickupRules::currentKey() const
{
    return {{s("bran_comp"), m_header.value(s("bran_comp"))},
            {s("slip_code"), m_header.value(s("slip_code"))},
            {s("slip_id"), m_header.value(s("slip_id"))}};
}

// --- Query ---------------------------------------------------------------------------------------

bool SlipPickupRules::query(SlipConditions &conditions)
{
    touch();
    // A code the profile does not list falls back to the profile's first one. The result is
    // written back to conditions, so the SQL, the caller and m_type agree on one type.
    m_type = m_profile.slipCodes.contains(conditions.slipCode) ? conditions.slipCode
                                                                : m_profile.slipCodes.value(0);
    conditions.slipCode = m_type;
    // Locked before setCurrentRow(0) below, which would otherwise load the lines of the first slip
    // found on the strength of an earlier password.
    m_unlocked = false;
    clearLines();
    // Cleared here because setCurrentRow(0) leaves the work state alone when row 0 was already the
    // current one.
    setWorkState(QString());
    // Refused before the result is touched: the lines are gone by now, but the earlier result and
    // header stay.
    if (!conditions.hasAny()) {
        m_prompter.inform(NeedConditionText);
        Q_EMIT focusRequested(Focus::StoreCode);
        return false;
    }
    conditions.slipDate = ImLib::normalizeRocDate(conditions.slipDate);

    Params params;
    const QString sql =
        slipSql::select(m_db.dialect(), m_profile, conditions, SessionContext::current().bran_comp, &params);
    DbError error;
    const bool ok = m_result.setQuery(m_db, sql, params, &error);
    if (!ok) {
        // The grid is empty now: the count of an earlier query must not stand over it.
        setMessage(QString());
        setCurrentRow(-1);
        showDbError(error);
        return false;
    }
    setMessage(countText(m_result.rowCount()));
    // Finding nothing is still a query that worked, so the answer is true; the move to -1 takes
    // the header of the earlier result away.
    if (m_result.rowCount() == 0) {
        setCurrentRow(-1);
        m_prompter.inform(NotFoundText);
        return true;
    }
    // Needed even when row 0 was current before, since the same row number now stands for another
    // slip.
    setCurrentRow(0);
    return true;
}

// A row outside the result becomes -1: with 3 rows, 0 to 2 are kept, while 3 and -1 both mean no
// current slip. Line loading depends on the header, so the header is settled first and the lines
// follow it.
void SlipPickupRules::setCurrentRow(int row)
{
    touch();
    const int previous = m_row;
    m_row = row >= 0 && row < m_result.rowCount() ? row : -1;
    // The work state tells about one slip: another slip starts with none.
    if (m_row != previous)
        setWorkState(QString());
    m_header.clear();
    if (m_row >= 0) {
        // These three values are just enough for currentKey(); rereadHeader() then replaces them
        // with the whole record from the table.
        m_header = {{s("bran_comp"), Db::text(m_result.value(m_row, s("bran_comp")))},
                    {s("slip_code"), Db::text(m_result.value(m_row, s("slip_code")))},
                    {s("slip_id"), m_result.value(m_row, s("slip_id"))}};
        rereadHeader();
    }
    Q_EMIT headerChanged();
    clearLines();
    if (m_unlocked && hasCurrent())
        loadLines();
}

// False has three causes: nothing is current, the database failed (told to the user, m_header kept
// as it was), or the slip is gone (no message, m_header emptied). It does not emit headerChanged,
// so the caller does that once its own steps are done.
bool SlipPickupRules::rereadHeader()
{
    if (m_header.isEmpty())
        return false;
    DbError error;
    const auto rows = m_db.records(QStringLiteral("select * from epuslpm where bran_comp = :bran_comp"
                                                  " and slip_code = :slip_code and slip_id = :slip_id"),
                                   currentKey(), &error, "pick-up header");
    if (error) {
        showDbError(error);
        return false;
    }
    if (rows.empty()) {
        // Gone since the query (the store withdrew it): nothing current any more.
        m_header.clear();
        return false;
    }
    m_header = toMap(rows.front());
    // The result row shows what was just read: a slip printed or picked up here shows it at once.
    if (m_row >= 0)
        m_result.updateRow(m_row, m_header);
    return true;
}

// An already empty list sends no signal, which spares the window a redraw on repeated calls.
void SlipPickupRules::clearLines()
{
    if (m_lines.isEmpty())
        return;
    m_lines.clear();
    Q_EMIT linesChanged();
}

bool SlipPickupRules::loadLines()
{
    // The lines belong to the header by its full key: internal ids repeat across document types.
    DbError error;
    const auto rows = m_db.records(QStringLiteral("select * from epuslip where bran_comp = :bran_comp"
                                                  " and slip_code = :slip_code and slip_id = :slip_id"
                                                  " order by slip_seq"),
                                   currentKey(), &error, "pick-up lines");
    // Emptied before the error is looked at, so a failed read cannot leave the lines of another
    // slip under this header.
    m_lines.clear();
    if (error) {
        Q_EMIT linesChanged();
        showDbError(error);
        return false;
    }
    for (const QSqlRecord &rec : rows)
        m_lines << toMap(rec);
    Q_EMIT linesChanged();
    return true;
}

// A negative count means failure, while zero passes as success. Both callers go on whatever the
// answer, so a notice that could not be removed is reported but does not hold up the slip.
bool SlipPickupRules::deleteNotice()
{
    // The store's notice of this slip is no news any more once the supplier has opened the slip.
    DbError error;
    if (MessageRecords(m_db).removeNotice(m_type, headerText(s("slip_no")), &error) < 0) {
        showDbError(error);
        return false;
    }
    return true;
}

// The typed text is bound as a parameter and compared inside the database, and one or more
// matching links are enough. A database error is shown and then counts as no match.
bool SlipPickupRules::passwordMatches(const QString &store, const QString &vendor,
                                       const QString &typed) const
{
    // An empty password opens nothing, even on a link that has none.
    if (typed.isEmpty())
        return false;
    DbError error;
    const QVariant n = m_db.scalar(QStringLiteral("select count(*) from fctycomp where bran_comp = :bran_comp"
                                                  " and fcty_no = :fcty_no and pwd = :typed"),
                                   {{s("bran_comp"), store}, {s("fcty_no"), vendor}, {s("typed"), typed}},
                                   &error, "pick-up password");
    if (error) {
        showDbError(error);
        return false;
    }
    return n.toInt() > 0;
}

// --- Lines ---------------------------------------------------------------------------------------

bool SlipPickupRules::showLines(const QString &typedPassword)
{
    if (!hasCurrent()) {
        m_prompter.inform(QueryBeforeLinesText);
        Q_EMIT focusRequested(Focus::StoreCode);
        return false;
    }
    // Checked against the slip's own vendor; the distributor's number plays a part in
    // pickUpAndPrint() alone.
    if (!passwordMatches(headerText(s("bran_comp")), headerText(s("fcty_no")), typedPassword)) {
        m_prompter.warn(WrongPasswordText);
        Q_EMIT focusRequested(Focus::Password);
        return false;
    }
    deleteNotice();
    // From here on setCurrentRow() loads the lines of each slip moved to without asking again,
    // until hideLines() or a new query locks them.
    m_unlocked = true;
    return loadLines();
}

void SlipPickupRules::hideLines()
{
    m_unlocked = false;
    clearLines();
}

// --- Pick-up -------------------------------------------------------------------------------------

bool SlipPickupRules::pickUpAndPrint(const QString &typedPassword, bool distributor,
                                      const QString &typeChoice, const PrintWindowOpener &openPrintWindow)
{
    touch();
    setWorkState(QString());
    ImLib &lib = ImLib::instance();
    // Taken once and used for both the print request and the confirmation, so a print window left
    // open past midnight does not give the two different dates.
    const QString today = lib.todayRoc();
    // The slip is read again so that the checks below judge its present state and not that of the
    // query. A slip that has vanished gets the same message as no slip at all.
    if (!hasCurrent() || !rereadHeader()) {
        m_prompter.inform(QueryBeforePrintText);
        return false;
    }
    // Copied out because rereadHeader() replaces or empties m_header.
    const QString store = headerText(s("bran_comp"));
    const QString slipNo = headerText(s("slip_no"));
    const QString vendor = headerText(s("fcty_no"));
    DbError error;

    // The receipt check applies to the one document type the profile names, and an empty name
    // turns it off.
    if (!m_profile.receiptCheckedType.isEmpty() && headerText(s("slip_code")) == m_profile.receiptCheckedType) {
        const auto receipts = m_db.records(
            QStringLiteral("select slip_date from apsale where bran_comp = :bran_comp and slip_code = '1'"
                           " and slip_no = :slip_no and (close_yn = 'P' or close_yn = 'K')"),
            {{s("bran_comp"), store}, {s("slip_no"), slipNo}}, &error, "pick-up receipt");
        if (error) {
            showDbError(error);
            return false;
        }
        if (!receipts.empty()) {
            // The store has received the goods: the receipt's date becomes the pick-up date.
            const QString receiptDate = Db::text(receipts.front().value(0));
            // This update writes no get_time and does not test get_date, so the receipt's date
            // replaces an earlier one; confirmPickUp() writes only where the date is empty.
            Params p = currentKey();
            p.insert(s("get_date"), receiptDate);
            p.insert(s("get_user"), SessionContext::current().user_id);
            Transaction tx(m_db);
            // The chain stops at the first step that fails: no update without an open transaction,
            // and no commit after a failed update.
            const bool saved =
                tx.isActive() &&
                m_db.run(QStringLiteral("update epuslpm set get_date = :get_date, get_user = :get_user"
                                        " where bran_comp = :bran_comp and slip_code = :slip_code"
                                        " and slip_id = :slip_id"),
                         p, &error, "pick-up receipt date") &&
                tx.commit();
            if (!saved)
                showDbError(error);
            // Done whether or not the update was saved, so the window shows what the table holds.
            // The pick-up is refused either way.
            rereadHeader();
            Q_EMIT headerChanged();
            m_prompter.warn(receivedText(receiptDate));
            return false;
        }
    }

    if (headerText(s("close_yn")) == QLatin1String("Y")) {
        m_prompter.warn(ClosedText);
        return false;
    }

    // The type chosen in the window decides here, not the type of the slip. Slips of code '4' for
    // the same store and vendor that have neither a pick-up date nor a closing mark block the
    // pick-up; with 2 of them the text is built for 2.
    if (m_profile.returnsFirstTypes.contains(typeChoice)) {
        const QVariant open = m_db.scalar(
            QStringLiteral(
                "select count(*) from epuslpm a where a.slip_code = '4' and a.bran_comp = :bran_comp"
                " and a.fcty_no = :fcty_no and ") +
                slipSql::linkedThrough(QStringLiteral("a"), QStringLiteral("fcty_no")) +
                QStringLiteral(" and (a.get_date = '' or a.get_date is null)"
                               " and (a.close_yn = '' or a.close_yn is null)"),
            {{s("bran_comp"), store},
             {s("fcty_no"), vendor},
             {s("gBran_comp"), SessionContext::current().bran_comp}},
            &error, "pick-up returns first");
        if (error) {
            showDbError(error);
            return false;
        }
        if (open.toInt() > 0) {
            m_prompter.warn(m_profile.returnsFirstText(open.toInt()));
            return false;
        }
    }

    // The distributor's number is used when the caller asks for it and the profile knows
    // distributors; in the other cases the slip's vendor must match.
    const QString passwordVendor =
        distributor && m_profile.distributors ? headerText(s("dlv_fcty_no")) : vendor;
    if (!passwordMatches(store, passwordVendor, typedPassword)) {
        m_prompter.warn(WrongPasswordText);
        Q_EMIT focusRequested(Focus::Password);
        return false;
    }

    deleteNotice();

    PrintRequest request;
    request.store = store;
    request.slipNo = slipNo;
    request.vendor = vendor;
    request.slipDate = headerText(s("slip_date"));
    request.slipCode = m_type;
    // Read before the print window opens, so it tells whether the slip had been printed earlier.
    request.reprint = headerText(s("print_ok")) == QLatin1String("Y");
    request.today = today;
    if (openPrintWindow)
        openPrintWindow(request);

    // The print window may have stamped the slip, and the test on get_date below needs that
    // result.
    rereadHeader();
    Q_EMIT headerChanged();
    clearLines();
    if (m_unlocked)
        loadLines();

    // Compared as text: "1130502" is greater than seven zeros, so the slip already has its pick-up
    // date and nothing is asked. An empty date is smaller and goes on to the confirmation.
    if (headerText(s("get_date")) > QLatin1String("0000000")) {
        loadPendingStores();
        return true;
    }
    const bool picked = confirmPickUp(today);
    loadPendingStores();
    return picked;
}

// Trimming makes padded and unpadded values give one key: store "A01 ", type "1" and number
// "000123 " become "A01;1;000123".
QString SlipPickupRules::lockKey() const
{
    return headerText(s("bran_comp")).trimmed() + QLatin1Char(';') + m_type + QLatin1Char(';') +
           headerText(s("slip_no")).trimmed();
}

// The user is asked before the lock is taken, so an open question does not keep the slip locked.
// After the lock every path reaches the unlock, because the outcome is kept in written and judged
// afterwards.
bool SlipPickupRules::confirmPickUp(const QString &today)
{
    if (!hasCurrent() || !m_prompter.confirm(ConfirmText))
        return false;
    ImLib &lib = ImLib::instance();
    const SessionContext &session = SessionContext::current();
    const QString key = lockKey();
    if (!lib.lockRecordCentral(LockTable, key, m_profile.lockRemark, m_profile.programId, session.user_id)) {
        m_prompter.warn(LockedText);
        return false;
    }

    Params p = currentKey();
    p.insert(s("get_date"), today);
    p.insert(s("get_user"), session.user_id);
    p.insert(s("get_time"), m_clock.pcNow());
    DbError error;
    // -1 stands for a failure, including a transaction that never began, 0 for a slip that already
    // had a date, and a positive number for a pick-up made by this call.
    int written = -1;
    {
        // The inner block ends the transaction object before the lock is given back, so the next
        // holder of the lock does not meet an update still pending.
        Transaction tx(m_db);
        // Only a slip nobody has picked up: another PC may have taken and released the lock between
        // our reading of the slip and our lock, and its pick-up must stand.
        if (tx.isActive())
            written =
                m_db.affected(QStringLiteral("update epuslpm set get_date = :get_date, get_user = :get_user,"
                                             " get_time = :get_time where bran_comp = :bran_comp"
                                             " and slip_code = :slip_code and slip_id = :slip_id"
                                             " and (get_date = '' or get_date is null)"),
                              p, &error, "pick-up pick-up");
        if (written > 0 && !tx.commit())
            written = -1;
    }
    lib.unlockRecordCentral(LockTable, key);
    // Read again before the outcome is told, so a date written by another PC shows behind the
    // refusal.
    rereadHeader();
    Q_EMIT headerChanged();
    if (written < 0) {
        m_prompter.warn(PickUpFailedText);
        return false;
    }
    if (written == 0) {
        m_prompter.warn(LockedText);
        return false;
    }
    setWorkState(PickedUpText);
    return true;
}

// --- Pending stores ------------------------------------------------------------------------------

bool SlipPickupRules::loadPendingStores()
{
    touch();
    DbError error;
    const auto rows = m_db.records(slipSql::pendingStores(m_profile),
                                   {{s("gBran_comp"), SessionContext::current().bran_comp}}, &error,
                                   "pick-up pending stores");
    // Emptied even when the read failed, so no outdated list stays. The columns are taken by
    // position: the SQL must give the store first and the slip code second.
    m_pending.clear();
    if (!error) {
        for (const QSqlRecord &rec : rows)
            m_pending << PendingStore{Db::text(rec.value(0)), Db::text(rec.value(1))};
    }
    Q_EMIT pendingStoresChanged();
    if (error) {
        showDbError(error);
        return false;
    }
    return true;
}

} // namespace ravo::slips
