/*
 * Runs gpgv on a package and its signature and turns the outcome into yes or a reason for no. The
 * cheap checks for keyring and signature files come first, and the call blocks until gpgv ends or
 * a time limit passes.
 */
#include "lobby/update/PackageVerifier.h"

#include "platform/Settings.h"
#include "platform/WinPath.h"

#include <QFileInfo>
#include <QProcess>

namespace ravo::lobby {

QString PackageVerifier::keyringPath()
{
    const QString configured = Settings::instance().value(QStringLiteral("network/update_keyring")).trimmed();
    return configured.isEmpty() ? QString() : WinPath::map(configured);
}

// `why` may be null and is written only on failure.
bool PackageVerifier::verify(const QString &file, const QString &signature, QString *why)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString keyring = keyringPath();
    if (keyring.isEmpty() || !QFileInfo(keyring).isFile())
        return fail(QStringLiteral("no update keyring"));
    if (!QFileInfo(signature).isFile())
        return fail(QStringLiteral("no signature"));
    // The "--" ends the options, so a file name that starts with a dash is still read as a file.
    // gpgv expects the signature before the signed file.
    QProcess gpgv;
    // An absolute keyring path keeps gpgv away from the user's own key files.
    gpgv.start(QStringLiteral("gpgv"), {QStringLiteral("--keyring"), QFileInfo(keyring).absoluteFilePath(),
                                        QStringLiteral("--"), signature, file});
    if (!gpgv.waitForStarted(10000))
        return fail(QStringLiteral("gpgv could not be started"));
    if (!gpgv.waitForFinished(60000)) {
        gpgv.kill();
        gpgv.waitForFinished(1000);
        return fail(QStringLiteral("gpgv did not finish"));
    }
    // A crash and a non-zero exit code both count as refusal, with gpgv's error output as the
    // reason.
    if (gpgv.exitStatus() != QProcess::NormalExit || gpgv.exitCode() != 0)
        return fail(QString::fromLocal8Bit(gpgv.readAllStandardError()).trimmed());
    return true;
}

} // namespace ravo::lobby
