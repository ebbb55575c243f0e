/*
 * Builds the state the mailbox tests start from and hands out the objects they exercise.
 * Construction inserts the users into ssuser on the central database, then has MailboxRules
 * prepare its tables. From then on rules() and book() make objects for whichever user a test
 * names, tied to the same two databases and the same prompter, so what one user does is there for
 * the next. flag() and count() read the outcome straight from the tables.
 */
#pragma once

#include "mailbox/AddressBook.h"
#include "mailbox/MailboxRules.h"
#include "tests/library/LibraryFixture.h"

namespace ravo::test {

// Three mailbox users of different companies on a fresh central database, the local work tables
// made, and the rules of the mailbox window for one of them.
struct MailboxFixture : LibraryFixture
{
    static inline const QString Ann = QStringLiteral("u2100002");
    static inline const QString AnnComp = QStringLiteral("100002");
    static inline const QString Bob = QStringLiteral("u3100003");
    static inline const QString BobComp = QStringLiteral("100003");
    static inline const QString Cid = QStringLiteral("u4100004");

    MailboxFixture(const QString &engine, const QString &tag) : LibraryFixture(engine, tag)
    {
        addUser(Ann, QStringLiteral("安妮"), QStringLiteral("ann"), QStringLiteral("北區"),
                QStringLiteral("甲公司"));
        addUser(Bob, QStringLiteral("鮑伯"), QStringLiteral("bob"), QStringLiteral("南區"),
                QStringLiteral("乙公司"));
        addUser(Cid, QStringLiteral("西德"), QStringLiteral("cid"), QStringLiteral("南區"),
                QStringLiteral("丙公司"));
        mailbox::MailboxRules(central(), local(), prompter, Ann, AnnComp).prepareTables();
    }

    // The company number is cut from the id: u2100002 gives bran_comp 100002, the value of
    // AnnComp. An empty `registered` makes a user who has not signed up for mail.
    void addUser(const QString &id, const QString &name, const QString &nick, const QString &group,
                 const QString &comp, const QString &registered = QStringLiteral("Y"))
    {
        exec(central(),
             QStringLiteral(
                 "insert into ssuser (user_id, user_name, bran_comp, mail_nick, mail_group, mail_comp, "
                 "reg_for_mail) values (:id, :name, :bc, :nick, :grp, :comp, :reg)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("name"), name},
              {QStringLiteral("bc"), id.mid(2)},
              {QStringLiteral("nick"), nick},
              {QStringLiteral("grp"), group},
              {QStringLiteral("comp"), comp},
              {QStringLiteral("reg"), registered}});
    }

    // The cast is needed because a const method sees the prompter as const. The result talks to
    // the fixture's own prompter, so answers queued there reach it.
    mailbox::MailboxRules rules(const QString &user) const
    {
        return mailbox::MailboxRules(central(), local(), const_cast<ScriptedPrompter &>(prompter), user,
                                     user.mid(2));
    }
    mailbox::AddressBook book(const QString &user) const
    {
        return mailbox::AddressBook(central(), local(), const_cast<ScriptedPrompter &>(prompter), user);
    }

    // A column name cannot be bound as a parameter, so it is put into the text; the key is bound.
    QString flag(const QString &key, const char *column) const
    {
        return Db::text(central().scalar(
            QStringLiteral("select %1 from msg where msg_key = :k").arg(QLatin1String(column)),
            {{QStringLiteral("k"), key}}));
    }
    int count(const QString &sql, const Params &params = {}) const
    {
        return central().scalar(sql, params).toInt();
    }
};

} // namespace ravo::test
