#include "orders/OrderPickupRules.h"

#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "mailbox/MessageRecords.h"
#include "orders/ExchangeFile.h"
#include "platform/WinPath.h"

#include <QDir>

namespace ravo::orders {

namespace {

QVariantMap toMap(const QSqlRecord &rec)
{
    QVariantMap map;
    for (int i = 0; i < rec.count(); ++i) {
        const QVariant v = rec.value(i);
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

QString OrderPickupRules::receivedText(const QString &receiptDate)
{
    return QStringLiteral("本單據已進貨結案!不可再取單列印!(結案日期：") + receiptDate + QStringLiteral(")");
}

QString OrderPickupRules::returnsFirstText(int openReturns)
{
    return QStringLiteral("還有") + QString::number(openReturns) + QStringLiteral("張[退貨單]未取") +
           QStringLiteral("\n") + QStringLiteral("請先將 [退貨單] 取單完畢, 再取訂單.");
}

QString OrderPickupRules::countText(int rows)
{
    return QStringLiteral("計選出: ") + QString::number(rows) + QStringLiteral(" 筆 ");
}

OrderPickupRules::OrderPickupRules(const Db &central, Prompter &prompter, Clock &clock, QObject *parent)
    : QObject(parent), m_db(central), m_prompter(prompter), m_clock(clock)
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

void OrderPickupRules::setMessage(const QString &text)
{
    m_message = text;
    Q_EMIT messageChanged(text);
}

void OrderPickupRules::setWorkState(const QString &text)
{
    m_workState = text;
    Q_EMIT workStateChanged(text);
}

void OrderPickupRules::touch()
{
    SessionContext::current().last_click_time = m_clock.pcNow();
}

void OrderPickupRules::showDbError(const DbError &error) const
{
    // A transaction that could not begin leaves no driver text behind.
    const QString text = error.text().isEmpty() ? QStringLiteral("資料庫忙碌中, 請稍後再試!") : error.text();
    m_prompter.show(text, Prompter::Ok, Prompter::Error);
}

QString OrderPickupRules::headerText(const QString &field) const
{
    return Db::text(m_header.value(field));
}

Params OrderPickupRules::currentKey() const
{
    return {{s("bran_comp"), m_header.value(s("bran_comp"))},
            {s("slip_code"), m_header.value(s("slip_code"))},
            {s("slip_id"), m_header.value(s("slip_id"))}};
}

// --- Query ---------------------------------------------------------------------------------------

bool OrderPickupRules::query(OrderConditions &conditions)
{
    touch();
    m_type = conditions.slipCode == ReturnSlipCode ? ReturnSlipCode : OrderSlipCode;
    conditions.slipCode = m_type;
    m_unlocked = false;
    clearLines();
    setWorkState(QString());
    if (!conditions.hasAny()) {
        m_prompter.inform(NeedConditionText);
        Q_EMIT focusRequested(Focus::StoreCode);
        return false;
    }
    conditions.slipDate = ImLib::normalizeRocDate(conditions.slipDate);

    Params params;
    const QString sql =
        orderSql::select(m_db.dialect(), conditions, SessionContext::current().bran_comp, &params);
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
    if (m_result.rowCount() == 0) {
        setCurrentRow(-1);
        m_prompter.inform(NotFoundText);
        return true;
    }
    setCurrentRow(0);
    return true;
}

void OrderPickupRules::setCurrentRow(int row)
{
    touch();
    const int previous = m_row;
    m_row = row >= 0 && row < m_result.rowCount() ? row : -1;
    // The work state tells about one slip: another slip starts with none.
    if (m_row != previous)
        setWorkState(QString());
    m_header.clear();
    if (m_row >= 0) {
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

bool OrderPickupRules::rereadHeader()
{
    if (m_header.isEmpty())
        return false;
    DbError error;
    const auto rows = m_db.records(QStringLiteral("select * from epuslpm where bran_comp = :bran_comp"
                                                  " and slip_code = :slip_code and slip_id = :slip_id"),
                                   currentKey(), &error, "oe021 header");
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

void OrderPickupRules::clearLines()
{
    if (m_lines.isEmpty())
        return;
    m_lines.clear();
    Q_EMIT linesChanged();
}

bool OrderPickupRules::loadLines()
{
    // The lines belong to the header by its full key: internal ids repeat across document types.
    DbError error;
    const auto rows = m_db.records(QStringLiteral("select * from epuslip where bran_comp = :bran_comp"
                                                  " and slip_code = :slip_code and slip_id = :slip_id"
                                                  " order by slip_seq"),
                                   currentKey(), &error, "oe021 lines");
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

bool OrderPickupRules::deleteNotice()
{
    // The store's notice of this slip is no news any more once the supplier has opened the slip.
    DbError error;
    if (MessageRecords(m_db).removeNotice(m_type, headerText(s("slip_no")), &error) < 0) {
        showDbError(error);
        return false;
    }
    return true;
}

bool OrderPickupRules::passwordMatches(const QString &store, const QString &vendor,
                                       const QString &typed) const
{
    // An empty password opens nothing, even on a link that has none.
    if (typed.isEmpty())
        return false;
    DbError error;
    const QVariant n = m_db.scalar(QStringLiteral("select count(*) from fctycomp where bran_comp = :bran_comp"
                                                  " and fcty_no = :fcty_no and pwd = :typed"),
                                   {{s("bran_comp"), store}, {s("fcty_no"), vendor}, {s("typed"), typed}},
                                   &error, "oe021 password");
    if (error) {
        showDbError(error);
        return false;
    }
    return n.toInt() > 0;
}

// --- Lines ---------------------------------------------------------------------------------------

bool OrderPickupRules::showLines(const QString &typedPassword)
{
    if (!hasCurrent()) {
        m_prompter.inform(QueryBeforeLinesText);
        Q_EMIT focusRequested(Focus::StoreCode);
        return false;
    }
    if (!passwordMatches(headerText(s("bran_comp")), headerText(s("fcty_no")), typedPassword)) {
        m_prompter.warn(WrongPasswordText);
        Q_EMIT focusRequested(Focus::Password);
        return false;
    }
    deleteNotice();
    m_unlocked = true;
    return loadLines();
}

void OrderPickupRules::hideLines()
{
    m_unlocked = false;
    clearLines();
}

// --- Pick-up -------------------------------------------------------------------------------------

bool OrderPickupRules::pickUpAndPrint(const QString &typedPassword, bool distributor,
                                      const QString &typeChoice, const PrintWindowOpener &openPrintWindow)
{
    touch();
    setWorkState(QString());
    ImLib &lib = ImLib::instance();
    const QString today = lib.todayRoc();
    if (!hasCurrent() || !rereadHeader()) {
        m_prompter.inform(QueryBeforePrintText);
        return false;
    }
    const QString store = headerText(s("bran_comp"));
    const QString slipNo = headerText(s("slip_no"));
    const QString vendor = headerText(s("fcty_no"));
    DbError error;

    if (headerText(s("slip_code")) == OrderSlipCode) {
        const auto receipts = m_db.records(
            QStringLiteral("select slip_date from apsale where bran_comp = :bran_comp and slip_code = '1'"
                           " and slip_no = :slip_no and (close_yn = 'P' or close_yn = 'K')"),
            {{s("bran_comp"), store}, {s("slip_no"), slipNo}}, &error, "oe021 receipt");
        if (error) {
            showDbError(error);
            return false;
        }
        if (!receipts.empty()) {
            // The store has received the goods: the receipt's date becomes the pick-up date.
            const QString receiptDate = Db::text(receipts.front().value(0));
            Params p = currentKey();
            p.insert(s("get_date"), receiptDate);
            p.insert(s("get_user"), SessionContext::current().user_id);
            Transaction tx(m_db);
            const bool saved =
                tx.isActive() &&
                m_db.run(QStringLiteral("update epuslpm set get_date = :get_date, get_user = :get_user"
                                        " where bran_comp = :bran_comp and slip_code = :slip_code"
                                        " and slip_id = :slip_id"),
                         p, &error, "oe021 receipt date") &&
                tx.commit();
            if (!saved)
                showDbError(error);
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

    if (typeChoice == OrderSlipCode) {
        const QVariant open = m_db.scalar(
            QStringLiteral(
                "select count(*) from epuslpm a where a.slip_code = '4' and a.bran_comp = :bran_comp"
                " and a.fcty_no = :fcty_no and ") +
                orderSql::linkedThrough(QStringLiteral("a"), QStringLiteral("fcty_no")) +
                QStringLiteral(" and (a.get_date = '' or a.get_date is null)"
                               " and (a.close_yn = '' or a.close_yn is null)"),
            {{s("bran_comp"), store},
             {s("fcty_no"), vendor},
             {s("gBran_comp"), SessionContext::current().bran_comp}},
            &error, "oe021 returns first");
        if (error) {
            showDbError(error);
            return false;
        }
        if (open.toInt() > 0) {
            m_prompter.warn(returnsFirstText(open.toInt()));
            return false;
        }
    }

    const QString passwordVendor = distributor ? headerText(s("dlv_fcty_no")) : vendor;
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
    request.reprint = headerText(s("print_ok")) == QLatin1String("Y");
    request.today = today;
    if (openPrintWindow)
        openPrintWindow(request);

    rereadHeader();
    Q_EMIT headerChanged();
    clearLines();
    if (m_unlocked)
        loadLines();

    if (headerText(s("get_date")) > QLatin1String("0000000")) {
        loadPendingStores();
        return true;
    }
    const bool picked = confirmPickUp(today);
    loadPendingStores();
    return picked;
}

bool OrderPickupRules::confirmPickUp(const QString &today)
{
    if (!hasCurrent() || !m_prompter.confirm(ConfirmText))
        return false;
    ImLib &lib = ImLib::instance();
    const SessionContext &session = SessionContext::current();
    const QString key =
        headerText(s("bran_comp")) + QLatin1Char(';') + m_type + QLatin1Char(';') + headerText(s("slip_no"));
    if (!lib.lockRecordCentral(LockTable, key, LockRemark, ProgramId, session.user_id)) {
        m_prompter.warn(LockedText);
        return false;
    }

    Params p = currentKey();
    p.insert(s("get_date"), today);
    p.insert(s("get_user"), session.user_id);
    p.insert(s("get_time"), m_clock.pcNow());
    DbError error;
    int written = -1;
    {
        Transaction tx(m_db);
        // Only a slip nobody has picked up: another PC may have taken and released the lock between
        // our reading of the slip and our lock, and its pick-up must stand.
        if (tx.isActive())
            written =
                m_db.affected(QStringLiteral("update epuslpm set get_date = :get_date, get_user = :get_user,"
                                             " get_time = :get_time where bran_comp = :bran_comp"
                                             " and slip_code = :slip_code and slip_id = :slip_id"
                                             " and (get_date = '' or get_date is null)"),
                              p, &error, "oe021 pick-up");
        if (written > 0 && !tx.commit())
            written = -1;
    }
    lib.unlockRecordCentral(LockTable, key);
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

// --- Exchange file -------------------------------------------------------------------------------

bool OrderPickupRules::exportExchangeFile(const QString &typedPassword, QString *writtenPath)
{
    if (!hasCurrent()) {
        m_prompter.inform(QueryFirstText);
        return false;
    }
    if (!passwordMatches(headerText(s("bran_comp")), headerText(s("fcty_no")), typedPassword)) {
        m_prompter.warn(WrongPasswordText);
        Q_EMIT focusRequested(Focus::Password);
        return false;
    }
    deleteNotice();
    // The lines of this slip are shown; the export unlocks no other slip (each asks its own password).
    if (!loadLines())
        return false;

    const QString slipNo = headerText(s("slip_no"));
    const QString name = ExchangeFile::fileName(slipNo);
    if (slipNo.size() < 12 || m_lines.isEmpty() || name.isEmpty()) {
        m_prompter.inform(NothingToExportText);
        return false;
    }
    const QString path = WinPath::mapForWriting(ExchangeDir + name);
    QList<ExchangeFile::Replacement> replaced;
    QString problem;
    if (!ExchangeFile::write(path, m_lines, &replaced, &problem)) {
        m_prompter.warn(problem);
        return false;
    }
    if (!replaced.isEmpty()) {
        QStringList where;
        for (const auto &r : std::as_const(replaced))
            where << QStringLiteral("項次 %1 %2").arg(r.lineSeq).arg(r.column);
        m_prompter.warn(QStringLiteral("下列欄位有 Big5 無法表示的字, 已改為 \"?\":\n") +
                        where.join(QLatin1Char('\n')));
    }
    if (writtenPath)
        *writtenPath = path;
    // The message keeps the folder the users know; the second line says where the file really lies.
    m_prompter.inform(QStringLiteral("轉檔完畢!存放於") + ExchangeDir + name + QLatin1Char('\n') +
                      QDir::toNativeSeparators(path));
    return true;
}

// --- Pending stores ------------------------------------------------------------------------------

bool OrderPickupRules::loadPendingStores()
{
    touch();
    DbError error;
    const auto rows = m_db.records(orderSql::pendingStores(m_db.dialect()),
                                   {{s("gBran_comp"), SessionContext::current().bran_comp}}, &error,
                                   "oe021 pending stores");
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

} // namespace ravo::orders
