/*
 * Carries a claim slip through its whole life: query, new entry, line entry, save, void and header
 * repair, all against the central database. The slip on hand is held in m_header and m_lines, and
 * m_mode tells its stage: "0" nothing shown, "Q" a stored slip shown, "A" a new one, "E" an edit.
 * The leave... methods check each field as it is left, postLine() checks a whole line, and save()
 * or the first posted line leads to writeSlip(). Source slips in apsale change between close_yn
 * 'P' (open) and 'K' (claimed) along with the lines that hold them. m_savedKeys remembers which
 * sources the stored slip held when it was loaded, so loadSlip() has to follow each successful
 * write.
 */
#include "claims/ClaimSlipRules.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "platform/Settings.h"

#include <QLoggingCategory>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcClaims, "ravo.claims", QtWarningMsg)

namespace ravo::claims {

namespace {

const QString kNl = QStringLiteral("\n");

// The message literals hold Chinese text in UTF-8, so they have to be decoded as such;
// QLatin1String would turn each byte into a character of its own.
QString t(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString col(const QSqlRecord &row, const char *column)
{
    return Db::text(row.value(QLatin1String(column)));
}

// Both 'Y' and 'K' close a slip to editing and open its payment figures. The two differ only in
// how totals() builds the net payment.
bool audited(const QString &cut)
{
    return cut == QLatin1String("Y") || cut == QLatin1String("K");
}

bool isSet(const QString &flag)
{
    return flag == QLatin1String("Y");
}

double rounded1(double v)
{
    return std::round(v * 10.0) / 10.0;
}

// Source slips that an active line of any claim slip still holds.
const QString kActiveElsewhere =
    QStringLiteral("exists (select 1 from apdet1_t d where d.bran_comp = apsale.bran_comp and d.in_out_code ="
                   " apsale.slip_code and d.in_out_no = apsale.slip_no and d.ctrl_num <> 0"
                   " and (d.ctrl_code1 is null or d.ctrl_code1 <> 'X'))");

} // namespace

ClaimSlipRules::ClaimSlipRules(const Db &central, Prompter &prompter, Clock &clock, bool progressQuery,
                               QObject *parent)
    : QObject(parent), m_db(central), m_prompter(prompter), m_clock(clock), m_progressQuery(progressQuery)
{}

QString ClaimSlipRules::wrongPasswordText()
{
    return t("請款密碼錯誤!(請輸入正確密碼 或 嘗試輸入: ") +
           Settings::instance().value(QStringLiteral("login/default_claim_password")) + QStringLiteral(" )");
}

QString ClaimSlipRules::wrongPasswordPrintText()
{
    return t("請款密碼錯誤!(請輸入正確密碼 或 嘗試輸入 ") +
           Settings::instance().value(QStringLiteral("login/default_claim_password")) + QStringLiteral(" )");
}

// Proposes the claim period as year and month (five characters) from a seven character ROC date.
// After the 25th it is the current month, otherwise the month before, found by stepping back one
// day from the first so that the year turns over too. 0961026 gives 09610, 0961010 gives 09609 and
// 0970105 gives 09612.
QString ClaimSlipRules::defaultClaimPeriod(const QString &todayRoc)
{
    if (todayRoc.mid(5, 2) > QLatin1String("25"))
        return todayRoc.left(5);
    const QDate first = ImLib::fromRocDate(todayRoc.left(5) + QStringLiteral("01"));
    return ImLib::toRocDate(first.addDays(-1)).left(5);
}

// Tells whether today lies in the span of days around a month end in which a store takes claims.
// With beforeDays 6 and afterDate 5 the bounds are "25" and "05": the 27th passes the first half,
// the 3rd passes the second, the 10th passes neither.
bool ClaimSlipRules::claimWindowOpen(const QString &todayRoc, int beforeDays, int afterDate)
{
    // Days are compared as text, so both bounds need two digits, else "5" would sort after "25". A
    // negative number keeps its minus sign, which sorts before every digit: beforeDays 32 gives
    // "-01" and the whole month is open, while a negative afterDate closes the second half.
    auto two = [](int n) {
        return n < 0 ? QStringLiteral("-%1").arg(-n, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    const QString day = todayRoc.mid(5, 2);
    const QString from = two(31 - beforeDays);
    const QString to = two(afterDate);
    return (from <= day && day <= QLatin1String("31")) || (QLatin1String("01") <= day && day <= to);
}

void ClaimSlipRules::setStatus(const QString &text)
{
    m_status = text;
    Q_EMIT statusChanged(text);
}

// Emits only on a real change, so callers may set the mode they want without checking the present
// one.
void ClaimSlipRules::setMode(const QString &mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

void ClaimSlipRules::warn(const QString &text)
{
    m_prompter.warn(text);
}

// The parameter that linkRestriction() conditions are run with; each statement built with that
// restriction starts from these params.
Params ClaimSlipRules::linkParams() const
{
    return {{QStringLiteral("gBran_comp"), SessionContext::current().bran_comp}};
}

QString ClaimSlipRules::headerText(const QString &column) const
{
    return Db::text(m_header.value(column));
}

void ClaimSlipRules::setHeaderValue(const QString &column, const QVariant &value)
{
    m_header.insert(column, value);
}

// Counts unposted purchase lines as well, so the limit in leaveCode() already holds while lines
// are still being typed.
int ClaimSlipRules::purchaseLineCount() const
{
    return int(std::count_if(m_lines.cbegin(), m_lines.cend(),
                             [](const ClaimLine &l) { return l.in_out_code == QLatin1String("1"); }));
}

// --- Query ---------------------------------------------------------------------------------------

bool ClaimSlipRules::query(const ClaimConditions &c)
{
    if (c.store.isEmpty() && c.vendor.isEmpty() && c.slipNo.isEmpty() && c.slipDate.isEmpty()) {
        warn(t("請輸入任一條件查詢"));
        return false;
    }
    // A slip number has to be complete unless it ends in '%', which makes it a prefix search; the
    // purchase number below follows the same rule with 12 characters.
    if (!c.slipNo.isEmpty() && c.slipNo.size() != 13 && !c.slipNo.endsWith(QLatin1Char('%'))) {
        warn(t("請款單號碼必須為13碼!"));
        return false;
    }
    if (!c.purchaseNo.isEmpty() && c.purchaseNo.size() != 12 && !c.purchaseNo.endsWith(QLatin1Char('%'))) {
        warn(t("進貨單號碼必須為12碼!"));
        return false;
    }
    const SqlDialect &d = m_db.dialect();
    // The flag columns may be NULL, and NULL <> 'Y' is not true in SQL, so each flag test here
    // spells out the NULL case. Without it, slips whose flag was not yet written would drop out of
    // the result.
    QString sql = QStringLiteral("select a.bran_comp, a.fcty_no, a.slip_no, a.slip_date, a.slip_id, a.yy,"
                                 " a.cancel_yn, a.cut, a.ctrl_code1, a.ctrl_code2 from apmast_t a where ") +
                  d.linkRestriction(QStringLiteral("a")) +
                  QStringLiteral(" and (a.cancel_yn is null or a.cancel_yn <> 'Y')");
    Params p = linkParams();
    if (c.unaudited)
        sql += QStringLiteral(" and (a.cut is null or a.cut not in ('Y', 'K'))");
    if (c.unconfirmed)
        sql += QStringLiteral(" and (a.ctrl_code1 is null or a.ctrl_code1 <> 'Y')");
    if (c.unprinted)
        sql += QStringLiteral(" and (a.ctrl_code2 is null or a.ctrl_code2 <> 'Y')");
    // Adds one LIKE condition when a value was typed. The column name doubles as the parameter
    // name, so a column may be used only once here; the purchase number is bound apart, because it
    // is looked up in the lines and not in the header.
    auto condition = [&](const QString &value, const char *column) {
        if (value.isEmpty())
            return;
        const QString name = QLatin1String(column);
        sql += QStringLiteral(" and ") + d.like(QStringLiteral("a.") + name, name);
        p.insert(name, value);
    };
    condition(c.store, "bran_comp");
    condition(c.vendor, "fcty_no");
    condition(c.slipNo, "slip_no");
    condition(ImLib::normalizeRocDate(c.slipDate), "slip_date");
    if (!c.purchaseNo.isEmpty()) {
        sql += QStringLiteral(" and exists (select 1 from apdet1_t l where l.bran_comp = a.bran_comp and"
                              " l.slip_id = a.slip_id and l.yy = a.yy and l.in_out_code = '1' and"
                              " l.ctrl_num = 1 and ") +
               d.like(QStringLiteral("l.in_out_no"), QStringLiteral("in_out_no")) + QLatin1Char(')');
        p.insert(QStringLiteral("in_out_no"), c.purchaseNo);
    }
    sql += QStringLiteral(" order by a.slip_no");
    DbError e;
    const auto rows = m_db.records(sql, p, &e, "claim slip query");
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    // The old result is replaced only after the query succeeded; on a database error the list and
    // the slip on screen stay as they were.
    m_result.clear();
    for (const QSqlRecord &r : rows)
        m_result.push_back({col(r, "bran_comp"), r.value(QStringLiteral("slip_id")).toInt(), col(r, "yy"),
                            col(r, "slip_no")});
    // The slip and the row index go before resultChanged() is emitted, so a listener does not find
    // a row number that belongs to the former result.
    clearSlip();
    m_row = -1;
    Q_EMIT resultChanged();
    if (m_result.empty()) {
        m_countText.clear();
        setMode(QStringLiteral("0"));
        warn(t("找不到資料!") + kNl + t("您可能查詢條件輸入錯誤! 或 無符合條件的資料!") + kNl +
             t("建議 僅輸入 [請款日期]或[進貨單號] 查詢 "));
        // True means that the query ran, not that it found something; an empty result leaves mode
        // "0" and no current row.
        return true;
    }
    m_countText = t("計選出 : ") + QString::number(m_result.size()) + t(" 張請款單 ");
    setMode(QStringLiteral("Q"));
    moveTo(0);
    return true;
}

// The first six characters of a purchase number are its store code, so a number of that length or
// more is accepted only together with the same full store condition. Shorter input cannot be
// compared yet and passes.
bool ClaimSlipRules::checkPurchaseNoTyped(const QString &purchaseNo, const QString &storeCondition)
{
    if (purchaseNo.size() < 6)
        return true;
    if (storeCondition.size() != 6) {
        warn(t("請輸入見完整的 店碼 條件!"));
        return false;
    }
    if (purchaseNo.left(6) != storeCondition) {
        warn(t("此進貨單號 不是該家店的( ") + storeCondition + t(" )!"));
        return false;
    }
    return true;
}

// Loads the slip of a result row. An index out of range changes nothing; otherwise m_row moves
// even if the load then fails.
bool ClaimSlipRules::moveTo(int row)
{
    if (row < 0 || row >= resultCount())
        return false;
    m_row = row;
    const ResultRow &r = m_result[size_t(row)];
    return loadSlip(r.store, r.slipId, r.yy);
}

// Empties the slip on hand, including m_savedKeys: keys left over from another slip would make
// markSources() release sources that this one never held.
void ClaimSlipRules::clearSlip()
{
    m_header.clear();
    m_lines.clear();
    m_savedKeys.clear();
    m_storeShortName.clear();
    Q_EMIT headerChanged();
    Q_EMIT linesChanged();
}

// Reads the store's short name and its invoice rule. A missing row or an empty value falls back to
// rule "N", the stricter one in invoiceAllows().
void ClaimSlipRules::readControls(const QString &store)
{
    DbError e;
    m_storeShortName =
        Db::text(m_db.scalar(QStringLiteral("select bran_bname from imbran where bran_comp = :b"),
                             {{QStringLiteral("b"), store}}, &e, "claim store name"));
    const QString rule =
        Db::text(m_db.scalar(QStringLiteral("select ctrl_by_invo_yn from ssbran where bran_comp = :b"),
                             {{QStringLiteral("b"), store}}, &e, "claim invoice rule"));
    m_invoiceRule = rule.isEmpty() ? QStringLiteral("N") : rule;
}

// Reads header and lines before touching the members, so a database error leaves the slip on
// screen intact. If the header row is gone, the slip is emptied and the result is false. It
// replaces m_lines as a whole: references and row numbers taken before the call no longer hold
// after it.
bool ClaimSlipRules::loadSlip(const QString &store, int slipId, const QString &yy)
{
    const Params key{{QStringLiteral("b"), store}, {QStringLiteral("i"), slipId}, {QStringLiteral("y"), yy}};
    DbError e;
    const auto head = m_db.records(
        QStringLiteral("select * from apmast_t where bran_comp = :b and slip_id = :i and yy = :y"), key, &e,
        "claim slip header");
    const auto lines = e ? std::vector<QSqlRecord>()
                         : m_db.records(QStringLiteral("select * from apdet1_t where bran_comp = :b and"
                                                       " slip_id = :i and yy = :y order by slip_seq"),
                                        key, &e, "claim slip lines");
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    m_header.clear();
    m_lines.clear();
    m_savedKeys.clear();
    if (head.empty()) {
        Q_EMIT headerChanged();
        Q_EMIT linesChanged();
        return false;
    }
    const QSqlRecord &h = head.front();
    // Column names are stored in lower case because the rest of the class looks them up that way,
    // whatever case the driver reports.
    for (int i = 0; i < h.count(); ++i)
        m_header.insert(h.fieldName(i).toLower(), h.value(i));
    for (const QSqlRecord &r : lines) {
        ClaimLine l;
        l.slip_seq = r.value(QStringLiteral("slip_seq")).toInt();
        l.in_out_code = col(r, "in_out_code");
        l.in_out_no = col(r, "in_out_no");
        l.fcty_no = col(r, "fcty_no");
        l.rec_date = col(r, "rec_date");
        l.in_amt = r.value(QStringLiteral("in_amt")).toDouble();
        l.out_amt = r.value(QStringLiteral("out_amt")).toDouble();
        l.dist_amt = r.value(QStringLiteral("dist_amt")).toDouble();
        l.add_amt = r.value(QStringLiteral("add_amt")).toDouble();
        l.ap_sum = r.value(QStringLiteral("ap_sum")).toDouble();
        l.pay_amt = r.value(QStringLiteral("pay_amt")).toDouble();
        l.ctrl_num = r.value(QStringLiteral("ctrl_num")).toInt();
        l.ctrl_code1 = col(r, "ctrl_code1");
        l.ctrl_code2 = col(r, "ctrl_code2");
        l.ctrl_code3 = col(r, "ctrl_code3");
        l.modify_user = col(r, "modify_user");
        l.modify_pc = col(r, "modify_pc");
        l.modify_time = Db::dateTime(r.value(QStringLiteral("modify_time")));
        l.src_slip_no = col(r, "src_slip_no");
        l.back_code = col(r, "back_code");
        l.pay_day = r.value(QStringLiteral("pay_day"));
        // Stored lines count as posted, so save() does not run them through postLine() again
        // unless the user changes them.
        l.posted = true;
        m_lines << l;
        // Lines with ctrl_num 0 hold no source slip, as voidSlip() sets them so, and therefore
        // stay out of the keys that markSources() may release.
        if (l.ctrl_num != 0)
            m_savedKeys << l.key();
    }
    // While a stored slip is edited, its own period is the upper limit: leaveNumber() then refuses
    // source slips of a later month. For a new slip startNew() sets the limit from today's date.
    m_maxPeriod = headerText(QStringLiteral("app_yymm"));
    readControls(store);
    Q_EMIT headerChanged();
    Q_EMIT linesChanged();
    return true;
}

// --- Claim password -------------------------------------------------------------------------------

ClaimSlipRules::PasswordCheck ClaimSlipRules::checkPassword()
{
    // Two questions in turn: is this company linked to the store and vendor at all, and does the
    // typed password fit that link. A database error is shown here and reported as Wrong, so that
    // callers stop.
    Params p{{QStringLiteral("b"), storeOf()},
             {QStringLiteral("f"), vendorOf()},
             {QStringLiteral("c"), SessionContext::current().bran_comp}};
    DbError e;
    const int links = m_db.scalar(QStringLiteral("select count(*) from fctycomp where bran_comp = :b and"
                                                 " fcty_no = :f and comp_no = :c"),
                                  p, &e, "claim link")
                          .toInt();
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return PasswordCheck::Wrong;
    }
    if (links == 0) {
        // Without a link the vendor is blanked and m_passwordFailed is set, which lets the next
        // leaveVendor() pass once without checks. The user has been told here, so leaveVendor()
        // and leavePassword() end on NoLink without a second message.
        m_header.insert(QStringLiteral("fcty_no"), QString());
        m_password.clear();
        m_passwordFailed = true;
        Q_EMIT headerChanged();
        warn(t("輸入的[店碼]或[廠商編號]錯誤! 或未授權!"));
        return PasswordCheck::NoLink;
    }
    // Trailing blanks are padding of the fixed-width column, in the store's data and in the typing.
    QString typed = m_password;
    while (typed.endsWith(QLatin1Char(' ')))
        typed.chop(1);
    // An empty field can give a null QString, which would be bound as NULL and equal nothing; the
    // empty string keeps the comparison a real one.
    p.insert(QStringLiteral("p"), typed.isNull() ? QStringLiteral("") : typed);
    const int accepted =
        m_db.scalar(
                QStringLiteral("select count(*) from fctycomp where bran_comp = :b and fcty_no = :f and"
                               " comp_no = :c and (pwd2 is null or rtrim(pwd2) = '' or rtrim(pwd2) = :p)"),
                p, &e, "claim password")
            .toInt();
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return PasswordCheck::Wrong;
    }
    return accepted > 0 ? PasswordCheck::Ok : PasswordCheck::Wrong;
}

// --- Entry ---------------------------------------------------------------------------------------

bool ClaimSlipRules::startNew()
{
    // Refused while a slip is being edited, since starting a new one would throw away the entries.
    if (m_progressQuery || isEditing())
        return false;
    m_prompter.inform(t("注意訊息 : 1.建議您將同一家店的進退貨單 , 輸入在同一張請款單內 , 謝謝!") + kNl +
                      t("                   2.請將相同票期的進貨單 , 輸入在同一張請款單內!"));
    // The id is drawn before anything is cleared: if none comes back, the slip on screen stays and
    // the mode does not change.
    const int slipId = ImLib::instance().nextId(QStringLiteral("$"));
    if (slipId <= 0)
        return false;
    clearSlip();
    const QString today = ImLib::toRocDate(m_clock.serverNow());
    // The proposed period is also the highest one allowed; leavePeriod(), newHeaderChecks() and
    // leaveNumber() compare against it.
    m_maxPeriod = defaultClaimPeriod(today);
    m_header.insert(QStringLiteral("slip_id"), slipId);
    m_header.insert(QStringLiteral("slip_date"), today);
    m_header.insert(QStringLiteral("app_yymm"), m_maxPeriod);
    m_header.insert(QStringLiteral("yy"), today.left(3));
    // Stands until leaveStore() has read the rule of the store typed in.
    m_invoiceRule = QStringLiteral("N");
    m_password.clear();
    m_passwordFailed = false;
    setMode(QStringLiteral("A"));
    setStatus(t("新增資料"));
    Q_EMIT headerChanged();
    Q_EMIT linesChanged();
    focus(Focus::Store);
    return true;
}

// Opens the shown slip for editing: it must be in mode "Q", not audited, and the password must be
// accepted. The slip is then read again, so that the edit and m_savedKeys start from what the
// database holds now and not from an earlier query.
bool ClaimSlipRules::beginEdit()
{
    if (m_progressQuery || m_mode != QLatin1String("Q") || m_header.isEmpty())
        return false;
    if (audited(headerText(QStringLiteral("cut")))) {
        warn(t("已審核完成 , 無法再修改!"));
        return false;
    }
    if (checkPassword() != PasswordCheck::Ok) {
        warn(wrongPasswordText());
        focus(Focus::Password);
        return false;
    }
    setStatus(t("修改程序檢查中..."));
    const QString store = storeOf();
    if (!loadSlip(store, m_header.value(QStringLiteral("slip_id")).toInt(),
                  headerText(QStringLiteral("yy")))) {
        setStatus(QString());
        warn(t("無資料可修改"));
        return false;
    }
    setMode(QStringLiteral("E"));
    setStatus(t("資料修改"));
    return true;
}

// Checks the store of a new slip and takes over its settings. The typed code goes into the header
// first, because storeOf() is what the later checks read, so it stays there even when the store is
// refused. The date window is tested before the store's existence.
bool ClaimSlipRules::leaveStore(const QString &store)
{
    if (!headerIsNew() || store.isEmpty())
        return true;
    m_header.insert(QStringLiteral("bran_comp"), store);
    const Params key{{QStringLiteral("b"), store}};
    DbError e;
    const auto rows = m_db.records(
        QStringLiteral("select before_days, after_date, ctrl_by_invo_yn from ssbran where bran_comp = :b"),
        key, &e, "claim window");
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    const int before = rows.empty() ? 0 : rows.front().value(0).toInt();
    const int after = rows.empty() ? 0 : rows.front().value(1).toInt();
    if (!claimWindowOpen(ImLib::toRocDate(m_clock.serverNow()), before, after)) {
        warn(rows.empty() ? store + t(" 店 尚未設定請款時間 !")
                          : t("已超過店家設定請款期間,無法輸入請款資料!"));
        focus(Focus::Store);
        return false;
    }
    // An empty setting means "N", as in readControls(), so a new slip and a loaded one follow the
    // same rule.
    const QString rule = rows.empty() ? QString() : col(rows.front(), "ctrl_by_invo_yn");
    m_invoiceRule = rule.isEmpty() ? QStringLiteral("N") : rule;
    const auto branch = m_db.records(QStringLiteral("select bran_bname from imbran where bran_comp = :b"),
                                     key, &e, "claim store");
    if (e || branch.empty()) {
        warn(t("輸入錯誤 : 您輸入的店碼不存在 !"));
        focus(Focus::Store);
        return false;
    }
    m_storeShortName = col(branch.front(), "bran_bname");
    Q_EMIT headerChanged();
    return true;
}

// Checks the vendor of a new slip, takes over its payment days, and tries the password at once
// when the store code is complete. False means the user should not move on.
bool ClaimSlipRules::leaveVendor(const QString &vendor)
{
    if (!headerIsNew())
        return true;
    // Set by checkPassword() when it blanked the vendor. The flag is used up here, so one leave of
    // the emptied field passes and the one after it is checked again.
    if (m_passwordFailed) {
        m_passwordFailed = false;
        return true;
    }
    m_header.insert(QStringLiteral("fcty_no"), vendor);
    if (vendor.size() != 8) {
        warn(t("【廠商編號】輸入錯誤 !"));
        focus(Focus::Vendor);
        return false;
    }
    Params p = linkParams();
    p.insert(QStringLiteral("b"), storeOf());
    p.insert(QStringLiteral("f"), vendor);
    DbError e;
    const auto rows = m_db.records(QStringLiteral("select s.pay_code from safcty s where s.bran_comp = :b and"
                                                  " s.fcty_no = :f and ") +
                                       m_db.dialect().linkRestriction(QStringLiteral("s")),
                                   p, &e, "claim vendor");
    if (e || rows.empty()) {
        warn(t("【廠商編號】錯誤 !"));
        focus(Focus::Vendor);
        return false;
    }
    const QVariant payDays = rows.front().value(0);
    // The vendor's pay_code serves as the number of payment days, rounded to a whole day. A NULL
    // leaves the field empty, and leavePassword(), appendLine() and headerPostChecks() then ask
    // for it.
    if (!payDays.isNull())
        m_header.insert(QStringLiteral("pay_day"), int(std::lround(payDays.toDouble())));
    Q_EMIT headerChanged();
    if (storeOf().size() == 6 && vendor.size() == 8) {
        const PasswordCheck check = checkPassword();
        if (check == PasswordCheck::Wrong) {
            warn(wrongPasswordText());
            focus(Focus::Password);
            return false;
        }
        if (check == PasswordCheck::NoLink)
            return false;
    }
    return true;
}

// Periods compare as text, which works for five characters with a leading zero: "09611" is later
// than "09610". The value is kept in the header even if refused, so newHeaderChecks() tests it
// again before writing.
bool ClaimSlipRules::leavePeriod(const QString &period)
{
    if (!headerIsNew())
        return true;
    m_header.insert(QStringLiteral("app_yymm"), period);
    if (period > m_maxPeriod) {
        warn(t("您輸入的帳期不可 大於 ") + m_maxPeriod + t(" !"));
        focus(Focus::Period);
        return false;
    }
    return true;
}

bool ClaimSlipRules::leavePassword()
{
    const PasswordCheck check = checkPassword();
    if (check == PasswordCheck::NoLink)
        return false;
    if (check == PasswordCheck::Wrong) {
        warn(wrongPasswordText());
        focus(Focus::Password);
        return false;
    }
    if (isEditing()) {
        if (m_header.value(QStringLiteral("pay_day")).isNull() ||
            headerText(QStringLiteral("pay_day")).isEmpty()) {
            warn(t("請輸入 票期天數!"));
            focus(Focus::PayDays);
            // The password itself was accepted, so the result is true; the missing days only send
            // the cursor to their field.
            return true;
        }
        focus(Focus::Grid);
    }
    return true;
}

// Gives the row to type into, or -1 when none may be added. Earlier lines are posted first, so a
// slip has at most one unfinished line added this way, and an empty one is reused instead of
// adding another. The first post of a new slip reloads m_lines, which is why the loop reads size
// and lines afresh in every round.
int ClaimSlipRules::appendLine()
{
    if (!isEditing()) {
        warn(t("請先按【F3修改】鍵,再輸入明細資料!"));
        return -1;
    }
    if (isSet(headerText(QStringLiteral("ctrl_code1")))) {
        warn(t("店家已回覆確認,無法再新增明細!"));
        return -1;
    }
    if (headerText(QStringLiteral("pay_day")).isEmpty()) {
        warn(t("請輸入 票期天數!"));
        focus(Focus::PayDays);
        return -1;
    }
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].in_out_no.isEmpty() && !m_lines[i].posted) {
            focus(Focus::CodeColumn, i);
            return i;
        }
        if (!m_lines[i].posted && !postLine(i))
            return -1;
    }
    // The next number follows the highest one in use, not the line count: with 1, 2 and 5 on hand
    // the new line gets 6. postLine() tells lines apart by this number, so it has to be unique.
    int seq = 0;
    for (const ClaimLine &l : std::as_const(m_lines))
        seq = std::max(seq, l.slip_seq);
    ClaimLine l;
    l.slip_seq = seq + 1;
    l.ctrl_num = 1;
    const SessionContext &ctx = SessionContext::current();
    l.modify_user = ctx.bran_comp;
    l.modify_pc = ctx.pc_name;
    l.modify_time = m_clock.serverNow();
    m_lines << l;
    Q_EMIT linesChanged();
    setStatus(t("明細輸入完,請按ESC"));
    focus(Focus::CodeColumn, int(m_lines.size()) - 1);
    return int(m_lines.size()) - 1;
}

bool ClaimSlipRules::mayEditLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    if (!isEditing()) {
        warn(t("請先按F3修改,再輸入明細資料"));
        return false;
    }
    return true;
}

// Accepts the four kinds of source slip: 1 purchase, 4 return, K deduction, J supplement. A
// changed code takes away the posted mark, so the line is checked again as a whole before it is
// saved.
bool ClaimSlipRules::leaveCode(int row, const QString &typed)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    const QString code = typed.trimmed().toUpper();
    ClaimLine &l = m_lines[row];
    if (code != QLatin1String("1") && code != QLatin1String("4") && code != QLatin1String("K") &&
        code != QLatin1String("J")) {
        warn(t("請輸入[單據別] : 1 -進貨 4 -退貨 K -扣款 J -補款"));
        focus(Focus::CodeColumn, row);
        return false;
    }
    // Only a line that turns into a purchase is tested; one that already is a purchase sits in the
    // count and must not be refused for itself.
    if (code == QLatin1String("1") && l.in_out_code != QLatin1String("1") &&
        purchaseLineCount() >= MaxPurchaseLines) {
        warn(t("對不起,輸入的項次已超過 49 筆,無法新增!"));
        focus(Focus::CodeColumn, row);
        return false;
    }
    if (l.in_out_code != code) {
        l.in_out_code = code;
        l.posted = false;
        Q_EMIT linesChanged();
    }
    return true;
}

// Gives the number of another slip of this store that holds the same source, or an empty text.
// Lines with ctrl_num 0 or ctrl_code1 'X' do not count as holding it. The slip's own number is
// left out, so repeats within one slip are found by postLine() instead.
QString ClaimSlipRules::otherClaimOf(const QString &code, const QString &number, DbError *error) const
{
    return Db::text(m_db.scalar(
        QStringLiteral("select slip_no from apdet1_t where bran_comp = :b and in_out_code = :c and"
                       " in_out_no = :n and slip_no <> :s and (ctrl_code1 is null or"
                       " ctrl_code1 <> 'X') and ctrl_num <> 0 order by slip_no"),
        {{QStringLiteral("b"), storeOf()},
         {QStringLiteral("c"), code},
         {QStringLiteral("n"), number},
         // A new slip has no number yet; a NULL here would compare with nothing.
         {QStringLiteral("s"), headerText(QStringLiteral("slip_no")).isEmpty()
                                   ? QStringLiteral("")
                                   : headerText(QStringLiteral("slip_no"))}},
        error, "claim duplicate"));
}

// Checks a source number as it is typed: it must exist in apsale, be free or already held by this
// slip, belong to the vendor and not lie in a later period. The line stays unposted; postLine()
// reads the source again, since it may have changed in between.
bool ClaimSlipRules::leaveNumber(int row, const QString &typed)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    ClaimLine &l = m_lines[row];
    const QString number = typed.trimmed();
    if (number != l.in_out_no) {
        l.in_out_no = number;
        l.posted = false;
        Q_EMIT linesChanged();
    }
    if (number.isEmpty()) {
        warn(t("請輸入單據號碼!"));
        focus(Focus::NumberColumn, row);
        return false;
    }
    DbError e;
    const auto rows = m_db.records(
        QStringLiteral("select fcty_no, slip_date, app_yymm, close_yn from apsale where bran_comp = :b and"
                       " slip_no = :n and slip_code = :c"),
        {{QStringLiteral("b"), storeOf()},
         {QStringLiteral("n"), number},
         {QStringLiteral("c"), l.in_out_code}},
        &e, "claim source slip");
    auto refuse = [&](const QString &text) {
        warn(text);
        focus(Focus::NumberColumn, row);
        return false;
    };
    if (e)
        return refuse(e.text());
    if (rows.empty())
        return refuse(t("該筆資料尚未過帳,不能處理"));
    const QSqlRecord &src = rows.front();
    const QString state = col(src, "close_yn");
    // 'K' alone is no reason to refuse: sources this slip held when it was loaded are marked 'K'
    // because of it. Only for a foreign mark is the other slip looked up, to name it in the
    // message.
    if (state == QLatin1String("K") && !m_savedKeys.contains(l.key())) {
        const QString other = otherClaimOf(l.in_out_code, number, &e);
        if (!other.isEmpty())
            return refuse(t("您所輸入的 進退貨單號 已重複!! ") + kNl + t("已經存在請款單(") + other +
                          t(")之中"));
        return refuse(t("該筆資料已請款過(有請款註記), 不可重複輸入!!"));
    }
    if (col(src, "fcty_no") != vendorOf())
        return refuse(t("該單據不是該廠商所屬 , 請重新檢查 !"));
    const QString period = col(src, "app_yymm");
    // Sources without a full five character period are let through, since there is nothing to
    // compare.
    if (period.size() == 5 && period > m_maxPeriod)
        return refuse(t("輸入錯誤 : 此單據非本月的帳( ") + period + t(" ) !"));
    if (state == QLatin1String("P")) {
        l.fcty_no = vendorOf();
        l.rec_date = col(src, "slip_date");
        Q_EMIT linesChanged();
    }
    return true;
}

// A blank field is kept as an invalid QVariant, apart from a typed 0, until postLine() turns it
// into 0. Clearing the posted mark makes postLine() work out ap_sum again.
void ClaimSlipRules::setAmount(int row, const QString &column, const QVariant &value)
{
    if (row < 0 || row >= m_lines.size())
        return;
    ClaimLine &l = m_lines[row];
    const QString text = value.toString().trimmed();
    const QVariant amount = text.isEmpty() ? QVariant() : QVariant(text.toDouble());
    if (column == QLatin1String("in_amt"))
        l.in_amt = amount;
    else if (column == QLatin1String("out_amt"))
        l.out_amt = amount;
    l.posted = false;
    Q_EMIT linesChanged();
}

// A purchase may be claimed only if its invoice data has arrived and each invoice of type 1 or 2
// passes the store's rule. Rows of other types are skipped, but they do count as data that
// arrived.
bool ClaimSlipRules::invoiceAllows(const QString &number)
{
    DbError e;
    const auto rows = m_db.records(
        QStringLiteral("select inv_close_yn, invi_type, inv_no from ivmast where bran_comp = :b and"
                       " slip_no = :n and slip_code = '1' and (cancel_yn is null or cancel_yn <> 'Y')"),
        {{QStringLiteral("b"), storeOf()}, {QStringLiteral("n"), number}}, &e, "claim invoices");
    const QString tail = QStringLiteral(" ") + kNl + t("           若要查詢詳情請到【即時訊息】!");
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    if (rows.empty()) {
        warn(t("警告 : 此單據為 未附發票之進貨單(未傳送) , 無法繼續輸入 !") + tail);
        return false;
    }
    for (const QSqlRecord &r : rows) {
        const QString type = col(r, "invi_type");
        if (type != QLatin1String("1") && type != QLatin1String("2"))
            continue;
        const QString closed = col(r, "inv_close_yn");
        const QString invoice = col(r, "inv_no");
        bool passes;
        // Under rule "N" an unclosed invoice fails even if it has a number. Under another rule it
        // passes when it has a real number, other than the "未開" text. Closed "N" with a filled
        // inv_no is therefore refused under "N" and accepted otherwise; a closed invoice passes
        // under both.
        if (m_invoiceRule == QLatin1String("N") && (closed.isEmpty() || closed == QLatin1String("N")))
            passes = false;
        else
            passes = (!closed.isEmpty() && closed != QLatin1String("N")) ||
                     (!invoice.isEmpty() && invoice != t("未開"));
        if (!passes) {
            warn(t("警告 : 此單據為 未附發票之進貨單(未結案) , 無法繼續輸入 !") + tail);
            return false;
        }
    }
    return true;
}

// Checks one line against the source slip, other claims, the invoices and its sister lines, then
// works out its sum. The posted mark means that all this succeeded and nothing was typed since, so
// a posted line returns at once. For a new slip it also writes the whole slip and reloads it.
bool ClaimSlipRules::postLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    if (m_lines[row].posted)
        return true;
    ClaimLine &l = m_lines[row];
    auto refuse = [&](const QString &text, Focus f = Focus::NumberColumn) {
        if (!text.isEmpty())
            warn(text);
        focus(f, row);
        return false;
    };
    DbError e;
    const auto rows = m_db.records(
        QStringLiteral("select fcty_no, slip_date, close_yn from apsale where bran_comp = :b and slip_no = :n"
                       " and slip_code = :c"),
        {{QStringLiteral("b"), storeOf()},
         {QStringLiteral("n"), l.in_out_no},
         {QStringLiteral("c"), l.in_out_code}},
        &e, "claim line source");
    if (e)
        return refuse(e.text());
    if (rows.empty())
        return refuse(t("無此筆資料!(可能店家尚未上傳或屬於下月帳)"));
    const QSqlRecord &src = rows.front();
    if (col(src, "fcty_no") != vendorOf())
        return refuse(t("該單據不是該廠商所屬 , 請重新輸入 !"));
    // Vendor and date are only filled where empty, so values already on a line stay. A source that
    // is not open fills nothing, and in an edit a line left without a vendor is stopped by the
    // comparison below.
    if (col(src, "close_yn") == QLatin1String("P")) {
        if (l.fcty_no.isEmpty())
            l.fcty_no = vendorOf();
        if (l.rec_date.isEmpty())
            l.rec_date = col(src, "slip_date");
    }
    const QString other = otherClaimOf(l.in_out_code, l.in_out_no, &e);
    if (e)
        return refuse(e.text());
    if (!other.isEmpty())
        return refuse(t("您所輸入的 進退貨單號 (") + l.in_out_no + t(") 已重複!! ") + kNl +
                      t("已經存在請款單(") + other + t(")之中"));
    if (m_mode == QLatin1String("E") && l.fcty_no != vendorOf())
        return refuse(t("此 進 / 退貨單 之 [ 廠商編號 ( ") + l.fcty_no + t(") 和 主檔 之") +
                      t("[ 廠商編號 ( ") + vendorOf() + t(") ] 不符"));
    if (l.in_out_code == QLatin1String("1")) {
        int others = 0;
        // The line itself is left out of the count because it already carries code 1; otherwise
        // the last purchase line allowed would be refused.
        for (int i = 0; i < m_lines.size(); ++i)
            others += i != row && m_lines[i].in_out_code == QLatin1String("1");
        if (others >= MaxPurchaseLines)
            return refuse(t("對不起,輸入的項次已超過 49 筆,無法新增!"), Focus::CodeColumn);
        // invoiceAllows() has already told the user why, so the empty text only moves the cursor
        // back.
        if (!invoiceAllows(l.in_out_no))
            return refuse(QString());
    }
    // Every other line counts, not only the earlier ones: two lines for one source slip would claim
    // it twice whichever of them was typed first.
    for (const ClaimLine &o : std::as_const(m_lines)) {
        // slip_seq tells the line from the others, and key() joins code and number, so the same
        // number under two different codes is no repeat.
        if (o.slip_seq != l.slip_seq && !o.in_out_no.isEmpty() && o.key() == l.key())
            return refuse(t("您輸入的資料與第 (") + QString::number(o.slip_seq) + t(") 項重複 !!"));
    }
    if (!l.in_amt.isValid() || l.in_amt.isNull())
        l.in_amt = 0.0;
    if (!l.out_amt.isValid() || l.out_amt.isNull())
        l.out_amt = 0.0;
    // Net amount of the line: with 1000 in, 0 out, 50 dist and 12.5 add it is 1000 - 0 - 50 + 12.5
    // = 962.5. The blanks were turned into 0 above, so the sum and the stored columns agree.
    l.ap_sum = l.in_amt.toDouble() - l.out_amt.toDouble() - l.dist_amt + l.add_amt;
    l.posted = true;
    Q_EMIT linesChanged();

    if (!headerIsNew())
        return true;
    // The first posted line of a new slip writes the slip at once: from then on it is in the
    // database with its number and its source slips marked, and later lines wait for the save.
    if (checkPassword() != PasswordCheck::Ok) {
        // The mark was set too early for a new slip; left in place, the next save() would skip
        // this line and its write.
        l.posted = false;
        warn(wrongPasswordText());
        focus(Focus::Password);
        return false;
    }
    QString failure;
    // The order matters: a slip number is drawn only once the period is acceptable. A number drawn
    // before a later step fails stays in the header and is used again at the next try.
    if (!newHeaderChecks() || !drawSlipNo() || !headerPostChecks()) {
        m_lines[row].posted = false;
        return false;
    }
    if (!writeSlip(true, &failure)) {
        m_lines[row].posted = false;
        warn(failure);
        return false;
    }
    // The reload sets m_savedKeys to the sources just marked, without which the next save would
    // take them for claimed by someone else. It also rebuilds m_lines, so the reference to the
    // line must not be used from here on.
    loadSlip(storeOf(), m_header.value(QStringLiteral("slip_id")).toInt(), headerText(QStringLiteral("yy")));
    setMode(QStringLiteral("E"));
    return true;
}

bool ClaimSlipRules::newHeaderChecks()
{
    const QString period = headerText(QStringLiteral("app_yymm"));
    if (period.size() != 5) {
        warn(t("請輸入完整的帳期 ( 必須5碼 Ex : 09610 ) !"));
        focus(Focus::Period);
        return false;
    }
    if (period > m_maxPeriod) {
        warn(t("您輸入的帳期不可 大於 ") + m_maxPeriod + t(" !"));
        focus(Focus::Period);
        return false;
    }
    return true;
}

// Draws the number once; a slip that has one keeps it, so repeated saves do not use up numbers.
// Any result that is not 13 characters long counts as failure, and no message is given here.
bool ClaimSlipRules::drawSlipNo()
{
    if (!headerText(QStringLiteral("slip_no")).isEmpty())
        return true;
    const QString no = ImLib::instance().nextSlipNo(
        QStringLiteral("$"), QStringLiteral("1") + SessionContext::current().bran_comp);
    if (no.size() != 13)
        return false;
    m_header.insert(QStringLiteral("slip_no"), no);
    return true;
}

// Leaving a line drops it when it has no number, and otherwise posts it. False means the line was
// refused and the cursor should stay; on success the cursor goes to a query field that depends on
// the store type.
bool ClaimSlipRules::escapeLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return true;
    if (!m_lines[row].posted && m_lines[row].in_out_no.isEmpty()) {
        m_lines.removeAt(row);
        Q_EMIT linesChanged();
    } else if (!postLine(row)) {
        return false;
    }
    const QString type = SessionContext::current().store_type;
    focus(type == QLatin1String("1") || type == QLatin1String("2") ? Focus::QueryStore : Focus::QueryVendor);
    return true;
}

// In an edit, a line that is stored and unchanged cannot be deleted; new lines, and stored ones
// altered since, can.
bool ClaimSlipRules::deleteLine(int row)
{
    if (m_lines.isEmpty() || row < 0 || row >= m_lines.size()) {
        warn(t("無明細資料可刪除"));
        return false;
    }
    // A line never written may go in an edit as well: otherwise a refused new line could only be
    // dropped by cancelling the whole edit.
    const bool written = m_savedKeys.contains(m_lines[row].key()) && m_lines[row].posted;
    if (!headerIsNew() && (written || !isEditing())) {
        warn(t("警告: 在新增狀態下 才可刪除明細"));
        return false;
    }
    if (!m_prompter.confirm(t("警告:是否確定刪除該筆資料")))
        return false;
    m_lines.removeAt(row);
    // The numbers are closed up to 1..n because writeSlip() deletes stored rows above the line
    // count: after removing one of four lines, 1 to 3 are rewritten and row 4 goes.
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i].slip_seq = i + 1;
    Q_EMIT linesChanged();
    return true;
}

// Last checks before a write, for the first post and for save() alike: payment days, vendor,
// matching vendors on the lines, and a valid date. It also completes the header with the
// normalized date, the year if missing, and the time stamp that writeSlip() stores.
bool ClaimSlipRules::headerPostChecks()
{
    if (headerText(QStringLiteral("pay_day")).isEmpty()) {
        warn(t("請輸入 票期天數!"));
        focus(Focus::PayDays);
        return false;
    }
    if (!vendorOf().isEmpty()) {
        Params p = linkParams();
        p.insert(QStringLiteral("b"), storeOf());
        p.insert(QStringLiteral("f"), vendorOf());
        DbError e;
        const int n = m_db.scalar(QStringLiteral("select count(*) from safcty s where s.bran_comp = :b and"
                                                 " s.fcty_no = :f and ") +
                                      m_db.dialect().linkRestriction(QStringLiteral("s")),
                                  p, &e, "claim header vendor")
                          .toInt();
        if (e || n == 0) {
            warn(t("無此筆廠商資料"));
            return false;
        }
    }
    for (const ClaimLine &l : std::as_const(m_lines)) {
        // Lines without a vendor are passed over, as the vendor is filled in only from an open
        // source slip.
        if (!l.fcty_no.isEmpty() && l.fcty_no != vendorOf()) {
            warn(t("明細檔之進 / 退貨單 [ 廠商編號 ( ") + l.fcty_no + t(") 和 主檔 之 ") +
                 t("[ 廠商編號 ( ") + vendorOf() + t(") ] 不符"));
            return false;
        }
    }
    const QString date = ImLib::normalizeRocDate(headerText(QStringLiteral("slip_date")));
    if (!ImLib::instance().checkRocDate(date))
        return false;
    m_header.insert(QStringLiteral("slip_date"), date);
    if (headerText(QStringLiteral("yy")).isEmpty())
        m_header.insert(QStringLiteral("yy"), ImLib::toRocDate(m_clock.serverNow()).left(3));
    m_header.insert(QStringLiteral("modify_time"), m_clock.serverNow());
    return true;
}

// --- Writing -------------------------------------------------------------------------------------

bool ClaimSlipRules::markSources(const Db &db, QString *failure)
{
    // Brings apsale in line with the slip: sources dropped since the load go back to 'P', those on
    // the lines go to 'K'. It relies on the new lines being in apdet1_t already, because the
    // release asks there whether an active line still holds the source. A null failure pointer is
    // not allowed.
    const SessionContext &ctx = SessionContext::current();
    const Params stamp{{QStringLiteral("mu"), ctx.bran_comp},
                       {QStringLiteral("mp"), ctx.pc_name},
                       {QStringLiteral("mt"), m_clock.serverNow()}};
    auto params = [&](const QString &code, const QString &number) {
        Params p = stamp;
        p.insert(QStringLiteral("b"), storeOf());
        p.insert(QStringLiteral("c"), code);
        p.insert(QStringLiteral("n"), number);
        return p;
    };
    DbError e;
    // Given back: source slips an edit took out of the slip, unless another active line holds them.
    for (const QString &key : std::as_const(m_savedKeys)) {
        const bool kept = std::any_of(m_lines.cbegin(), m_lines.cend(),
                                      [&](const ClaimLine &l) { return l.ctrl_num != 0 && l.key() == key; });
        if (kept)
            continue;
        // A key is the one character slip code followed by the slip number, hence left(1) and
        // mid(1). Zero rows are no error here, since another active line may still hold the
        // source; only a negative count is.
        if (db.affected(QStringLiteral("update apsale set close_yn = 'P', modify_user = :mu, modify_pc = :mp,"
                                       " modify_time = :mt where bran_comp = :b and slip_code = :c and"
                                       " slip_no = :n and close_yn = 'K' and not ") +
                            kActiveElsewhere,
                        params(key.left(1), key.mid(1)), &e, "claim source released") < 0) {
            *failure = t("存檔失敗!!") + kNl + e.text();
            return false;
        }
    }
    // Taken: the open check and the mark are one statement, so of two sessions claiming the same
    // slip at once only one finds it still open. Sorted, so two saves lock rows in the same order.
    QList<ClaimLine> taken = m_lines;
    std::sort(taken.begin(), taken.end(),
              [](const ClaimLine &a, const ClaimLine &b) { return a.key() < b.key(); });
    for (const ClaimLine &l : std::as_const(taken)) {
        if (l.ctrl_num == 0)
            continue;
        const int n =
            db.affected(QStringLiteral("update apsale set close_yn = 'K', modify_user = :mu,"
                                       " modify_pc = :mp, modify_time = :mt where bran_comp = :b and"
                                       " slip_code = :c and slip_no = :n and close_yn = 'P'"),
                        params(l.in_out_code, l.in_out_no), &e, "claim source taken");
        if (n < 0) {
            *failure = t("存檔失敗!!") + kNl + e.text();
            return false;
        }
        // Zero rows is normal for a source this slip already held, because it is 'K' already. For
        // a newly added one it means that the source was not open any more, and the whole save has
        // to stop.
        if (n == 0 && !m_savedKeys.contains(l.key())) {
            const QString other = Db::text(
                db.scalar(QStringLiteral(
                              "select slip_no from apdet1_t where bran_comp = :b and in_out_code = :c and"
                              " in_out_no = :n and slip_no <> :s and ctrl_num <> 0 and (ctrl_code1 is null or"
                              " ctrl_code1 <> 'X')"),
                          {{QStringLiteral("b"), storeOf()},
                           {QStringLiteral("c"), l.in_out_code},
                           {QStringLiteral("n"), l.in_out_no},
                           {QStringLiteral("s"), headerText(QStringLiteral("slip_no"))}},
                          &e));
            *failure = other.isEmpty() ? t("該筆資料已請款過(有請款註記), 不可重複輸入!!")
                                       : t("您所輸入的 進退貨單號 (") + l.in_out_no + t(") 已重複!! ") + kNl +
                                             t("已經存在請款單(") + other + t(")之中");
            return false;
        }
    }
    return true;
}

// Writes lines, header and source marks in one transaction, so an early return leaves it
// uncommitted. The reason goes into failure, which must not be null; the caller shows it. The
// members keep their values, and callers reload the slip after success.
bool ClaimSlipRules::writeSlip(bool newSlip, QString *failure)
{
    const SessionContext &ctx = SessionContext::current();
    const QString slipNo = headerText(QStringLiteral("slip_no"));
    const Params key{{QStringLiteral("b"), storeOf()},
                     {QStringLiteral("i"), m_header.value(QStringLiteral("slip_id"))},
                     {QStringLiteral("y"), headerText(QStringLiteral("yy"))}};
    Transaction tx(m_db);
    if (!tx.isActive()) {
        *failure = t("存檔失敗!!");
        return false;
    }
    DbError e;
    setStatus(t("明細檔 Apply... "));
    Params trim = key;
    trim.insert(QStringLiteral("n"), int(m_lines.size()));
    // Rows above the line count are left over from deleted lines; the rows that stay are
    // overwritten in place by slip_seq.
    bool linesOk =
        m_db.run(QStringLiteral("delete from apdet1_t where bran_comp = :b and slip_id = :i and yy = :y"
                                " and slip_seq > :n"),
                 trim, &e, "claim lines trimmed");
    for (const ClaimLine &l : std::as_const(m_lines)) {
        if (!linesOk)
            break;
        Params p = key;
        p.insert(QStringLiteral("seq"), l.slip_seq);
        p.insert(QStringLiteral("no"), slipNo);
        p.insert(QStringLiteral("code"), l.in_out_code);
        p.insert(QStringLiteral("src"), l.in_out_no);
        p.insert(QStringLiteral("f"), l.fcty_no);
        p.insert(QStringLiteral("rd"), l.rec_date);
        p.insert(QStringLiteral("ia"), l.in_amt.toDouble());
        p.insert(QStringLiteral("oa"), l.out_amt.toDouble());
        p.insert(QStringLiteral("da"), l.dist_amt);
        p.insert(QStringLiteral("aa"), l.add_amt);
        p.insert(QStringLiteral("sum"), l.ap_sum);
        // Update first, insert only if no row was hit. The update leaves pay_amt, ctrl_num and the
        // line's own user, PC and time as stored, while an inserted row starts with pay_amt 0.
        const int updated = m_db.affected(
            QStringLiteral("update apdet1_t set slip_no = :no, in_out_code = :code, in_out_no = :src,"
                           " fcty_no = :f, rec_date = :rd, in_amt = :ia, out_amt = :oa, dist_amt = :da,"
                           " add_amt = :aa, ap_sum = :sum where bran_comp = :b and slip_id = :i and yy = :y"
                           " and slip_seq = :seq"),
            p, &e, "claim line");
        if (updated < 0) {
            linesOk = false;
            break;
        }
        if (updated > 0)
            continue;
        p.insert(QStringLiteral("cn"), l.ctrl_num);
        p.insert(QStringLiteral("mu"), l.modify_user.isEmpty() ? ctx.bran_comp : l.modify_user);
        p.insert(QStringLiteral("mp"), l.modify_pc.isEmpty() ? ctx.pc_name : l.modify_pc);
        p.insert(QStringLiteral("mt"), l.modify_time.isValid() ? l.modify_time : m_clock.serverNow());
        p.insert(QStringLiteral("pd"), m_header.value(QStringLiteral("pay_day")));
        linesOk =
            m_db.run(QStringLiteral(
                         "insert into apdet1_t (bran_comp, slip_id, yy, slip_seq, slip_no, in_out_code,"
                         " in_out_no, fcty_no, rec_date, in_amt, out_amt, dist_amt, add_amt, ap_sum, pay_amt,"
                         " ctrl_num, modify_user, modify_pc, modify_time, pay_day) values (:b, :i, :y, :seq,"
                         " :no, :code, :src, :f, :rd, :ia, :oa, :da, :aa, :sum, 0, :cn, :mu, :mp, :mt, :pd)"),
                     p, &e, "claim line added");
    }
    if (!linesOk) {
        qCWarning(lcClaims).noquote() << "claim lines not written:" << e.detail();
        *failure = t("存檔失敗(明細檔) !");
        return false;
    }
    // An optional hook, called inside the open transaction when the lines are written and the
    // header is not.
    if (m_betweenWrites)
        m_betweenWrites();

    setStatus(t("主檔 Apply... "));
    Params h = key;
    h.insert(QStringLiteral("no"), slipNo);
    h.insert(QStringLiteral("vh"), headerText(QStringLiteral("vh_no")));
    h.insert(QStringLiteral("pc"), headerText(QStringLiteral("pay_code")));
    h.insert(QStringLiteral("mu"), ctx.bran_comp);
    h.insert(QStringLiteral("mp"), ctx.pc_name);
    h.insert(QStringLiteral("mt"), m_header.value(QStringLiteral("modify_time")).isValid()
                                       ? m_header.value(QStringLiteral("modify_time"))
                                       : QVariant(m_clock.serverNow()));
    bool headerOk;
    if (newSlip) {
        h.insert(QStringLiteral("sd"), headerText(QStringLiteral("slip_date")));
        h.insert(QStringLiteral("f"), vendorOf());
        h.insert(QStringLiteral("ym"), headerText(QStringLiteral("app_yymm")));
        h.insert(QStringLiteral("pd"), m_header.value(QStringLiteral("pay_day")));
        headerOk =
            m_db.run(QStringLiteral(
                         "insert into apmast_t (bran_comp, slip_id, yy, slip_no, slip_date, fcty_no, vh_no,"
                         " pay_code, app_yymm, pay_day, modify_user, modify_pc, modify_time) values (:b, :i,"
                         " :y, :no, :sd, :f, :vh, :pc, :ym, :pd, :mu, :mp, :mt)"),
                     h, &e, "claim header added");
    } else {
        // Exactly one row must be hit; zero means that the header is missing and counts as
        // failure. An edit changes only vh_no, pay_code and the stamp; vendor, date, period and
        // payment days remain as first written.
        headerOk =
            m_db.affected(QStringLiteral("update apmast_t set vh_no = :vh, pay_code = :pc, modify_user ="
                                         " :mu, modify_pc = :mp, modify_time = :mt where bran_comp = :b and"
                                         " slip_id = :i and yy = :y and slip_no = :no"),
                          h, &e, "claim header") == 1;
    }
    if (!headerOk) {
        qCWarning(lcClaims).noquote() << "claim header not written:" << e.detail();
        *failure = t("存檔失敗(主檔)  --> 請執行 < 檔案修復 > 來修復檔案 !");
        // Offers the slip number for repairHeader(), which rebuilds a missing header from the
        // lines.
        Q_EMIT repairSuggested(slipNo);
        return false;
    }

    setStatus(t("更新 進退貨異動檔 ... "));
    // Has to come after the lines: before them, a line taken out of the slip would still stand in
    // apdet1_t as an active holder, and its source would stay 'K' though nothing claims it.
    if (!markSources(m_db, failure))
        return false;
    if (!tx.commit()) {
        *failure = t("存檔失敗!!");
        return false;
    }
    return true;
}

// Posts what is still open, draws the number, checks the header, writes, and reloads. Each refusal
// returns with the mode unchanged, so the user can correct the slip and save again. Return slips
// still open for this vendor are handed back for importPending() if the user agrees.
ClaimSlipRules::SaveOutcome ClaimSlipRules::save()
{
    SaveOutcome outcome;
    if (m_progressQuery)
        return outcome;
    // A new line without a number is not a line.
    for (int i = int(m_lines.size()) - 1; i >= 0; --i) {
        if (!m_lines[i].posted && m_lines[i].in_out_no.isEmpty())
            m_lines.removeAt(i);
    }
    Q_EMIT linesChanged();
    if (!isEditing()) {
        warn(t("資料不在 新增/修改 狀態下"));
        return outcome;
    }
    if (checkPassword() != PasswordCheck::Ok) {
        warn(wrongPasswordText());
        focus(Focus::Password);
        return outcome;
    }
    setStatus(t("計算各金額欄位..."));
    setStatus(t("存檔中..."));
    if (storeOf().isEmpty() || vendorOf().isEmpty()) {
        setStatus(QString());
        warn(t("沒有表頭資料,無法存檔"));
        return outcome;
    }
    if (m_lines.isEmpty()) {
        setStatus(QString());
        warn(t("沒有【明細】資料,無法存檔"));
        return outcome;
    }
    if (headerIsNew() && !newHeaderChecks()) {
        setStatus(QString());
        return outcome;
    }
    setStatus(t("開始處理明細資料..."));
    for (int i = 0; i < m_lines.size(); ++i) {
        // For a new slip the first post already stores it and switches to mode "E", so the steps
        // below then run as an update of an existing slip.
        if (!m_lines[i].posted && !postLine(i)) {
            setStatus(QString());
            return outcome;
        }
    }
    setStatus(t("取得單據編號..."));
    if (!drawSlipNo()) {
        setStatus(QString());
        warn(t("存檔失敗!!"));
        return outcome;
    }
    setStatus(t("把 主檔 單據編號搬給 明細檔..."));
    setStatus(t("開始處理【主檔】資料..."));
    if (!headerPostChecks()) {
        setStatus(QString());
        warn(t("存檔失敗!!"));
        return outcome;
    }
    QString failure;
    // headerIsNew() is asked again here and not remembered from above, because postLine() may have
    // written the header in the meantime; a second insert would repeat its key.
    if (!writeSlip(headerIsNew(), &failure)) {
        setStatus(QString());
        warn(failure);
        return outcome;
    }
    setStatus(t("檔案重新讀取... "));
    loadSlip(storeOf(), m_header.value(QStringLiteral("slip_id")).toInt(), headerText(QStringLiteral("yy")));
    // The saved slip is the one the window shows from now on.
    const QString store = storeOf();
    const int slipId = m_header.value(QStringLiteral("slip_id")).toInt();
    const QString yy = headerText(QStringLiteral("yy"));
    auto found = std::find_if(m_result.begin(), m_result.end(), [&](const ResultRow &r) {
        return r.store == store && r.slipId == slipId && r.yy == yy;
    });
    // A new slip is not in the query result yet and is added at its end; an edited one only
    // becomes the current row again.
    if (found == m_result.end()) {
        m_result.push_back({store, slipId, yy, headerText(QStringLiteral("slip_no"))});
        m_row = int(m_result.size()) - 1;
        Q_EMIT resultChanged();
    } else {
        m_row = int(found - m_result.begin());
    }
    setMode(QStringLiteral("Q"));
    outcome.saved = true;

    setStatus(t("檢查是否有單據尚未輸入..."));
    // The save is already committed here, so the answer to the question decides only about the
    // import.
    const QList<QVariantMap> pending = pendingSlips();
    if (!pending.isEmpty() && m_prompter.confirm(t("尚有未處理之退貨單據 , 是否要併同匯入執行 ?")))
        outcome.pending = pending;
    setStatus(t("存檔成功"));
    return outcome;
}

// Finds open returns, deductions and supplements of the vendor that could join this slip. For slip
// date 0961103 and period 09610 these are the ones dated in 09611 or 09610, plus older ones with a
// period up to 09610 and a date from 0921001 on.
QList<QVariantMap> ClaimSlipRules::pendingSlips()
{
    const QString slipMonth = headerText(QStringLiteral("slip_date")).left(5);
    const QString period = headerText(QStringLiteral("app_yymm"));
    DbError e;
    const auto rows = m_db.records(
        QStringLiteral(
            "select slip_code, slip_no, fcty_no, slip_date, in_amt, return_amt, de_amt, allow_amt, cut_amt,"
            " com_price, tax_amt from apsale a where a.bran_comp = :b and a.fcty_no = :f and a.slip_code in"
            " ('4', 'K', 'J') and a.close_yn = 'P' and (substr(a.slip_date, 1, 5) = :m1 or"
            " substr(a.slip_date, 1, 5) = :m2 or (a.app_yymm <= :m2 and a.slip_date >= '0921001'))"
            " and not exists (select 1 from apdet1 d where d.bran_comp = a.bran_comp and d.fcty_no = "
            "a.fcty_no"
            " and d.in_out_code = a.slip_code and d.in_out_no = a.slip_no and (substr(d.rec_date, 1, 5) = :m1"
            " or substr(d.rec_date, 1, 5) = :m2) and d.ctrl_num <> 0)"
            " order by a.slip_date, a.slip_no"),
        {{QStringLiteral("b"), storeOf()},
         {QStringLiteral("f"), vendorOf()},
         {QStringLiteral("m1"), slipMonth},
         {QStringLiteral("m2"), period}},
        &e, "claim pending slips");
    QList<QVariantMap> out;
    for (const QSqlRecord &r : rows) {
        QVariantMap m;
        // Lower case keys, because importPending() reads the maps by these names.
        for (int i = 0; i < r.count(); ++i)
            m.insert(r.fieldName(i).toLower(), r.value(i));
        out << m;
    }
    return out;
}

// Adds the chosen source slips as lines to the stored slip on hand and saves it. The slip is
// reloaded first, and again at the end even if the write failed, so the screen shows what the
// database holds.
bool ClaimSlipRules::importPending(const QList<QVariantMap> &slips)
{
    if (slips.isEmpty() || m_header.isEmpty())
        return false;
    setStatus(t("執行中..."));
    const QString store = storeOf();
    const int slipId = m_header.value(QStringLiteral("slip_id")).toInt();
    const QString yy = headerText(QStringLiteral("yy"));
    if (!loadSlip(store, slipId, yy)) {
        setStatus(QString());
        warn(t("匯入資料失敗!"));
        return false;
    }
    // Mode "E" comes before the lines are posted: the slip already exists, and postLine() must not
    // try to create it.
    setMode(QStringLiteral("E"));
    const SessionContext &ctx = SessionContext::current();
    for (const QVariantMap &s : slips) {
        ClaimLine l;
        int seq = 0;
        for (const ClaimLine &o : std::as_const(m_lines))
            seq = std::max(seq, o.slip_seq);
        l.slip_seq = seq + 1;
        l.in_out_code = Db::text(s.value(QStringLiteral("slip_code")));
        l.in_out_no = Db::text(s.value(QStringLiteral("slip_no")));
        l.fcty_no = Db::text(s.value(QStringLiteral("fcty_no")));
        l.rec_date = Db::text(s.value(QStringLiteral("slip_date")));
        l.in_amt = s.value(QStringLiteral("in_amt")).toDouble();
        l.out_amt = s.value(QStringLiteral("return_amt")).toDouble();
        // The three reductions go into one amount and the two additions into another, each rounded
        // after adding: 10.04 + 5 + 2.33 = 17.37 becomes 17.4, while rounding each part first
        // would give 10.0 + 5.0 + 2.3 = 17.3.
        l.dist_amt = rounded1(s.value(QStringLiteral("allow_amt")).toDouble() +
                              s.value(QStringLiteral("de_amt")).toDouble() +
                              s.value(QStringLiteral("cut_amt")).toDouble());
        l.add_amt = rounded1(s.value(QStringLiteral("com_price")).toDouble() +
                             s.value(QStringLiteral("tax_amt")).toDouble());
        l.modify_user = ctx.bran_comp;
        l.modify_pc = ctx.pc_name;
        l.modify_time = m_clock.serverNow();
        m_lines << l;
        // A refused slip has been explained to the user by postLine(); it is dropped and the
        // others go on.
        if (!postLine(int(m_lines.size()) - 1))
            m_lines.removeLast();
    }
    Q_EMIT linesChanged();
    m_header.insert(QStringLiteral("modify_time"), m_clock.serverNow());
    QString failure;
    // Runs even when no slip was accepted, and then just writes the slip back with a new time
    // stamp.
    const bool written = writeSlip(false, &failure);
    loadSlip(store, slipId, yy);
    setMode(QStringLiteral("Q"));
    if (!written) {
        setStatus(QString());
        qCWarning(lcClaims).noquote() << "import failed:" << failure;
        warn(t("匯入資料失敗!"));
        return false;
    }
    setStatus(t("存檔成功"));
    return true;
}

// Drops what was typed. An edited slip is read back from the database; a new one gives way to the
// result row that was current before, since startNew() leaves m_row alone, or to an empty window
// if there was none.
void ClaimSlipRules::cancel()
{
    if (!isEditing())
        return;
    if (headerIsNew()) {
        clearSlip();
        setMode(QStringLiteral("0"));
        if (!m_result.empty() && m_row >= 0) {
            moveTo(m_row);
            setMode(QStringLiteral("Q"));
        }
    } else {
        loadSlip(storeOf(), m_header.value(QStringLiteral("slip_id")).toInt(),
                 headerText(QStringLiteral("yy")));
        setMode(QStringLiteral("Q"));
    }
    setStatus(QString());
}

// Cancels the shown slip for good and frees its sources. The checks go from the loaded state to
// the password and then to the question, so the user confirms only what can be done.
bool ClaimSlipRules::voidSlip()
{
    if (m_progressQuery)
        return false;
    if (m_header.isEmpty() || m_mode != QLatin1String("Q")) {
        warn(t("無資料可作廢"));
        return false;
    }
    if (isSet(headerText(QStringLiteral("cancel_yn")))) {
        warn(t("該單據已經作廢"));
        return false;
    }
    if (isSet(headerText(QStringLiteral("ctrl_code2")))) {
        warn(t("已列印請款 , 無法再作廢!"));
        return false;
    }
    if (isSet(headerText(QStringLiteral("close_yn")))) {
        warn(t("此付款申請單已經[ 結案 ] , 不可作廢"));
        return false;
    }
    if (isSet(headerText(QStringLiteral("ctrl_code1")))) {
        warn(t("已經回覆確認後 , 無法作廢!"));
        return false;
    }
    if (!headerText(QStringLiteral("list_time2")).isEmpty()) {
        warn(t("已經網路收件後 , 無法作廢!"));
        return false;
    }
    if (checkPassword() != PasswordCheck::Ok) {
        warn(wrongPasswordPrintText());
        focus(Focus::Password);
        return false;
    }
    if (!m_prompter.confirm(t("作廢後無法再還原 ! 您確定要作廢嗎 ?")))
        return false;
    const SessionContext &ctx = SessionContext::current();
    const Params key{{QStringLiteral("b"), storeOf()},
                     {QStringLiteral("i"), m_header.value(QStringLiteral("slip_id"))},
                     {QStringLiteral("y"), headerText(QStringLiteral("yy"))},
                     {QStringLiteral("mu"), ctx.bran_comp},
                     {QStringLiteral("mp"), ctx.pc_name},
                     {QStringLiteral("mt"), m_clock.serverNow()}};
    DbError e;
    // The steps stop at the first failure, and their order matters: the lines get ctrl_num 0
    // before the sources are freed, because the release picks them by that 0 and skips sources
    // that a line with another ctrl_num still holds. Run earlier, the slip's own lines would keep
    // them at 'K'.
    bool ok = false;
    {
        Transaction tx(m_db);
        // The printed, received and closed states are tested again where they are written, in case
        // the store's side or another PC moved the slip on since it was read.
        ok = tx.isActive() &&
             m_db.affected(
                 QStringLiteral("update apmast_t set cancel_yn = 'Y', modify_user = :mu, modify_pc ="
                                " :mp, modify_time = :mt where bran_comp = :b and slip_id = :i and"
                                " yy = :y and (cancel_yn is null or cancel_yn <> 'Y') and (ctrl_code2 is"
                                " null or ctrl_code2 <> 'Y') and (close_yn is null or close_yn <> 'Y')"
                                " and (ctrl_code1 is null or ctrl_code1 <> 'Y') and (list_time2 is null"
                                " or list_time2 = '')"),
                 key, &e, "claim void") == 1 &&
             m_db.run(
                 QStringLiteral("update apdet1_t set ctrl_num = 0 where bran_comp = :b and slip_id = :i and"
                                " yy = :y"),
                 key, &e, "claim void lines") &&
             m_db.run(
                 QStringLiteral("update apsale set close_yn = 'P', modify_user = :mu, modify_pc = :mp,"
                                " modify_time = :mt where close_yn = 'K' and exists (select 1 from apdet1_t v"
                                " where v.bran_comp = :b and v.slip_id = :i and v.yy = :y and v.ctrl_num = 0"
                                " and v.bran_comp = apsale.bran_comp and v.in_out_code = apsale.slip_code"
                                " and v.in_out_no = apsale.slip_no) and not ") +
                     kActiveElsewhere,
                 key, &e, "claim void sources") &&
             tx.commit();
    }
    if (!ok) {
        // Without a database error, the likely case is that the header update hit no row because
        // the slip had moved on; the reload below then shows its present state.
        if (e)
            m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        else
            warn(t("無資料可作廢"));
        loadSlip(storeOf(), m_header.value(QStringLiteral("slip_id")).toInt(),
                 headerText(QStringLiteral("yy")));
        return false;
    }
    if (m_row >= 0 && m_row < resultCount())
        m_result.erase(m_result.begin() + m_row);
    // The row was removed from the result, so its old index would now point at the next slip.
    m_row = -1;
    clearSlip();
    Q_EMIT resultChanged();
    setMode(QStringLiteral("0"));
    m_prompter.inform(t("作廢成功 !"));
    return true;
}

// --- Amounts -------------------------------------------------------------------------------------

QString ClaimSlipRules::amountText(double value)
{
    // Writes two decimals and cuts trailing zeros and then the point: 1200.50 gives "1200.5", 100
    // gives "100.00" and then "100". The loop ends once the point is gone, so zeros of the whole
    // number stay. A tiny negative such as -0.001 ends as "-0" and is shown as "0".
    QString s = QString::number(value, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Adds up the lines and fills the payment texts as far as the audit state allows; before the audit
// they are left unset. Paid and rounding appear for a cancelled slip too, the approval figures do
// not.
ClaimSlipRules::Totals ClaimSlipRules::totals() const
{
    Totals out;
    double pay = 0;
    for (const ClaimLine &l : m_lines) {
        out.in += l.in_amt.toDouble();
        out.out += l.out_amt.toDouble();
        out.dist += l.dist_amt;
        out.add += l.add_amt;
        out.apSum += l.ap_sum;
        pay += l.pay_amt;
    }
    const QString cut = headerText(QStringLiteral("cut"));
    if (audited(cut)) {
        out.paid = amountText(pay);
        // What the audit took off or put on: claimed 1003.4 and paid 1003 shows 0.4.
        out.rounding = amountText(out.apSum - pay);
    }
    if (!isSet(headerText(QStringLiteral("cancel_yn")))) {
        const double other = m_header.value(QStringLiteral("other_add")).toDouble();
        const double discount = m_header.value(QStringLiteral("discount_amt")).toDouble();
        // 'Y' works in the header's extra amounts: paid 1000, other_add 50 and discount_amt 20
        // give 1030 net. 'K' ignores both, shows them as 0 and pays the line total.
        if (cut == QLatin1String("Y")) {
            out.approved = amountText(pay);
            out.supplement = amountText(other);
            out.deduction = amountText(discount);
            out.netPayment = amountText(pay + other - discount);
        } else if (cut == QLatin1String("K")) {
            out.approved = out.netPayment = amountText(pay);
            out.supplement = out.deduction = QStringLiteral("0");
        }
    }
    return out;
}

// Sums pay_amt without looking at the audit state, unlike totals().
QString ClaimSlipRules::trialTotalText() const
{
    double pay = 0;
    for (const ClaimLine &l : m_lines)
        pay += l.pay_amt;
    return t("核付金額:") + amountText(pay);
}

// --- Other actions -------------------------------------------------------------------------------

bool ClaimSlipRules::auditedForDetails()
{
    if (!audited(headerText(QStringLiteral("cut")))) {
        warn(t("尚未審核 , 無法查詢!"));
        return false;
    }
    return true;
}

// Kind "1" lists deductions, "2" supplements, anything else both. On a database error the message
// is shown, the list is empty and summary stays untouched; summary may be null if the text is not
// wanted.
std::vector<QSqlRecord> ClaimSlipRules::deductionDetails(const QString &kind, QString *summary)
{
    QString codes = QStringLiteral("('K', 'J')");
    QString name = t("扣(補)款");
    if (kind == QLatin1String("1")) {
        codes = QStringLiteral("('K')");
        name = t("扣款");
    } else if (kind == QLatin1String("2")) {
        codes = QStringLiteral("('J')");
        name = t("補款");
    }
    DbError e;
    const auto rows =
        m_db.records(QStringLiteral("select bran_comp, fcty_no, ap_slip_no, total_amt, cut_ym,"
                                    " slip_code, remark, remark2 from apcutm where bran_comp = :b"
                                    " and fcty_no = :f and ap_slip_no = :s and slip_code in ") +
                         codes + QStringLiteral(" order by cut_ym, slip_code"),
                     {{QStringLiteral("b"), storeOf()},
                      {QStringLiteral("f"), vendorOf()},
                      {QStringLiteral("s"), headerText(QStringLiteral("slip_no"))}},
                     &e, "claim deductions");
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return {};
    }
    double sum = 0;
    for (const QSqlRecord &r : rows)
        sum += r.value(QStringLiteral("total_amt")).toDouble();
    if (summary) {
        // No rows and a sum of zero are told apart, since amounts of 100 and -100 also add up to
        // 0.
        if (rows.empty())
            *summary = t("查無資料 !");
        else if (sum == 0)
            *summary = name + t("金額 為 0 !");
        else
            *summary = name + t("金額 為 ") + amountText(sum);
    }
    return rows;
}

// Tests whether this company is linked to a store and vendor. A database error counts as no link.
// Failure also clears the password, and during entry the vendor, so they have to be typed again.
bool ClaimSlipRules::linkTest(const QString &store, const QString &vendor)
{
    if (store.size() != 6 || vendor.size() != 8) {
        warn(t("測試連結前 , 請在【輸入條件】處 , 輸入完整的 店碼 與 廠商編號!"));
        return false;
    }
    DbError e;
    const int n =
        m_db.scalar(QStringLiteral("select count(*) from fctycomp where bran_comp = :b and fcty_no = :f"
                                   " and comp_no = :c"),
                    {{QStringLiteral("b"), store},
                     {QStringLiteral("f"), vendor},
                     {QStringLiteral("c"), SessionContext::current().bran_comp}},
                    &e, "claim link test")
            .toInt();
    if (!e && n > 0) {
        m_prompter.inform(t("測試完成-----> 已建立連結 !"));
        return true;
    }
    if (isEditing())
        m_header.insert(QStringLiteral("fcty_no"), QString());
    m_password.clear();
    Q_EMIT headerChanged();
    warn(t("連結失敗!請連絡您的客戶查核是否已建立廠編連結?"));
    return false;
}

// Rebuilds a missing header from the slip's lines, which carry its keys, number and vendor. The
// other header columns are not filled, except slip_date, which becomes today where it is empty. If
// the header exists, the insert adds nothing and the user is still told that the run is finished.
bool ClaimSlipRules::repairHeader(const QString &slipNo)
{
    if (slipNo.size() < 12) {
        warn(t("請輸入正確的 請款單號碼!"));
        return false;
    }
    Params p = linkParams();
    p.insert(QStringLiteral("no"), slipNo);
    p.insert(QStringLiteral("today"), ImLib::toRocDate(m_clock.serverNow()));
    DbError e;
    bool ok;
    {
        Transaction tx(m_db);
        // Only slips of this company's own links, and only where the header is really missing.
        ok =
            tx.isActive() &&
            m_db.run(
                QStringLiteral("insert into apmast_t (bran_comp, slip_id, yy, slip_no, fcty_no) select"
                               " distinct d.bran_comp, d.slip_id, d.yy, d.slip_no, d.fcty_no from apdet1_t d"
                               " where d.slip_no = :no and ") +
                    m_db.dialect().linkRestriction(QStringLiteral("d")) +
                    QStringLiteral(" and not exists (select 1 from apmast_t m where m.bran_comp ="
                                   " d.bran_comp and m.slip_id = d.slip_id and m.yy = d.yy)"),
                p, &e, "claim repair") &&
            m_db.run(QStringLiteral("update apmast_t set slip_date = :today where slip_no = :no and slip_date"
                                    " is null"),
                     p, &e, "claim repair date") &&
            tx.commit();
    }
    if (!ok) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    m_prompter.inform(t("執行完畢!!"));
    return true;
}

} // namespace ravo::claims
