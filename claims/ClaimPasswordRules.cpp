/*
 * Reads the links between stores and vendors for the session's company and replaces the claim
 * password of one of them. query() builds its select from the filled conditions and keeps the rows
 * in m_links; change() then takes a row number into that list, so a query has to come first.
 * Results travel back as return values, as signals for status and focus, and as messages through
 * the prompter. The database is asked again at each step of a change, since the list may be out of
 * date by then.
 */
#include "claims/ClaimPasswordRules.h"

#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"

#include <QSqlRecord>

namespace ravo::claims {

namespace {

QString t(const char *utf8)
{
    // The literals are UTF-8 bytes; reading them as Latin-1 would garble the Chinese text.
    return QString::fromUtf8(utf8);
}

// Typed texts are bound as they are, empty included: an empty password is not an unknown one.
QString typedText(const QString &text)
{
    // A null QString can be bound as SQL NULL, and a comparison with NULL is never true, so a null
    // text is swapped for one that is not null.
    return text.isNull() ? QStringLiteral("") : text;
}

// The column is named without its table alias. A name the select does not return gives an invalid
// QVariant, not an error, so the names used in query() must follow its select list.
QString col(const QSqlRecord &row, const char *column)
{
    return Db::text(row.value(QLatin1String(column)));
}

} // namespace

// The Db is kept as a copy, the prompter as a reference, so the prompter must outlive this object.
ClaimPasswordRules::ClaimPasswordRules(const Db &central, Prompter &prompter, QObject *parent)
    : QObject(parent), m_db(central), m_prompter(prompter)
{}

void ClaimPasswordRules::setStatus(const QString &text)
{
    // Stored before the signal goes out, so a slot that calls status() already gets the new text.
    m_status = text;
    Q_EMIT statusChanged(text);
}

bool ClaimPasswordRules::query(const QString &store, const QString &vendor, const QString &shortName)
{
    setStatus(QString());
    if (store.isEmpty() && vendor.isEmpty() && shortName.isEmpty()) {
        setStatus(t("請輸入明確的查詢資料範圍"));
        Q_EMIT focusRequested(Focus::Store);
        return false;
    }
    const SessionContext &ctx = SessionContext::current();
    // For a store type other than "0", a query without a vendor needs four characters of store
    // code: "12" is refused, "1234" goes through. A short name alone does not lift this.
    if (ctx.store_type != QLatin1String("0") && vendor.isEmpty() && store.size() < 4) {
        m_prompter.warn(t("[ 店碼 ] 請至少輸入 4 碼 , 以便查詢 "));
        Q_EMIT focusRequested(Focus::Store);
        return false;
    }
    const SqlDialect &d = m_db.dialect();
    // The pick-up password of the link stays out of the list: nothing here shows or needs it.
    QString sql = QStringLiteral("select a.bran_comp, a.fcty_no, a.comp_no, b.bran_bname, c.fcty_bname,"
                                 " c.fcty_name from fctycomp a left outer join imbran b on (b.bran_comp ="
                                 " a.bran_comp) left outer join safcty c on (c.bran_comp = '100000' and"
                                 " c.fcty_no = a.fcty_no) where a.comp_no = :comp");
    // The company is bound in each query, whatever the user typed. The outer joins keep a link
    // listed, with empty names, when its store or vendor master row is missing.
    Params p{{QStringLiteral("comp"), ctx.bran_comp}};
    if (!store.isEmpty() && store != QLatin1String("*")) {
        sql += QStringLiteral(" and ") + d.like(QStringLiteral("a.bran_comp"), QStringLiteral("bran_comp"));
        p.insert(QStringLiteral("bran_comp"), store);
    }
    if (!vendor.isEmpty() && vendor != QLatin1String("*")) {
        sql += QStringLiteral(" and ") + d.like(QStringLiteral("a.fcty_no"), QStringLiteral("fcty_no"));
        p.insert(QStringLiteral("fcty_no"), vendor);
    }
    // A link without a vendor master row has a null short name, which matches no pattern, so this
    // condition drops it from the list.
    if (!shortName.isEmpty()) {
        sql += QStringLiteral(" and ") + d.like(QStringLiteral("c.fcty_bname"), QStringLiteral("fcty_bname"));
        p.insert(QStringLiteral("fcty_bname"), shortName);
    }
    sql += QStringLiteral(" order by a.bran_comp, a.fcty_no");
    DbError e;
    const auto rows = m_db.records(sql, p, &e, "claim password links");
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    m_links.clear();
    for (const QSqlRecord &r : rows)
        m_links << ClaimLink{col(r, "bran_comp"),  col(r, "fcty_no"),    col(r, "comp_no"),
                             col(r, "bran_bname"), col(r, "fcty_bname"), col(r, "fcty_name")};
    if (m_links.isEmpty()) {
        // An empty result is still a query that ran: it returns true, with no count text and with
        // the mode left as it was.
        m_countText.clear();
        m_prompter.warn(t("找不到資料"));
        return true;
    }
    m_countText = t("計選出: ") + QString::number(m_links.size()) + t(" 筆 ");
    m_mode = QStringLiteral("Q");
    return true;
}

bool ClaimPasswordRules::change(int row, const QString &oldPassword, const QString &newPassword,
                                const QString &repeated)
{
    setStatus(QString());
    // The row comes from a grid and may be negative when nothing is chosen; at() must not be
    // reached with it.
    if (row < 0 || row >= m_links.size()) {
        m_prompter.warn(t("找不到資料修改!"));
        return false;
    }
    const ClaimLink &link = m_links.at(row);
    // The three values that single out one link. The company is taken from the session, as in
    // query(), and the same key serves all three statements below.
    const Params key{{QStringLiteral("b"), link.store},
                     {QStringLiteral("f"), link.vendor},
                     {QStringLiteral("c"), SessionContext::current().bran_comp}};
    DbError e;
    // Counted without the password first, so that a link deleted since the query is told apart
    // from a wrong old password.
    const QVariant found = m_db.scalar(
        QStringLiteral(
            "select count(*) from fctycomp where bran_comp = :b and fcty_no = :f and comp_no = :c"),
        key, &e, "claim password link");
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    if (found.toInt() == 0) {
        m_prompter.warn(t("找不到資料修改!"));
        return false;
    }
    Params p = key;
    p.insert(QStringLiteral("old"), typedText(oldPassword));
    // coalesce lets a link whose pwd2 is null be compared too; without it such a row could never
    // match, whatever was typed.
    const int oldMatches =
        m_db.scalar(QStringLiteral("select count(*) from fctycomp where bran_comp = :b and fcty_no = :f and"
                                   " comp_no = :c and coalesce(pwd2, '') = :old"),
                    p, &e, "claim password check")
            .toInt();
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    if (oldMatches == 0) {
        Q_EMIT focusRequested(Focus::OldPassword);
        m_prompter.warn(t("舊密碼錯誤!"));
        return false;
    }
    if (newPassword != repeated) {
        Q_EMIT focusRequested(Focus::NewPassword);
        m_prompter.warn(t("新密碼錯誤!請再輸入一次."));
        return false;
    }
    // An empty claim password would open the link's claims to any input.
    if (newPassword.trimmed().isEmpty()) {
        Q_EMIT focusRequested(Focus::NewPassword);
        m_prompter.warn(t("新密碼不可空白!請再輸入一次."));
        return false;
    }
    // Added to the parameters that already hold the key and the old password. The text is written
    // as typed: trimming above only tests for blanks, so spaces around a password count as part of
    // it.
    p.insert(QStringLiteral("new"), newPassword);
    // The old password is tested again where the new one is written, so a change made by another
    // PC in between is not overwritten.
    const int written =
        m_db.affected(QStringLiteral("update fctycomp set pwd2 = :new where bran_comp = :b and"
                                     " fcty_no = :f and comp_no = :c and coalesce(pwd2, '') = :old"),
                      p, &e, "claim password change");
    // If two PCs pass the check with the same old password, the first update changes one row. The
    // second no longer finds that password, changes 0 rows and ends here.
    if (written != 1) {
        m_prompter.warn(t("修改失敗!"));
        return false;
    }
    setStatus(t("修改成功."));
    return true;
}

} // namespace ravo::claims
