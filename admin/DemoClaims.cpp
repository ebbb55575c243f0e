/*
 * Writes sample claim slips with SQL, working from released slips already in the database. Each
 * chosen store and supplier link gets a state by its position; its source slips become detail
 * lines, whose sums then go into the header row, and one state also gets deduction items. After
 * the loop one update marks the sources of non-voided slips as claimed, and the counters are set
 * to the last numbers used. The first failing statement ends the run with false; rows written
 * before it are not undone here, so that is up to the caller.
 */
#include "admin/DemoClaims.h"

#include "admin/DemoData.h"

#include <QSqlRecord>

#include <cmath>
#include <map>

namespace ravo::admin::demo {

namespace {

// How many links get a claim slip, and how many source slips each slip takes at most.
constexpr int kClaimedLinks = 12;
// Line times are 9:30 plus the line number in minutes, so this has to stay below 30 or QTime
// becomes invalid. The twelve links above give each of the six states two turns if no link is
// skipped.
constexpr int kLinesPerSlip = 3;

// The order carries meaning: the loop picks a state by remainder, and the slip date is worked out
// from its number. Count must stay last, as it is the number of states and not a state itself.
enum class State { Entered, Printed, AuditedWithDeduction, AuditedForPayment, Received, Voided, Count };

// Fills with zeros on the left and does not shorten: a number wider than the field is kept whole.
QString pad(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// A database NULL turns into 0, which suits the sums below. A misspelled column name also yields 0
// and not a failure, so check names against the select.
double amount(const QSqlRecord &r, const char *column)
{
    return r.value(QLatin1String(column)).toDouble();
}

} // namespace

bool writeClaims(const Db &central, const QDate &today, DbError *error)
{
    // The way to limit a query differs between databases, so the dialect supplies that clause; it
    // is why both selects bind limit_n.
    const SqlDialect &d = central.dialect();
    // Links of platform members that have open released slips, in a fixed order.
    const auto links = central.records(
        QStringLiteral(
            "select l.bran_comp, l.fcty_no, l.comp_no from fctycomp l where exists (select 1 from apsale a"
            " where a.bran_comp = l.bran_comp and a.fcty_no = l.fcty_no and a.close_yn = 'P')"
            " order by l.comp_no, l.bran_comp, l.fcty_no ") +
            d.limitSuffix(),
        {{QStringLiteral("limit_n"), kClaimedLinks}}, error, "demo claims: links");
    // The query hands back rows and no success flag, so a failure shows in error alone. An empty
    // result without an error is fine: the loop does not run and the id counter is set to 0.
    if (error && *error)
        return false;

    // One value for the whole run, taken from today and not from the individual slip dates, which
    // lie up to 18 days earlier.
    const QString yy = rocDate(today).left(3);
    std::map<QString, int> perCompany; // claim slip counter of each supplier company
    // Counts across all suppliers, unlike the map above. It is raised only once a link has
    // sources, so skipped links leave no gaps in the ids.
    int slipId = 0;
    for (int i = 0; i < int(links.size()); ++i) {
        const QSqlRecord &link = links[size_t(i)];
        const QString store = Db::text(link.value(0));
        const QString vendor = Db::text(link.value(1));
        const QString company = Db::text(link.value(2));
        // Purchase slips only with their invoice closed, as the claim window asks.
        const auto sources = central.records(
            QStringLiteral(
                "select a.slip_code, a.slip_no, a.slip_date, a.app_yymm, a.in_amt, a.return_amt, a.de_amt,"
                " a.allow_amt, a.cut_amt, a.com_price, a.tax_amt from apsale a where a.bran_comp = :s and"
                " a.fcty_no = :v and a.close_yn = 'P' and (a.slip_code <> '1' or exists (select 1 from"
                " ivmast i where i.bran_comp = a.bran_comp and i.slip_no = a.slip_no and i.slip_code = '1'"
                " and i.inv_close_yn = 'Y')) order by a.slip_date, a.slip_code, a.slip_no ") +
                d.limitSuffix(),
            {{QStringLiteral("s"), store},
             {QStringLiteral("v"), vendor},
             {QStringLiteral("limit_n"), kLinesPerSlip}},
            error, "demo claims: sources");
        if (error && *error)
            return false;
        // The link query did not check invoices, so a link can pass there and still have nothing
        // to claim here. A header without lines would be the result if it went on.
        if (sources.empty())
            continue;
        // Goes by the link's position, not by the slip's number. If link 1 is skipped, its Printed
        // slip is missing, but link 7 still gets Printed because 7 % 6 is 1.
        const State state = State(i % int(State::Count));
        ++slipId;
        // The prefix, 1 plus the company, must equal the lead_code stored with the counters at the
        // end, or later numbering would not continue this series. A new company starts at 0 in the
        // map, so its first slip ends in 000001.
        const QString slipNo = QStringLiteral("1") + company + pad(++perCompany[company], 6);
        // Later states get later dates: Entered (0) is 6 * 3 = 18 days ago and Voided (5) is 3
        // days ago. Received (4) is 6 days ago, which leaves its mailing and receipt, one and two
        // days later, in the past.
        const QDate slipDate = today.addDays(-(int(State::Count) - int(state)) * 3);
        QString period;
        double claimed = 0, paid = 0;
        int seq = 0;
        for (const QSqlRecord &src : sources) {
            const double in = amount(src, "in_amt");
            const double out = amount(src, "return_amt");
            const double dist =
                std::round((amount(src, "allow_amt") + amount(src, "de_amt") + amount(src, "cut_amt")) * 10) /
                10;
            // Deductions and additions are each rounded to one decimal before they enter the sum.
            // With 1000 in, 100 returned, 25.04 deducted and 43.75 added, dist is 25.0, add is
            // 43.8 and sum is 918.8. An audited slip with deduction then pays floor(91.88) * 10 =
            // 910, one audited for payment the full 918.8, and other states 0.
            const double add = std::round((amount(src, "com_price") + amount(src, "tax_amt")) * 10) / 10;
            const double sum = in - out - dist + add;
            const bool audited = state == State::AuditedWithDeduction || state == State::AuditedForPayment;
            // The store pays whole tens and keeps the odd dollars (扣零頭) on a reconciled slip.
            const double pay = state == State::AuditedWithDeduction ? std::floor(sum / 10) * 10
                               : audited                            ? sum
                                                                    : 0;
            // Built from the same rounded values as the lines, so the header totals match their
            // sum. This is why the header is inserted after its lines.
            claimed += sum;
            paid += pay;
            // Keeps the latest month among the sources. Comparing as text gives the right order as
            // long as the year and month strings have the same length.
            period = std::max(period, Db::text(src.value(QStringLiteral("app_yymm"))));
            // The source's slip_code and slip_no are stored as in_out_code and in_out_no, the pair
            // by which the closing update finds its way back to apsale. A ctrl_num of 0 marks a
            // voided line and makes that update pass over it, so its source remains open.
            if (!central.run(
                    QStringLiteral(
                        "insert into apdet1_t (bran_comp, slip_id, yy, slip_seq, slip_no, in_out_code, "
                        "in_out_no,"
                        " fcty_no, rec_date, in_amt, out_amt, dist_amt, add_amt, ap_sum, pay_amt, ctrl_num,"
                        " ctrl_code1, modify_user, modify_pc, modify_time, pay_day) values (:s, :id, :yy, "
                        ":seq,"
                        " :no, :code, :src, :v, :date, :in, :out, :dist, :add, :sum, :pay, :num, :ok, :c,"
                        " 'pc-demo', :t, 30)"),
                    {{QStringLiteral("s"), store},
                     {QStringLiteral("id"), slipId},
                     {QStringLiteral("yy"), yy},
                     {QStringLiteral("seq"), ++seq},
                     {QStringLiteral("no"), slipNo},
                     {QStringLiteral("code"), Db::text(src.value(QStringLiteral("slip_code")))},
                     {QStringLiteral("src"), Db::text(src.value(QStringLiteral("slip_no")))},
                     {QStringLiteral("v"), vendor},
                     {QStringLiteral("date"), Db::text(src.value(QStringLiteral("slip_date")))},
                     {QStringLiteral("in"), in},
                     {QStringLiteral("out"), out},
                     {QStringLiteral("dist"), dist},
                     {QStringLiteral("add"), add},
                     {QStringLiteral("sum"), sum},
                     {QStringLiteral("pay"), pay},
                     {QStringLiteral("num"), state == State::Voided ? 0 : 1},
                     {QStringLiteral("ok"), audited ? QStringLiteral("Y") : QString()},
                     {QStringLiteral("c"), company},
                     {QStringLiteral("t"), QDateTime(slipDate, QTime(9, 30 + seq))}},
                    error, "demo claims: line"))
                return false;
        }
        // Entered and Voided are the two states left out; they get no vh_no and no print mark.
        const bool printed = state == State::Printed || state == State::AuditedWithDeduction ||
                             state == State::AuditedForPayment || state == State::Received;
        const QDateTime mailed(slipDate.addDays(1), QTime(15, 20));
        const QDateTime received(slipDate.addDays(2), QTime(10, 5));
        // A subset of the printed states, so a mailed slip also has its print data. It decides the
        // seller, authorisation, mail and list fields together.
        const bool wasMailed = state == State::Received || state == State::AuditedWithDeduction ||
                               state == State::AuditedForPayment;
        // These amounts go into the header and again into the deduction rows below, so both places
        // agree. They are not taken off or added to paid, which stays the plain sum of the lines.
        const double other = state == State::AuditedWithDeduction ? 150 : 0;
        const double discount = state == State::AuditedWithDeduction ? 280 : 0;
        // The header's ctrl_code1 follows mailing while that of the lines follows auditing, so a
        // Received slip has Y here and nothing on its lines. Unmailed slips bind a null that still
        // has the date-time type, so the driver knows the column's type. The auth number spreads
        // the ids: slip 1 gives A0007919 and slip 12 gives A0095028. The pay date, 30 days after
        // today, is set only for slips audited for payment.
        if (!central.run(
                QStringLiteral(
                    "insert into apmast_t (bran_comp, slip_id, yy, slip_no, slip_date, fcty_no, seller, cut, "
                    "addr,"
                    " vh_no, close_yn, pay_date, cancel_yn, ap_total, pay_total, ctrl_code1, ctrl_code2,"
                    " modify_user, modify_pc, modify_time, discount_amt, other_add, app_yymm, pay_day, "
                    "pay_code,"
                    " mail_time, mail_time2, auth_num, mail_no, list_time, list_time2) values (:s, :id, :yy,"
                    " :no, :date, :v, :seller, :cut, :addr, :vh, '', :paydate, :cancel, :claimed, :paid, :ok,"
                    " :printed, :c, 'pc-demo', :t, :discount, :other, :period, 30, 'M', :mt, :mt2, :auth,"
                    " :mailno, :lt, :lt2)"),
                {{QStringLiteral("s"), store},
                 {QStringLiteral("id"), slipId},
                 {QStringLiteral("yy"), yy},
                 {QStringLiteral("no"), slipNo},
                 {QStringLiteral("date"), rocDate(slipDate)},
                 {QStringLiteral("v"), vendor},
                 {QStringLiteral("seller"), wasMailed ? QStringLiteral("u0") + company : QString()},
                 {QStringLiteral("cut"), state == State::AuditedWithDeduction ? QStringLiteral("Y")
                                         : state == State::AuditedForPayment  ? QStringLiteral("K")
                                                                              : QString()},
                 {QStringLiteral("addr"), QString()},
                 {QStringLiteral("vh"), printed ? QStringLiteral("V") + pad(slipId, 6) : QString()},
                 {QStringLiteral("paydate"),
                  state == State::AuditedForPayment ? rocDate(today.addDays(30)) : QString()},
                 {QStringLiteral("cancel"), state == State::Voided ? QStringLiteral("Y") : QString()},
                 {QStringLiteral("claimed"), claimed},
                 {QStringLiteral("paid"), paid},
                 {QStringLiteral("ok"),
                  state == State::Received || wasMailed ? QStringLiteral("Y") : QString()},
                 {QStringLiteral("printed"), printed ? QStringLiteral("Y") : QString()},
                 {QStringLiteral("c"), company},
                 {QStringLiteral("t"), QDateTime(slipDate, QTime(9, 0))},
                 {QStringLiteral("discount"), discount},
                 {QStringLiteral("other"), other},
                 {QStringLiteral("period"), period},
                 {QStringLiteral("mt"),
                  wasMailed ? QVariant(mailed) : QVariant(QMetaType(QMetaType::QDateTime))},
                 {QStringLiteral("mt2"),
                  wasMailed ? mailed.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString()},
                 {QStringLiteral("auth"),
                  wasMailed ? QStringLiteral("A") + pad(slipId * 7919 % 10000000, 7) : QString()},
                 {QStringLiteral("mailno"), wasMailed ? QStringLiteral("M") + pad(slipId, 11) : QString()},
                 {QStringLiteral("lt"),
                  wasMailed ? QVariant(received) : QVariant(QMetaType(QMetaType::QDateTime))},
                 {QStringLiteral("lt2"),
                  wasMailed ? received.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString()}},
                error, "demo claims: header"))
            return false;
        if (state == State::AuditedWithDeduction) {
            // K carries the discount and J the supplement, each tied to the header through
            // ap_slip_no and dated with its period. The braced list needs one common tuple type,
            // so both amounts have to remain doubles.
            for (const auto &[code, total, remark] :
                 {std::tuple{QStringLiteral("K"), discount, QStringLiteral("年節陳列費")},
                  std::tuple{QStringLiteral("J"), other, QStringLiteral("促銷價差補貼")}})
                if (!central.run(
                        QStringLiteral(
                            "insert into apcutm (bran_comp, fcty_no, ap_slip_no, total_amt, cut_ym,"
                            " slip_code, remark, remark2) values (:s, :v, :no, :t, :ym, :c, :r, '')"),
                        {{QStringLiteral("s"), store},
                         {QStringLiteral("v"), vendor},
                         {QStringLiteral("no"), slipNo},
                         {QStringLiteral("t"), total},
                         {QStringLiteral("ym"), period},
                         {QStringLiteral("c"), code},
                         {QStringLiteral("r"), remark}},
                        error, "demo claims: deductions"))
                    return false;
        }
    }

    // The sources of the slips in force are claimed; a voided slip gave its sources back.
    if (!central.run(
            QStringLiteral(
                "update apsale set close_yn = 'K' where exists (select 1 from apdet1_t d where"
                " d.bran_comp = apsale.bran_comp and d.in_out_code = apsale.slip_code and d.in_out_no"
                " = apsale.slip_no and d.ctrl_num <> 0)"),
            {}, error, "demo claims: sources claimed"))
        return false;
    // Numbering continues after the demo's claim slips.
    if (!central.run(QStringLiteral("update ssidno set curr_no = :n where id_type = '$'"),
                     {{QStringLiteral("n"), slipId}}, error, "demo claims: id counter"))
        return false;
    // Adds a counter row per supplier that received a slip; a supplier with two slips gets curr_no
    // 2. These are inserts, whereas the id counter above is an update and relies on its '$' row
    // being there already.
    for (const auto &[company, last] : perCompany)
        if (!central.run(QStringLiteral(
                             "insert into sactrl (ctrl_code, lead_code, ctrl_name, curr_no) values ('$', :l,"
                             " '廠商請款單', :n)"),
                         {{QStringLiteral("l"), QStringLiteral("1") + company}, {QStringLiteral("n"), last}},
                         error, "demo claims: number counter"))
            return false;
    return true;
}

} // namespace ravo::admin::demo
