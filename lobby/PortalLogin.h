#pragma once

#include "foundation/DbError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace ravo::lobby {

// What the user typed into the login dialog.
struct TypedLogin
{
    QString userId;
    QString password;
    QString account; // the company's business number
};

// The portal's login without its widgets: the login handler of the central connection (the normal
// path and the operator path) and the checks that run once the central database has accepted the
// user, each refusal shown through the prompter. Time comes from the current clock.
class PortalLogin
{
public:
    static const QString Version;   // "v100.07.07"
    static const QString ProjectId; // "lobbyx"
    static const QString ProgramId; // "lobby", in the session log
    static const QString Title;     // "凱泓宇--商流協作共享網"
    static const QString FooterNotice;
    static const QString RightsNotice;

    static const QString CheckingText;      // "網路及系統使用權確認中..."
    static const QString WrongLoginMessage; // "輸入之使用者名稱或密碼不正確,請重新輸入!!!"
    static const QString ProjectMissingPrefix; // "對不起!專案代碼錯誤!("
    static const QString SuspendedMessage;
    static const QString NewerVersionMessage;
    static const QString AccountTimeoutMessage; // "讀取帳號過久!無法繼續!"
    static const QString WrongAccountMessage;   // "帳號錯誤!無法繼續!"
    static QString versionMismatchMessage();
    static QString approvalNotice(const QString &name, const QString &shortName, const QString &taxNo,
                                  const QString &tel, const QString &fax, const QString &address);

    // Seconds the account check may wait for the company's business number.
    static constexpr int AccountWaitSecs = 30;

    // Start-up step 1: the context values the portal fixes before anything connects.
    static void prepareSession();

    // Installs the login handler of DBS0 (and DBS) for what was typed; remembers the user id, the
    // account and the login password text the modules will be given.
    void installLogin(const TypedLogin &typed);
    // Connects DBS0 with the installed login; false when the database refused it.
    bool connect(DbError *error = nullptr);

    // Whether the operator login applies to this password on this PC (off unless the settings name
    // the operator PCs, prefix and suffix).
    static bool isOperatorLogin(const QString &password, const QString &pcName);

    enum class Outcome { Accepted, End, OpenWebAndEnd };
    struct Result
    {
        Outcome outcome = Outcome::End;
        QString refusal;           // the message that ended the start (already shown)
        bool newerVersion = false; // told, and the start went on
        bool specialPc = false;
        QString caption;
        QString dateLabel;
    };

    // Start-up steps 8 to 15 after DBS0 connected. `setOdbcGxpodb` writes the "gxpodb" data source
    // (step 11); false ends the start.
    Result afterLogin(const std::function<bool()> &setOdbcGxpodb);

    // Whether the PC is one of the special PCs (sstmpc).
    static bool checkSpecialPc(const QString &pcName);

    QString userId() const { return m_typed.userId; }
    QString account() const { return m_typed.account; }
    // The password handed to the modules and compared by the log-in-again dialog.
    QString loginPasswordText() const { return m_loginPassword; }
    void setLoginPasswordText(const QString &password) { m_loginPassword = password; }

    static QString dateLabel(const QDate &date);

private:
    enum class AccountVerdict { Accepted, End };
    AccountVerdict checkAccount(Result &result);
    void refuse(Result &result, const QString &message, Outcome outcome = Outcome::End);

    TypedLogin m_typed;
    QString m_loginPassword;
};

} // namespace ravo::lobby
