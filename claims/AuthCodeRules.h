#pragma once

#include "foundation/Db.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace ravo {
class Clock;
class Prompter;
} // namespace ravo

namespace ravo::claims {

// One store link of the registration list.
struct AuthCodeRow
{
    QString bran_comp;
    QString fcty_no;
    QString comp_no;
    QString fcty_bname;
    QString pwd2;    // the claim password as typed
    QString ok_yn;   // "Y" registered, "N" refused, "Q" queried, empty untouched
    QString cfm_key; // the code or a short message

    // "成功", "失敗", "查詢" or nothing.
    QString note() const;
};

// "KeySetUp2Dlg <請款單網路郵寄認證碼註冊>" without widgets: the links the stores opened for network
// mailing, the making of the authentication code, its registration in cfmdkey per link after the
// link's claim password, and the query of the registered codes. Claim passwords are compared inside
// the database; the stored ones never reach the program.
class AuthCodeRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("KeySetUp2Dlg <請款單網路郵寄認證碼註冊>");
    static constexpr int MaxPresses = 10;

    AuthCodeRules(const Db &central, Prompter &prompter, Clock &clock, const QByteArray &key,
                  const QString &processor, QObject *parent = nullptr);

    // Opening the dialog: the press counter reset, the user code, the list. False when the user
    // code is wrong (message shown).
    bool open();

    QString userCode() const { return m_userCode; }
    void setUserCode(const QString &code) { m_userCode = code; }
    // The masked intermediate value of the code making.
    QString intermediate() const { return m_intermediate; }
    QString processor() const { return m_processor; }

    const QList<AuthCodeRow> &rows() const { return m_rows; }
    void setTypedPassword(int row, const QString &password);

    // "取得 認證碼  ": the code upper-case for the code field; empty when refused (message shown).
    QString getCode();
    // What the code field holds when 立即註冊 is pressed.
    void setShownCode(const QString &code) { m_shown = code; }
    QString shownCode() const { return m_shown; }

    enum class Outcome {
        Done,        // the run went through (some rows may have failed)
        Refused,     // a precondition failed; nothing written
        CloseDialog, // the eleventh press, or the default claim password: the dialog closes
    };
    // "立即註冊".
    Outcome registerCodes();
    // "查詢已註冊之認證碼".
    bool queryCodes();

    QString message() const { return m_message; }
    // Whether at least one registration succeeded since the dialog opened.
    bool anyRegistered() const { return m_anyRegistered; }
    int presses() const { return m_presses; }

Q_SIGNALS:
    void rowsChanged();
    void messageChanged(const QString &text);

private:
    enum class Link { Ok, Wrong };
    Link checkLink(const AuthCodeRow &row, DbError *error) const;
    void setMessage(const QString &text);
    static QString defaultClaimPassword();

    Db m_db;
    Prompter &m_prompter;
    Clock &m_clock;
    QByteArray m_key;
    QString m_processor;
    QString m_userCode;
    QString m_intermediate;
    QString m_made;  // the code this dialog made, lower case
    QString m_shown; // the code field
    QList<AuthCodeRow> m_rows;
    QString m_message;
    int m_presses = 0;
    bool m_anyRegistered = false;
};

} // namespace ravo::claims
