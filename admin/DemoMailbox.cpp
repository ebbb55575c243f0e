/*
 * Writes demo mail and address-book rows for four registered users read from ssuser. The ten mails
 * in kMails run between the first three of them, and each mail becomes a msg row plus a mailmsg
 * row with its text, tied by src_msg_key. The mail numbers come from per-company counters that are
 * read from sactrl first, raised in memory for each mail and written back afterwards, so that
 * order matters. The comlist rows come last. The first failed write ends the work with false, and
 * no transaction is begun here, so rows already written are left to the caller.
 */
#include "admin/DemoMailbox.h"

#include "foundation/library/ImLib.h"

#include <QStringList>
#include <QTime>

#include <map>

namespace ravo::admin::demo {

namespace {

// One row of the user query. It is filled by position, so the field order must match the order of
// the selected columns.
struct MailUser
{
    QString id;
    QString company;
    QString nick;
    QString group;
    QString comp;
};

// A mail template, turned into database values by writeMailbox. An empty flag string stands for a
// null column, not for an empty text.
struct DemoMail
{
    // Sender and receiver are positions in the users list, so they must stay below the four users
    // kept there.
    int from;
    int to;
    const char *subject;
    const char *body;
    const char *recvCode;
    const char *readOk;
    const char *deleteCode;
    const char *cancelYn;
    // Counted back from the date the caller passes in, so the mailbox keeps the same ages whenever
    // it is built.
    int daysAgo;
};

// Users by their index in the list below: 0 is the user the demo's mailbox is shown for.
const DemoMail kMails[] = {
    {1, 0, "十月份對帳單已寄出", "您好：\r\n十月份對帳單已寄出，請查收並於月底前回覆。\r\n謝謝", "Y", "", "",
     "", 1},
    {2, 0, "新品報價請參考", "您好：\r\n附上本季新品報價，歡迎來電洽詢。", "Y", "Y", "", "", 3},
    {1, 0, "九月份請款已入帳", "您好：\r\n九月份請款已入帳，請確認。", "Y", "Y", "D", "", 20},
    {2, 0, "舊活動通知", "本活動已結束。", "Y", "Y", "K", "", 30},
    {1, 0, "年終盤點時間確認", "您好：\r\n年終盤點預定於下月第一週，請回覆可配合之日期。", "", "", "", "", 0},
    {2, 0, "誤寄之郵件", "此封郵件已由寄件者收回。", "", "", "", "Y", 0},
    {0, 1, "送貨時間調整", "您好：\r\n自下週起送貨時間改為上午十點前。", "Y", "Y", "", "", 2},
    {0, 2, "價格調整通知", "您好：\r\n部分品項自下月起調整價格，明細另行通知。", "B", "", "", "", 1},
    {0, 1, "樣品寄送", "樣品已寄出，請查收。", "N", "", "", "", 5},
    {0, 2, "會議邀請", "您好：\r\n誠摯邀請您參加下週三之供應商會議。", "", "", "", "", 0},
};

bool run(const Db &db, const QString &sql, const Params &params, DbError *error)
{
    return db.run(sql, params, error, "demo: mailbox");
}

// The null keeps the string type, so the binding still knows what kind of column it fills. The
// pointer is dereferenced at once and must not be null.
QVariant nullable(const char *flag)
{
    return *flag ? QVariant(QString::fromLatin1(flag)) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace

// Does not look for mails of an earlier run: a second run continues from the raised counters and
// adds its mails beside the first ones.
bool writeMailbox(const Db &central, const QDate &today, DbError *error)
{
    std::vector<MailUser> users;
    // The order decides who gets which role: users of companies in fctycomp come first, then ids
    // starting with u0, then by id. The final sort by id keeps the choice repeatable.
    for (const QSqlRecord &r : central.records(
             QStringLiteral("select user_id, bran_comp, mail_nick, mail_group, mail_comp from ssuser where "
                            "reg_for_mail = 'Y' and bran_comp <> '100000' and bran_comp <> '200009' order by "
                            "case when bran_comp in (select comp_no from fctycomp) then 0 else 1 end, "
                            "case when user_id like 'u0%' then 0 else 1 end, user_id"),
             {}, error, "demo: mailbox users"))
        users.push_back({Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)),
                         Db::text(r.value(3)), Db::text(r.value(4))});
    // Tested before the size check, because a failed query could otherwise look like too few
    // users, which counts as success.
    if (error && error->isError())
        return false;
    // The tables below address users 0 to 3 directly, so with fewer than four nothing is written
    // at all.
    if (users.size() < 4)
        return true;
    users.resize(4);

    // Keyed by company, not by user: two users of one company share a counter and so cannot be
    // given the same mail number.
    std::map<QString, int> counters;
    for (const MailUser &u : users)
        counters[u.company] =
            central
                .scalar(QStringLiteral("select curr_no from sactrl where ctrl_code = 'I' and "
                                       "lead_code = :l"),
                        {{QStringLiteral("l"), u.company}})
                .toInt();
    // Must iterate by reference, because the position of the mail is worked out below from its
    // address within kMails.
    for (const DemoMail &m : kMails) {
        const MailUser &from = users[size_t(m.from)];
        const MailUser &to = users[size_t(m.to)];
        // The stored number is the last one used, so it is raised before use: 41 gives the company
        // code followed by 000042. A null value counts as 0 and starts at 000001.
        const QString key =
            from.company + QString::number(++counters[from.company]).rightJustified(6, QLatin1Char('0'));
        const QDate day = today.addDays(-m.daysAgo);
        // Each mail is one minute later than the one before it in the table, from 09:30 for the
        // first to 09:39 for the tenth, so mails of the same day still have a definite order.
        const QDateTime sent(day, QTime(9, 30).addSecs(60 * int(&m - kMails)));
        const bool accepted = QByteArray(m.recvCode) == "Y";
        // The subject goes into msg_desc and the text into mailmsg, which is inserted only if the
        // msg row succeeded. recv_time is set one hour after sending for code Y and stays null for
        // other codes.
        if (!run(central,
                 QStringLiteral(
                     "insert into msg (msg_type, msg_key, recv_bran_comp, recv_user_id, create_time, "
                     "end_time, create_date, msg_desc, issue_user_id, issue_bran_comp, read_ok, recv_code, "
                     "recv_time, delete_code, cancel_yn, src_msg_key) values ('I', :key, :rc, :ru, :t, :t, "
                     ":d, :desc, :iu, :ic, :read, :recv, :rt, :del, :cancel, :src)"),
                 {{QStringLiteral("key"), key},
                  {QStringLiteral("rc"), to.company},
                  {QStringLiteral("ru"), to.id},
                  {QStringLiteral("t"), sent},
                  {QStringLiteral("d"), ImLib::toRocDate(day)},
                  {QStringLiteral("desc"), QString::fromUtf8(m.subject)},
                  {QStringLiteral("iu"), from.id},
                  {QStringLiteral("ic"), from.company},
                  {QStringLiteral("read"), nullable(m.readOk)},
                  {QStringLiteral("recv"), nullable(m.recvCode)},
                  {QStringLiteral("rt"),
                   accepted ? QVariant(sent.addSecs(3600)) : QVariant(QMetaType(QMetaType::QDateTime))},
                  {QStringLiteral("del"), nullable(m.deleteCode)},
                  {QStringLiteral("cancel"), nullable(m.cancelYn)},
                  {QStringLiteral("src"), QStringLiteral("I") + key}},
                 error) ||
            !run(central, QStringLiteral("insert into mailmsg (src_msg_key, msg_memo) values (:src, :memo)"),
                 {{QStringLiteral("src"), QStringLiteral("I") + key},
                  {QStringLiteral("memo"), QString::fromUtf8(m.body)}},
                 error))
            return false;
    }
    // Delete and insert together work whether or not the company already had a counter row. The
    // fourth user's company is included although he sends no mail.
    for (const auto &[company, last] : counters) {
        const Params p{{QStringLiteral("l"), company}, {QStringLiteral("n"), last}};
        if (!run(central, QStringLiteral("delete from sactrl where ctrl_code = 'I' and lead_code = :l"), p,
                 error) ||
            !run(
                central,
                QStringLiteral(
                    "insert into sactrl (ctrl_code, lead_code, ctrl_name, curr_no) values ('I', :l, '', :n)"),
                p, error))
            return false;
    }

    // The first user's backup of his book, and two entries the second user sent him.
    auto entry = [&](const MailUser &book, const MailUser &contact, const QString &owner,
                     const QString &remark, const QString &rejected) {
        // The nickname and group are copied from the contact's own ssuser data. The book's user
        // and the owner are separate arguments, because an entry may lie in one user's book and
        // belong to another.
        return run(
            central,
            QStringLiteral("insert into comlist (issue_user_id, recv_user_id, recv_nick, other, reg_user, "
                           "accept_yn, group_name, owner) values (:b, :c, :n, :o, 'Y', :a, :g, :w)"),
            {{QStringLiteral("b"), book.id},
             {QStringLiteral("c"), contact.id},
             {QStringLiteral("n"), contact.nick},
             {QStringLiteral("o"), remark},
             {QStringLiteral("a"), rejected},
             {QStringLiteral("g"), contact.group},
             {QStringLiteral("w"), owner}},
            error);
    };
    // Three rows go into user 0's book, the third with user 1 as owner. The last two are user 1's
    // own book, and only the final one has accept_yn set to Y.
    return entry(users[0], users[1], users[0].id, QStringLiteral("主要往來廠商"), QString()) &&
           entry(users[0], users[2], users[0].id, users[2].comp, QString()) &&
           entry(users[0], users[3], users[1].id, QStringLiteral("由") + users[1].id + QStringLiteral("轉介"),
                 QString()) &&
           entry(users[1], users[0], users[1].id, users[0].comp, QString()) &&
           entry(users[1], users[2], users[1].id, QStringLiteral("已停止往來"), QStringLiteral("Y"));
}

} // namespace ravo::admin::demo
