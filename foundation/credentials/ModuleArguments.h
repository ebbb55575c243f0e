#pragma once

#include <QString>

namespace ravo {

// The command line the portal hands to our modules: argument 1 the user id, argument 2 the password,
// argument 6 the portal's version. Argument 2 is either "@" and the path of a one-time file (the
// portal's way: the password never appears on a command line) or the password itself (started by hand;
// a password that begins with "@" is written with one more "@" in front: "@@abc" is the password "@abc").
// Scripts use the one-time file too: a plain password is visible to process listings until the
// module has scrubbed it.
struct ModuleArguments
{
    QString userId;
    QString password;
    QString portalVersion;
    bool passwordFromFile = false;
    // Why the one-time file was refused (left alone); empty when it was taken.
    QString handOffProblem;

    // Reads the arguments before anything else copies them: a one-time file is read and deleted, a
    // password given in clear is overwritten in the process's own argument memory, so that process
    // listings no longer show it. Call it first thing in main(), before QApplication.
    static ModuleArguments take(int argc, char **argv);

    // The portal's side: writes `password` into a new file only the user may read and returns the
    // argument to pass ("@" + path), or an empty text when no such file can be made.
    static QString writeHandOffFile(const QString &password, const QString &directory = QString());

    // What a one-time file holds, and back. The password is not kept in clear even for the moment the
    // file exists.
    static QByteArray handOffContent(const QString &password);
    static QString passwordFromHandOff(const QByteArray &content);
};

} // namespace ravo
