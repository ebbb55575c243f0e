#pragma once

#include "foundation/Connections.h"

#include <QString>
#include <functional>
#include <optional>

namespace ravo {

class Prompter;
struct ModuleArguments;

// The login handlers of the named connections, the same in every program.
class LoginSetup
{
public:
    // DBSSWD's login (credential user and the password from the key string) and the check of
    // embedded databases; every program installs it once.
    static void installCredentialLogin();

    // How the company connection DBS logs in: with the password captured at the DBS0 login
    // (sordeskx) or with the password composed again (billdeskx).
    enum class CompanyLogin { CapturedPassword, ComposedAgain };
    // DBS0 (alias "posdata") and DBS for a module started with `arguments`; without a user id no login
    // values are given and the connections fail.
    static void installModuleLogins(const ModuleArguments &arguments, CompanyLogin company);

    // DBS0 and DBS for the portal's login with the typed user id and password. `operatorLogin`, when
    // given, is used as it stands instead of the composed login (the portal's operator path).
    static void installPortalLogin(const QString &userId, const QString &password,
                                   const std::optional<Connections::Login> &operatorLogin = std::nullopt);

    // Connects DBS0 ("使用者及密碼驗證中..." while it tries); a failure shows "連接資料庫(DBS0)失敗!".
    static bool connectCentral(Prompter &prompter, const std::function<void(const QString &)> &status = {});

    // The database login name of the last DBS0 login.
    static QString centralLoginName();
};

} // namespace ravo
