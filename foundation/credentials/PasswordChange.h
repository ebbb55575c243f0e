#pragma once

#include "foundation/Db.h"

#include <functional>

namespace ravo {

class Clock;
class Prompter;

// The rules of the password window "變更密碼": old password, new password and its confirmation,
// checked and reported in a fixed order, then stored encoded in the credential database.
class PasswordChange
{
public:
    enum class Field { None, OldPassword, NewPassword, Confirmation };
    struct Result
    {
        bool changed = false;
        Field focus = Field::None;
    };

    // `connect` gives the credential database (CredentialService::connect in the programs).
    using Connect = std::function<Db(DbError *)>;
    PasswordChange(Connect connect, Prompter &prompter, Clock &clock);

    Result apply(const QString &userId, const QString &oldPassword, const QString &newPassword,
                 const QString &confirmation);

    static bool hasRunOfThree(const QString &password);

    // The rules every path that sets a password keeps (the window, the operator's tool, the server
    // function): 4 to 8 characters, no three identical in a row, and only printable ASCII without
    // blanks, since the stored form is 8 one-for-one encoded characters read back with blanks trimmed.
    enum class Rule { Ok, TooShort, TooLong, RunOfThree, BadCharacter };
    static Rule checkRules(const QString &password);

private:
    Connect m_connect;
    Prompter &m_prompter;
    Clock &m_clock;
};

} // namespace ravo
