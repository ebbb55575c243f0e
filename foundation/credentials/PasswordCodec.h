#pragma once

#include <QString>

namespace ravo {

// The encoding of stored user passwords (twd.User_pwd with encode_yn = "Y"). Other programs of the
// platform read the same column, so the table here is the one they use; enCode and deCode are exact
// inverses on every character.
class PasswordCodec
{
public:
    static QString enCode(const QString &plain);
    static QString deCode(const QString &stored);

    // The stored password as plain text: decoded when it is stored encoded, except the reset marker,
    // which the operator always stores as it is.
    static QString storedPasswordRead(const QString &stored, const QString &encodeYn);

    // The operator's reset password (setting login/reset_password).
    static QString resetMarker();

    // The characters the table covers and what each becomes, in the same order (for the server-side
    // functions that compare and store passwords the same way).
    static QString plainCharacters();
    static QString encodedCharacters();
};

} // namespace ravo
