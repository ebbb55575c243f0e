#pragma once

#include <QString>

namespace ravo::lobby {

// Checks a downloaded program package against its detached OpenPGP signature with gpgv and the
// operator's public keyring (setting network/update_keyring, a program path such as
// "c:\ravo\pub\proj\update-keyring.gpg"). A package is run only after this said yes: the update server
// is reached over plain FTP, so anything on the way could hand over another program.
class PackageVerifier
{
public:
    // The local keyring file the setting names; empty when the setting is empty.
    static QString keyringPath();
    // True only when gpgv accepts `signature` as a good signature of `file` by a key of the keyring.
    static bool verify(const QString &file, const QString &signature, QString *why = nullptr);
};

} // namespace ravo::lobby
