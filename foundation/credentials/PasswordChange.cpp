/*
 * Carries out a user's own password change from the old password, the new one and its
 * confirmation. apply opens the database through the connector it was given, verifies the old
 * password, tests the new one and only then stores it. The first step that fails shows one message
 * and ends the run, and the Result tells the caller which field to return to. The static checks
 * need neither a database nor an object, so other code that sets passwords can call them alone.
 */
#include "foundation/credentials/PasswordChange.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/PasswordCodec.h"

namespace ravo {

// The prompter and the clock are kept as references, so both must outlive this object.
PasswordChange::PasswordChange(Connect connect, Prompter &prompter, Clock &clock)
    : m_connect(std::move(connect)), m_prompter(prompter), m_clock(clock)
{}

bool PasswordChange::hasRunOfThree(const QString &password)
{
    // Starts at the third character, so shorter texts give false. "aab" passes, "baaa" is caught
    // at i = 3, and "aaA" passes because case counts.
    for (qsizetype i = 2; i < password.size(); ++i)
        if (password.at(i) == password.at(i - 1) && password.at(i) == password.at(i - 2))
            return true;
    return false;
}

// Reports only the first broken rule: "aaa" is TooShort, not RunOfThree. Lengths count UTF-16
// units, so an emoji counts as two.
PasswordChange::Rule PasswordChange::checkRules(const QString &password)
{
    if (password.size() <= 3)
        return Rule::TooShort;
    if (password.size() > 8)
        return Rule::TooLong;
    if (hasRunOfThree(password))
        return Rule::RunOfThree;
    for (QChar c : password)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return Rule::BadCharacter;
    return Rule::Ok;
}

PasswordChange::Result PasswordChange::apply(const QString &userId, const QString &oldPassword,
                                             const QString &newPassword, const QString &confirmation)
{
    auto refuse = [this](const QString &text, Field focus) {
        m_prompter.show(text, Prompter::Ok, Prompter::Warning);
        return Result{false, focus};
    };
    auto driverError = [this](const DbError &e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return Result{false, Field::None};
    };

    DbError error;
    const Db db = m_connect(&error);
    if (!db.isOpen())
        return driverError(error);
    const CredentialService service(db);
    // The old password comes before any test of the new one, so a wrong old password is what gets
    // reported when both are bad.
    switch (service.checkPassword(userId, oldPassword, &error)) {
    case CredentialService::Check::Failed:
        return driverError(error);
    case CredentialService::Check::Wrong:
        return refuse(QStringLiteral("舊密碼錯誤!"), Field::OldPassword);
    case CredentialService::Check::Matches:
        break;
    }
    if (newPassword.size() <= 3)
        return refuse(QStringLiteral("新密碼最少需要4碼"), Field::NewPassword);
    if (hasRunOfThree(newPassword))
        return refuse(QStringLiteral("新密碼不可連續3碼相同!"), Field::NewPassword);
    // An exact comparison. The focus goes to the new password, not to the confirmation, when they
    // differ.
    if (confirmation != newPassword)
        return refuse(QStringLiteral("新密碼錯誤!"), Field::NewPassword);
    // Characters the stored form cannot keep (a line break, a blank, a Chinese character, an emoji).
    if (checkRules(newPassword) != Rule::Ok)
        return refuse(QStringLiteral("新密碼只能使用英文字母、數字及符號!"), Field::NewPassword);
    // A password whose encoded form is the reset marker would read back as the marker (which is
    // never decoded) and lock its user out.
    if (newPassword != PasswordCodec::resetMarker() &&
        PasswordCodec::enCode(newPassword) == PasswordCodec::resetMarker())
        return refuse(QStringLiteral("密碼修改失敗!"), Field::NewPassword);

    // The old password is passed again, and the store can still answer Wrong although the check
    // above matched, so that answer is handled here too.
    switch (service.storePassword(userId, oldPassword, newPassword, m_clock.pcNow(), &error)) {
    case CredentialService::Check::Matches:
        return Result{true, Field::None};
    case CredentialService::Check::Wrong:
        return refuse(QStringLiteral("舊密碼錯誤!"), Field::OldPassword);
    case CredentialService::Check::Failed:
        break;
    }
    return refuse(QStringLiteral("密碼修改失敗!"), Field::None);
}

} // namespace ravo
