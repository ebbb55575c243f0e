/*
 * Lists the links between a company and its stores in fctycomp, and changes the password kept on
 * one link. find checks the conditions before it builds a statement, and reports a refusal in its
 * result, not as an error. change works in one transaction: it checks that the link exists, that
 * the old password matches and that the confirmation agrees, and only then updates. Each outcome
 * carries a message and the field that should get the focus.
 */
#include "company/PickupPasswordRules.h"

#include <QSqlError>

namespace ravo::company {

WorkWindowRules::Options PickupPasswordRules::options()
{
    WorkWindowRules::Options o;
    o.programId = ProgramId;
    o.functionName = Title;
    o.dataConnection = Connections::DBS0;
    o.permissionControlled = true;
    return o;
}

PickupPasswordRules::PickupPasswordRules(const Db &db) : m_db(db) {}

PickupPasswordRules::Found PickupPasswordRules::find(const QString &company, const QString &storeType,
                                                     const QString &store, const QString &vendor,
                                                     const QString &shortName, DbError *error) const
{
    Found found;
    const QString s = store.trimmed(), v = vendor.trimmed(), n = shortName.trimmed();
    if (s.isEmpty() && v.isEmpty() && n.isEmpty()) {
        found.refusal = AskForRange;
        found.refusalInStatus = true;
        return found;
    }
    // A store company sees many suppliers' links through its store code; it must narrow the store.
    if (storeType != QLatin1String("0") && v.isEmpty() && (s.size() < 4 || s == QLatin1String("%"))) {
        // With a storeType other than "0" and no vendor, "12" is refused and "1234" passes; a
        // short name alone does not help, because the blank store code is too short as well.
        // Giving a vendor lifts the limit.
        found.refusal = StoreCodeTooShort;
        return found;
    }
    // The outer joins keep a link whose store or vendor has no master row, with blank names. A
    // condition on the short name below drops such links, since a null fcty_bname matches no
    // "like".
    QString sql =
        QStringLiteral("select a.bran_comp, a.fcty_no, b.bran_bname, c.fcty_bname, c.fcty_name"
                       " from fctycomp a"
                       " left outer join imbran b on (b.bran_comp = a.bran_comp)"
                       " left outer join safcty c on (c.bran_comp = '100000' and c.fcty_no = a.fcty_no)"
                       " where a.comp_no = :comp_no");
    Params params{{QStringLiteral("comp_no"), company.trimmed()}};
    if (!s.isEmpty() && s != QLatin1String("*")) {
        sql += QStringLiteral(" and a.bran_comp like :bran_comp");
        params.insert(QStringLiteral("bran_comp"), s);
    }
    if (!v.isEmpty() && v != QLatin1String("*")) {
        sql += QStringLiteral(" and a.fcty_no like :fcty_no");
        params.insert(QStringLiteral("fcty_no"), v);
    }
    if (!n.isEmpty()) {
        sql += QStringLiteral(" and c.fcty_bname like :fcty_bname");
        params.insert(QStringLiteral("fcty_bname"), n);
    }
    sql += QStringLiteral(" order by a.bran_comp, a.fcty_no ");
    // The store's short name, column 2, is placed ahead of the vendor number, column 1, so the
    // order here differs from the select list.
    for (const QSqlRecord &r : m_db.records(sql, params, error, "PickupPasswordRules::find"))
        found.links.push_back({Db::text(r.value(0)), Db::text(r.value(2)), Db::text(r.value(1)),
                               Db::text(r.value(3)), Db::text(r.value(4))});
    return found;
}

PickupPasswordRules::Outcome PickupPasswordRules::change(const QString &company, const QString &store,
                                                         const QString &vendor, const QString &oldPassword,
                                                         const QString &newPassword,
                                                         const QString &confirmation, DbError *error)
{
    // Five characters is the least accepted: "1234" is refused, "12345" passes. The passwords are
    // not trimmed, so spaces count, while the key values below are.
    if (oldPassword.size() <= 4)
        return {false, TooShort, Focus::OldPassword};
    if (newPassword.size() <= 4)
        return {false, TooShort, Focus::NewPassword};

    const Params key{{QStringLiteral("bran_comp"), store.trimmed()},
                     {QStringLiteral("fcty_no"), vendor.trimmed()},
                     {QStringLiteral("comp_no"), company.trimmed()}};
    Transaction tx(m_db);
    if (!tx.isActive()) {
        if (error)
            error->driverText = m_db.database().lastError().text();
        return {false, Failed, Focus::None};
    }
    // Only the company's own links: a link of another supplier is as good as missing.
    const QVariant links =
        m_db.scalar(QStringLiteral("select count(*) from fctycomp where bran_comp = :bran_comp"
                                   " and fcty_no = :fcty_no and comp_no = :comp_no"),
                    key, error, "PickupPasswordRules::change");
    // count(*) returns a row even when nothing matches, so an invalid value means the query
    // failed, and 0 means the link does not exist.
    if (!links.isValid())
        return {false, Failed, Focus::None};
    if (links.toInt() == 0)
        return {false, LinkGone, Focus::None};

    // The stored password stays on the server: the statement says whether the typed one matches.
    Params withOld = key;
    // Added to a copy, because the first count has no :old_pwd placeholder to bind.
    withOld.insert(QStringLiteral("old_pwd"), oldPassword);
    const QVariant matches =
        m_db.scalar(QStringLiteral("select count(*) from fctycomp where bran_comp = :bran_comp"
                                   " and fcty_no = :fcty_no and comp_no = :comp_no"
                                   " and pwd = :old_pwd"),
                    withOld, error, "PickupPasswordRules::change");
    if (!matches.isValid())
        return {false, Failed, Focus::None};
    if (matches.toInt() == 0)
        return {false, WrongOld, Focus::OldPassword};
    // Compared after the old password, so a user who got both wrong hears about the old one first.
    if (confirmation != newPassword)
        return {false, WrongConfirmation, Focus::NewPassword};

    // The update repeats the old password in its condition. If another session changed it after
    // the check, no row matches and the result is Failed instead of overwriting the newer
    // password.
    Params update = withOld;
    update.insert(QStringLiteral("new_pwd"), newPassword);
    const int rows =
        m_db.affected(QStringLiteral("update fctycomp set pwd = :new_pwd where bran_comp = :bran_comp"
                                     " and fcty_no = :fcty_no and comp_no = :comp_no"
                                     " and pwd = :old_pwd"),
                      update, error, "PickupPasswordRules::change");
    // The commit is tried only when exactly one row changed; a key that matched two links would
    // also end here uncommitted.
    if (rows != 1 || !tx.commit())
        return {false, Failed, Focus::None};
    return {true, Changed, Focus::None};
}

} // namespace ravo::company
