/*
 * Runs the platformctl command line: main copies the arguments, masks passwords in the original
 * memory and passes the copy to runPlatformctl, whose result becomes the exit code.
 */
#include "admin/Platformctl.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstring>

namespace {

// Overwrites the password of a database URL and the value of --password in the process's own argument
// memory, which /proc/<pid>/cmdline and ps read, once the arguments have been copied.
void scrubArguments(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        if (std::strcmp(arg, "--password") == 0 || std::strcmp(arg, "-password") == 0) {
            if (i + 1 < argc)
                std::memset(argv[i + 1], '*', std::strlen(argv[i + 1]));
            continue;
        }
        // The prefix is 11 characters long, so masking starts right after the equals sign.
        if (std::strncmp(arg, "--password=", 11) == 0) {
            std::memset(arg + 11, '*', std::strlen(arg + 11));
            continue;
        }
        char *scheme = std::strstr(arg, "://");
        if (!scheme)
            continue;
        char *authority = scheme + 3;
        char *at = std::strchr(authority, '@');
        char *slash = std::strchr(authority, '/');
        // An @ behind the first slash belongs to the path, so such a URL names no user.
        if (!at || (slash && slash < at))
            continue;
        // In "ann:pw1@host" the 3 characters between colon and @ become stars.
        char *colon = std::strchr(authority, ':');
        if (colon && colon < at)
            std::memset(colon + 1, '*', size_t(at - colon - 1));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Copying must come before scrubbing, or the command would receive stars for its passwords.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    scrubArguments(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("platformctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RAVO_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return ravo::admin::runPlatformctl(arguments, out, err);
}
