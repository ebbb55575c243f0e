/*
 * Keeps a user's address book in the local table comlisttmp and exchanges entries with the central
 * table comlist, which holds both the user's backup and the entries sent by other members. The
 * owner column tells these two apart: backup() writes the user's own id there, sendTo() writes the
 * sender's id into the receiver's book, and offerReceived() looks for foreign owners. Accounts are
 * looked up in the central ssuser table. Directory choices wait in the local table temp_in until
 * savePicks() moves them into the book. Questions and messages go through the Prompter, so many
 * methods talk to the user before they return.
 */
#include "mailbox/AddressBook.h"

#include "foundation/Prompter.h"

namespace ravo::mailbox {

const QString AddressBook::OperatorCompany = QStringLiteral("200009");

namespace {

const QString kLine = QStringLiteral("\n");
// Leaves out user_acct, which is why contact() tests for that column before reading it.
const QString kContactColumns =
    QStringLiteral("recv_user_id, recv_nick, other, reg_user, accept_yn, group_name, owner");

Contact contact(const QSqlRecord &r)
{
    Contact c;
    c.recv_user_id = Db::text(r.value(QStringLiteral("recv_user_id")));
    c.recv_nick = Db::text(r.value(QStringLiteral("recv_nick")));
    c.other = Db::text(r.value(QStringLiteral("other")));
    c.reg_user = Db::text(r.value(QStringLiteral("reg_user")));
    c.accept_yn = Db::text(r.value(QStringLiteral("accept_yn")));
    c.group_name = Db::text(r.value(QStringLiteral("group_name")));
    c.owner = Db::text(r.value(QStringLiteral("owner")));
    // The rows offerReceived() selects do not carry this column; user_acct then stays empty.
    if (r.contains(QStringLiteral("user_acct")))
        c.user_acct = Db::text(r.value(QStringLiteral("user_acct")));
    return c;
}

// One set of bindings serves the inserts, updates and deletes on both tables, so a statement may
// use just part of it. The book is passed apart from the contact because in sendTo() the book
// belongs to the receiver while c.owner is the sender.
Params contactParams(const QString &book, const Contact &c)
{
    return {{QStringLiteral("book"), book},          {QStringLiteral("recv"), c.recv_user_id},
            {QStringLiteral("nick"), c.recv_nick},   {QStringLiteral("other"), c.other},
            {QStringLiteral("reg"), c.reg_user},     {QStringLiteral("accept"), c.accept_yn},
            {QStringLiteral("group"), c.group_name}, {QStringLiteral("owner"), c.owner},
            {QStringLiteral("acct"), c.user_acct}};
}

// Starts with "and" because entries() appends it to a where clause. The parentheses keep the
// or-terms from escaping the condition on issue_user_id.
const QString kKeywordCondition =
    QStringLiteral(" and (recv_user_id like :kw or recv_nick like :kw or group_name like :kw)");

} // namespace

AddressBook::AddressBook(const Db &central, const Db &local, Prompter &prompter, const QString &userId)
    : m_central(central), m_local(local), m_prompter(prompter), m_user(userId)
{}

void AddressBook::refreshRegisteredMarks()
{
    // entries() returns a finished copy, so updating the table inside the loop does not disturb
    // the iteration. Each entry costs one central query and one local update.
    for (const Contact &c : entries()) {
        const bool registered =
            Db::text(m_central.scalar(QStringLiteral("select reg_for_mail from ssuser where user_id = :id"),
                                      {{QStringLiteral("id"), c.recv_user_id}})) == QLatin1String("Y");
        // A value other than exactly "Y" removes an earlier mark, so a contact who is no longer
        // registered loses it at the next refresh.
        m_local.run(QStringLiteral("update comlisttmp set reg_user = :reg where issue_user_id = :user and "
                                   "recv_user_id = :id"),
                    {{QStringLiteral("reg"), registered ? QStringLiteral("Y") : QString()},
                     {QStringLiteral("user"), m_user},
                     {QStringLiteral("id"), c.recv_user_id}});
    }
}

bool AddressBook::inBook(const QString &id) const
{
    return m_local
               .scalar(QStringLiteral("select count(*) from comlisttmp where issue_user_id = :user and "
                                      "recv_user_id = :id"),
                       {{QStringLiteral("user"), m_user}, {QStringLiteral("id"), id}})
               .toInt() > 0;
}

// Does not look for duplicates itself; callers ask inBook() first. The error is handed back
// through the pointer for callers that want to show it.
bool AddressBook::insertEntry(const Contact &c, DbError *error)
{
    return m_local.run(
        QStringLiteral("insert into comlisttmp (issue_user_id, recv_user_id, recv_nick, other, "
                       "reg_user, accept_yn, group_name, owner, user_acct) values (:book, :recv, "
                       ":nick, :other, :reg, :accept, :group, :owner, :acct)"),
        contactParams(m_user, c), error, "AddressBook::insertEntry");
}

bool AddressBook::offerReceived()
{
    const Params mine{{QStringLiteral("user"), m_user}};
    // Rows owned by the user are the backup and are left out here. Without the last condition a
    // user's own backup would be offered as if someone had sent it.
    const QString received = QStringLiteral(" from comlist where issue_user_id = :user and owner <> '' and "
                                            "owner is not null and owner <> :user");
    const auto rows = m_central.records(QStringLiteral("select ") + kContactColumns + received, mine);
    if (rows.empty())
        return false;
    // After a refusal the rows stay in comlist, so the same offer returns the next time the book
    // is opened.
    if (!m_prompter.confirm(QStringLiteral("有新的通訊錄名單,是否要匯入?")))
        return false;
    for (const QSqlRecord &r : rows) {
        Contact c = contact(r);
        // Kept aside because owner is cleared below, while the central delete still needs the
        // sender's id.
        const QString from = c.owner;
        if (inBook(c.recv_user_id)) {
            // A contact already in the book keeps its local nick, remark and group; the received
            // values are dropped and just the owner is blanked.
            m_local.run(QStringLiteral("update comlisttmp set owner = '' where issue_user_id = :user and "
                                       "recv_user_id = :id"),
                        {{QStringLiteral("user"), m_user}, {QStringLiteral("id"), c.recv_user_id}});
        } else {
            c.owner.clear();
            // When the insert fails, the central row is not deleted, so the entry can be offered
            // again later.
            if (!insertEntry(c))
                continue;
        }
        // The owner condition limits the delete to the row from this sender and spares a row for
        // the same contact that has another owner.
        m_central.run(QStringLiteral("delete from comlist where issue_user_id = :user and recv_user_id = :id "
                                     "and owner = :from"),
                      {{QStringLiteral("user"), m_user},
                       {QStringLiteral("id"), c.recv_user_id},
                       {QStringLiteral("from"), from}});
    }
    m_prompter.inform(QStringLiteral("通訊錄資料匯入完成"));
    return true;
}

std::vector<Contact> AddressBook::entries(const QString &keyword) const
{
    Params params{{QStringLiteral("user"), m_user}};
    QString sql = QStringLiteral("select * from comlisttmp where issue_user_id = :user");
    // A blank keyword adds no condition and returns the whole book.
    if (!keyword.trimmed().isEmpty()) {
        sql += kKeywordCondition;
        // The trimmed keyword matches anywhere in the account, nick or group: " ab " becomes
        // "%ab%". It is bound once, although the condition uses it three times.
        params.insert(QStringLiteral("kw"), QLatin1Char('%') + keyword.trimmed() + QLatin1Char('%'));
    }
    std::vector<Contact> out;
    for (const QSqlRecord &r : m_local.records(sql + QStringLiteral(" order by recv_user_id"), params))
        out.push_back(contact(r));
    return out;
}

std::vector<Contact> AddressBook::open()
{
    // Runs before the list is read so that entries just taken over appear in it. Its result is not
    // needed, since the list is read again either way.
    offerReceived();
    auto rows = entries();
    if (rows.empty())
        m_prompter.inform(QStringLiteral("通訊清單是空的"));
    return rows;
}

std::vector<Contact> AddressBook::search(const QString &keyword)
{
    auto rows = entries(keyword);
    if (rows.empty())
        m_prompter.inform(QStringLiteral("對不起,無此通訊錄資料"));
    return rows;
}

// Looks up an account centrally after trimming it. A blank id gives no user, whatever the query
// returned.
std::optional<DirectoryUser> AddressBook::user(const QString &id) const
{
    const auto rows =
        m_central.records(QStringLiteral("select user_id, user_name, mail_nick, mail_group, mail_comp "
                                         "from ssuser where user_id = :id"),
                          {{QStringLiteral("id"), id.trimmed()}});
    if (id.trimmed().isEmpty() || rows.empty())
        return std::nullopt;
    const QSqlRecord &r = rows.front();
    // The values are read by position, so the select list above and the members of DirectoryUser
    // must keep the same order.
    return DirectoryUser{Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)),
                         Db::text(r.value(3)), Db::text(r.value(4))};
}

// Checks the account, asks which data to keep and then stores the entry. A blank id, an unknown
// account and a duplicate end it before the question appears; the remark is stored as typed with
// either answer.
bool AddressBook::addContact(const QString &typedId, const QString &nick, const QString &remark,
                             const QString &group)
{
    const QString id = typedId.trimmed();
    if (id.isEmpty()) {
        m_prompter.warn(QStringLiteral("請輸入使用者帳號"));
        return false;
    }
    const auto u = user(id);
    if (!u) {
        m_prompter.warn(QStringLiteral("對不起,無此收件者,無法存入通訊清單"));
        return false;
    }
    if (inBook(id)) {
        m_prompter.warn(QStringLiteral("此使用者已存在通訊錄中"));
        return false;
    }
    // Blank input falls back to the directory. With the directory nick "Bob" and "Bo" typed, Yes
    // stores "Bob" and No stores "Bo"; with nothing typed, both store "Bob".
    const QString typedGroup = group.trimmed().isEmpty() ? u->mail_group : group.trimmed();
    const QString typedNick = nick.trimmed().isEmpty() ? u->mail_nick : nick.trimmed();
    const Prompter::Answer a = m_prompter.show(
        QStringLiteral("※ 此聯絡人註冊基本資料如下:") + kLine + QStringLiteral("帳  號 : ") + id + kLine +
            QStringLiteral("群  組 : ") + u->mail_group + kLine + QStringLiteral("暱  稱 : ") + u->mail_nick +
            kLine + QStringLiteral("備  註 : ") + remark + kLine + QStringLiteral("是否確定要覆蓋儲存?") +
            kLine + QStringLiteral("[YES]將用以上資料覆蓋儲存") + kLine +
            QStringLiteral("[NO]將用輸入資料儲存") + kLine + QStringLiteral("[ABORT]離開不儲存"),
        Prompter::Yes | Prompter::No | Prompter::Cancel, Prompter::Question);
    // An answer other than Yes or No leaves the book unchanged.
    if (a != Prompter::Yes && a != Prompter::No)
        return false;
    Contact c;
    c.recv_user_id = id;
    c.other = remark;
    c.owner = m_user;
    if (a == Prompter::Yes) {
        c.user_acct =
            Db::text(m_central.scalar(QStringLiteral("select user_acct from ssuser where user_id = :id"),
                                      {{QStringLiteral("id"), id}}));
        c.group_name = u->mail_group;
        c.recv_nick = u->mail_nick;
    } else {
        // With typed data the account id itself serves as user_acct; the Yes branch reads that
        // value from ssuser.
        c.user_acct = id;
        c.group_name = typedGroup;
        c.recv_nick = typedNick;
    }
    DbError e;
    if (!insertEntry(c, &e)) {
        m_prompter.warn(e.text());
        return false;
    }
    m_prompter.inform(QStringLiteral("儲存完畢"));
    return true;
}

// Changes the nick, remark, refusal mark and group of an existing entry. The owner, reg_user and
// user_acct of the passed contact are not written, so the caller may leave them empty.
bool AddressBook::updateContact(const Contact &c)
{
    if (!user(c.recv_user_id)) {
        m_prompter.warn(QStringLiteral("對不起,無此收件者,無法存入通訊清單"));
        return false;
    }
    DbError e;
    if (!m_local.run(
            QStringLiteral("update comlisttmp set recv_nick = :nick, other = :other, accept_yn = :accept, "
                           "group_name = :group where issue_user_id = :book and recv_user_id = :recv"),
            contactParams(m_user, c), &e)) {
        m_prompter.warn(e.text());
        return false;
    }
    return true;
}

// Deletes from the local book after a confirmation. A copy in the central backup is untouched, so
// restore() can bring the contact back.
bool AddressBook::removeContact(const QString &id)
{
    if (!m_prompter.confirm(QStringLiteral("是否確定刪除此聯絡人")))
        return false;
    return m_local.run(
        QStringLiteral("delete from comlisttmp where issue_user_id = :user and recv_user_id = :id"),
        {{QStringLiteral("user"), m_user}, {QStringLiteral("id"), id}});
}

bool AddressBook::reject(const QString &id)
{
    const QString current = Db::text(m_local.scalar(
        QStringLiteral("select accept_yn from comlisttmp where issue_user_id = :user and recv_user_id = :id"),
        {{QStringLiteral("user"), m_user}, {QStringLiteral("id"), id}}));
    // Despite the column's name, "Y" in accept_yn marks a contact as refused. This method can only
    // set the mark; updateContact() can blank it again.
    if (current == QLatin1String("Y")) {
        m_prompter.warn(QStringLiteral("對不起,此使用者已是拒絕戶"));
        return false;
    }
    return m_local.run(QStringLiteral("update comlisttmp set accept_yn = 'Y' where issue_user_id = :user and "
                                      "recv_user_id = :id"),
                       {{QStringLiteral("user"), m_user}, {QStringLiteral("id"), id}});
}

// Copies the local book to comlist in one transaction. Returning before the commit leaves none of
// the work committed, including the removal of old rows.
bool AddressBook::backup()
{
    const auto book = entries();
    if (book.empty()) {
        m_prompter.warn(QStringLiteral("對不起,無資料可匯出"));
        return false;
    }
    const Params mine{{QStringLiteral("user"), m_user}};
    const int old =
        m_central.scalar(QStringLiteral("select count(*) from comlist where issue_user_id = :user"), mine)
            .toInt();
    bool overwrite = false;
    Transaction tx(m_central);
    DbError e;
    if (!tx.isActive()) {
        m_prompter.warn(tx.error().text());
        return false;
    }
    // Suppose the backup holds A and B and the local book B and C. Agreeing to clear leaves B and
    // C; declining leaves A as it was, replaces B and adds C.
    if (old > 0) {
        if (m_prompter.confirm(QStringLiteral("遠端備份檔有") + QString::number(old) +
                               QStringLiteral(" 筆舊資料,是否要清除?"))) {
            if (!m_central.run(QStringLiteral("delete from comlist where issue_user_id = :user"), mine, &e)) {
                m_prompter.warn(e.text());
                return false;
            }
        } else {
            overwrite = true;
        }
    }
    // Taken by value because the owner is changed for the backup row while the local entry keeps
    // its own.
    for (Contact c : book) {
        c.owner = m_user;
        const Params row = contactParams(m_user, c);
        // The old row has to go first, because the insert below skips a contact that already has a
        // row. An error leaves the loop with e set, which the check after it relies on.
        if (overwrite &&
            !m_central.run(
                QStringLiteral("delete from comlist where issue_user_id = :book and recv_user_id = :recv"),
                row, &e))
            break;
        if (!m_central.run(
                QStringLiteral("insert into comlist (issue_user_id, recv_user_id, recv_nick, other, "
                               "reg_user, accept_yn, group_name, owner) select :book, :recv, :nick, "
                               ":other, :reg, :accept, :group, :owner where not exists (select 1 from "
                               "comlist where issue_user_id = :book and recv_user_id = :recv)"),
                row, &e))
            break;
    }
    // The order of the test matters: commit() is not called once a statement has failed.
    if (e.isError() || !tx.commit()) {
        m_prompter.warn(e.isError() ? e.text() : tx.error().text());
        return false;
    }
    m_prompter.inform(QStringLiteral("通訊錄資料匯出完成"));
    return true;
}

// Merges the central rows into the local book and leaves them in comlist, so it can be repeated.
bool AddressBook::restore()
{
    const auto rows = m_central.records(QStringLiteral("select * from comlist where issue_user_id = :user"),
                                        {{QStringLiteral("user"), m_user}});
    if (rows.empty()) {
        m_prompter.warn(QStringLiteral("對不起,無資料可匯入"));
        return false;
    }
    for (const QSqlRecord &r : rows) {
        const Contact c = contact(r);
        // Local entries win. With A and B in the backup and an edited B in the book, A is added
        // and B keeps its edits.
        if (!inBook(c.recv_user_id))
            insertEntry(c);
    }
    m_prompter.inform(QStringLiteral("通訊錄資料匯入完成"));
    return true;
}

// Checks the receiver, then writes the listed entries to that member's book in comlist. The first
// failing insert returns before the commit, so a partly sent list is not committed.
bool AddressBook::sendTo(const QString &typedMember, const std::vector<Contact> &listed)
{
    const QString member = typedMember.trimmed();
    if (member.isEmpty()) {
        m_prompter.warn(QStringLiteral("請輸入要匯出的聯絡人"));
        return false;
    }
    // The entries land in that member's book: it must be a user of the platform.
    if (!user(member)) {
        m_prompter.warn(QStringLiteral("對不起,此帳號不存在,請重新輸入"));
        return false;
    }
    Transaction tx(m_central);
    if (!tx.isActive()) {
        m_prompter.warn(tx.error().text());
        return false;
    }
    DbError e;
    for (Contact c : listed) {
        // The sender's id as owner is what makes offerReceived() on the receiver's side recognise
        // these rows as sent by another member.
        c.owner = m_user;
        if (!m_central.run(
                QStringLiteral("insert into comlist (issue_user_id, recv_user_id, recv_nick, other, "
                               "reg_user, accept_yn, group_name, owner) select :book, :recv, :nick, "
                               ":other, :reg, :accept, :group, :owner where not exists (select 1 from "
                               "comlist where issue_user_id = :book and recv_user_id = :recv)"),
                contactParams(member, c), &e, "AddressBook::sendTo")) {
            m_prompter.warn(e.text());
            return false;
        }
    }
    if (!tx.commit()) {
        m_prompter.warn(tx.error().text());
        return false;
    }
    m_prompter.inform(QStringLiteral("資料匯出完成"));
    return true;
}

// Searches the central user directory with up to five terms. The query is changed in place when a
// field holds a lone "%", and the caller can show the result of that in its input boxes.
std::vector<DirectoryUser> AddressBook::searchDirectory(DirectoryQuery &q)
{
    QString *fields[] = {&q.account, &q.name, &q.nick, &q.group, &q.company};
    // A field that holds just "%" blanks all five fields. No term is left then, so the search ends
    // with the request for a condition instead of listing the whole directory.
    for (QString *f : fields)
        if (f->trimmed() == QLatin1String("%")) {
            for (QString *g : fields)
                g->clear();
            break;
        }
    // The null test is needed because in SQL a comparison with null is not true; without it, users
    // with no bran_comp would be missing.
    QString sql = QStringLiteral("select user_id, user_name, mail_nick, mail_group, mail_comp from ssuser "
                                 "where (bran_comp is null or bran_comp <> :operator)");
    Params params{{QStringLiteral("operator"), OperatorCompany}};
    int n = 0;
    for (QString *f : fields) {
        if (f->trimmed().isEmpty())
            continue;
        // Numbers the filled fields without gaps. With just name "li" and group "x" given, v0 is
        // bound to "%li%" and v1 to "%x%".
        const QString name = QStringLiteral("v%1").arg(n++);
        // A term may match in any of the six columns, not just the one its field is named after,
        // but each filled field must match somewhere.
        sql +=
            QStringLiteral(" and (user_id like :%1 or user_name like :%1 or mail_nick like :%1 or mail_group "
                           "like :%1 or mail_comp like :%1 or sys_group like :%1)")
                .arg(name);
        params.insert(name, QLatin1Char('%') + f->trimmed() + QLatin1Char('%'));
    }
    // Without a term the query would return the whole directory apart from the operator's users,
    // so it is not run.
    if (n == 0) {
        m_prompter.warn(QStringLiteral("請輸入任一查詢條件"));
        return {};
    }
    std::vector<DirectoryUser> out;
    for (const QSqlRecord &r : m_central.records(sql + QStringLiteral(" order by user_id"), params))
        out.push_back({Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)), Db::text(r.value(3)),
                       Db::text(r.value(4))});
    if (out.empty())
        m_prompter.inform(QStringLiteral("對不起,查無此資料"));
    return out;
}

// Adds users to those already picked, so choices from several searches collect in temp_in. A user
// already there is skipped, and the company goes into the remark column.
void AddressBook::pick(const std::vector<DirectoryUser> &users)
{
    for (const DirectoryUser &u : users)
        m_local.run(QStringLiteral(
                        "insert into temp_in (issue_user_id, recv_user_id, recv_nick, other, group_name, "
                        "owner) select :user, :id, :nick, :other, :group, :user where not exists (select 1 "
                        "from temp_in where issue_user_id = :user and recv_user_id = :id)"),
                    {{QStringLiteral("user"), m_user},
                     {QStringLiteral("id"), u.user_id},
                     {QStringLiteral("nick"), u.mail_nick},
                     {QStringLiteral("other"), u.mail_comp},
                     {QStringLiteral("group"), u.mail_group}});
}

std::vector<Contact> AddressBook::picks() const
{
    std::vector<Contact> out;
    for (const QSqlRecord &r : m_local.records(
             QStringLiteral("select * from temp_in where issue_user_id = :user order by recv_user_id"),
             {{QStringLiteral("user"), m_user}}))
        out.push_back(contact(r));
    return out;
}

void AddressBook::removePick(const QString &id)
{
    m_local.run(QStringLiteral("delete from temp_in where issue_user_id = :user and recv_user_id = :id"),
                {{QStringLiteral("user"), m_user}, {QStringLiteral("id"), id}});
}

void AddressBook::clearPicks()
{
    m_local.run(QStringLiteral("delete from temp_in where issue_user_id = :user"),
                {{QStringLiteral("user"), m_user}});
}

// Moves the picks into the book. Contacts already in it are skipped and keep their local data.
bool AddressBook::savePicks()
{
    const auto rows = picks();
    if (rows.empty()) {
        m_prompter.warn(QStringLiteral("對不起,無資料無法存入通訊錄!"));
        return false;
    }
    for (const Contact &c : rows)
        if (!inBook(c.recv_user_id))
            insertEntry(c);
    // Comes after the loop and empties the whole pick list, including the picks skipped as
    // duplicates.
    clearPicks();
    m_prompter.inform(QStringLiteral("存入成功"));
    return true;
}

std::optional<PersonalData> AddressBook::personalData() const
{
    const auto rows = m_central.records(
        QStringLiteral(
            "select user_name, mail_nick, mail_group, mail_comp from ssuser where user_id = :user"),
        {{QStringLiteral("user"), m_user}});
    if (rows.empty())
        return std::nullopt;
    const QSqlRecord &r = rows.front();
    // Read by position: the select list must follow the member order of PersonalData.
    return PersonalData{Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)),
                        Db::text(r.value(3))};
}

bool AddressBook::savePersonalData(const PersonalData &d)
{
    const std::pair<QString, const char *> required[] = {
        {d.user_name, "名稱欄位不可空白"},
        {d.mail_nick, "暱稱欄位不可空白"},
        {d.mail_group, "群組欄位不可空白"},
        {d.mail_comp, "服務公司欄位不可空白"},
    };
    // Stops at the first blank field, so the order of the table decides which message appears when
    // several are missing.
    for (const auto &r : required)
        if (r.first.trimmed().isEmpty()) {
            m_prompter.warn(QString::fromUtf8(r.second));
            return false;
        }
    DbError e;
    // Values are trimmed before they are cut to 10, 20, 20 and 30 characters, so leading spaces do
    // not use up the length. The same update sets user_acct to the user's own id.
    if (!m_central.run(
            QStringLiteral("update ssuser set user_name = :name, mail_nick = :nick, mail_group = :group, "
                           "mail_comp = :comp, user_acct = :user where user_id = :user"),
            {{QStringLiteral("name"), d.user_name.trimmed().left(10)},
             {QStringLiteral("nick"), d.mail_nick.trimmed().left(20)},
             {QStringLiteral("group"), d.mail_group.trimmed().left(20)},
             {QStringLiteral("comp"), d.mail_comp.trimmed().left(30)},
             {QStringLiteral("user"), m_user}},
            &e)) {
        m_prompter.warn(e.text());
        return false;
    }
    m_prompter.inform(QStringLiteral("存檔成功"));
    return true;
}

} // namespace ravo::mailbox
