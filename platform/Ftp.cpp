/*
 * Fetches files over FTP through a libcurl that is loaded at run time. connectToHost checks the
 * host and port, performs a login-only request and keeps the curl handle. get reuses that handle
 * and the base address for each file, streaming the bytes through writeToSink into a QSaveFile
 * that is committed only after a full transfer. A handle exists only when the library was fully
 * bound, so the code that holds one calls the bound functions without checking again.
 */
#include "platform/Ftp.h"

#include "platform/LateLibrary.h"

#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

Q_LOGGING_CATEGORY(lcFtp, "ravo.ftp")

namespace ravo {

namespace {

// libcurl is bound when a program first transfers, not linked: linked, it and the twenty or so
// libraries it needs were loaded at every start of the portal, which transfers only for an update.
struct Curl
{
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) init = nullptr;
    decltype(&::curl_easy_setopt) setopt = nullptr;
    decltype(&::curl_easy_perform) perform = nullptr;
    decltype(&::curl_easy_cleanup) cleanup = nullptr;
    decltype(&::curl_easy_strerror) strerror = nullptr;
    bool complete = false;
};

// Binds and initialises the library on the first call; later calls return the same table. Some
// pointers may be null, so complete must be true before one is called.
const Curl &curl()
{
    static const Curl bound = [] {
        Curl c;
        LateLibrary library("libcurl.so.4");
        library.bind(c.globalInit, "curl_global_init");
        library.bind(c.init, "curl_easy_init");
        library.bind(c.setopt, "curl_easy_setopt");
        library.bind(c.perform, "curl_easy_perform");
        library.bind(c.cleanup, "curl_easy_cleanup");
        library.bind(c.strerror, "curl_easy_strerror");
        c.complete = library.complete();
        // curl_global_init has to run before a handle is made, and the static makes it run once.
        if (c.complete)
            c.globalInit(CURL_GLOBAL_DEFAULT);
        return c;
    }();
    return bound;
}

// Reports the whole block as taken, since a smaller count would make libcurl stop with a write
// error.
size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

struct Sink
{
    QSaveFile *file = nullptr;
    bool failed = false;
};

size_t writeToSink(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const qint64 length = qint64(size * count);
    if (sink->file->write(data, length) != length) {
        sink->failed = true;
        return 0; // a short count makes libcurl abort the transfer
    }
    return size * count;
}

// The host text comes from a local file: only a host name or an address literal may pass, so that it
// cannot carry a user, a path or another port into the URL.
QByteArray serverUrl(const QString &host, int port, QString *problem)
{
    const QString h = host.trimmed();
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    // Strict parsing turns down a host text holding characters such as "/" or "@", which leaves
    // the URL's host empty for the test below.
    url.setHost(h, QUrl::StrictMode);
    if (h.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        *problem = QStringLiteral("invalid server address \"%1\"").arg(h);
        return {};
    }
    if (port < 1 || port > 65535) {
        *problem = QStringLiteral("invalid port %1").arg(port);
        return {};
    }
    url.setPort(port);
    return url.toEncoded();
}

// "/usr/proj/x" becomes "/%2Fusr/proj/x": the leading %2F makes the path start at the server's root
// rather than at the login directory. Segments are percent-encoded, so no name reaches the control
// connection as anything but a name.
QByteArray remoteUrlPath(const QString &remotePath, QString *problem)
{
    // The result is never empty on success, so callers can take an empty one as failure.
    QByteArray out = "/%2F";
    const QStringList segments = remotePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) {
        *problem = QStringLiteral("empty remote path");
        return {};
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &s = segments.at(i);
        if (s == QLatin1String(".") || s == QLatin1String("..")) {
            *problem = QStringLiteral("remote path may not climb: \"%1\"").arg(remotePath);
            return {};
        }
        for (const QChar c : s) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
                *problem = QStringLiteral("control character in remote path");
                return {};
            }
        }
        if (i > 0)
            out += '/';
        // A space becomes %20, and a "%" in a name becomes %25, so the server side does not take
        // it for an escape.
        out += QUrl::toPercentEncoding(s);
    }
    return out;
}

} // namespace

struct Ftp::Private
{
    CURL *handle = nullptr;
    QString host;
    int port = 0;
    QByteArray base;
    Mode mode = Mode::Binary;
    int connectSeconds = 20;
    int stallSeconds = 60;
    // libcurl keeps a pointer to this buffer while the handle lives, so it sits in the heap-held
    // Private and not in a local.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QString error;

    // Prefers the detailed text libcurl left in the buffer and falls back to the general text for
    // the code. The buffer must be emptied before each perform, or an old message could be
    // reported.
    void fail(const QString &what, CURLcode code)
    {
        const QString detail = QString::fromUtf8(errorBuffer);
        error = what + QStringLiteral(": ") +
                (detail.isEmpty() ? QString::fromUtf8(curl().strerror(code)) : detail);
        qCWarning(lcFtp).noquote() << error;
    }

    // Does nothing without a handle, so disconnect() followed by the destructor frees it once.
    // host and port keep their last values.
    void close()
    {
        if (handle) {
            curl().cleanup(handle);
            handle = nullptr;
            qCDebug(lcFtp).noquote() << QStringLiteral("closed the session with %1:%2").arg(host).arg(port);
        }
    }
};

Ftp::Ftp() : d(std::make_unique<Private>()) {}

Ftp::~Ftp()
{
    d->close();
}

bool Ftp::connectToHost(const QString &host, int port, const QString &user, const QString &password)
{
    if (d->handle) {
        d->error = QStringLiteral("a session is already open");
        return false;
    }
    d->error.clear();
    QString problem;
    const QByteArray base = serverUrl(host, port, &problem);
    if (base.isEmpty()) {
        d->error = problem;
        qCWarning(lcFtp).noquote() << problem;
        return false;
    }
    if (!curl().complete) {
        d->error = QStringLiteral("the transfer library (libcurl.so.4) cannot be loaded");
        qCWarning(lcFtp).noquote() << d->error;
        return false;
    }
    CURL *h = curl().init();
    if (!h) {
        d->error = QStringLiteral("cannot create a transfer handle");
        return false;
    }
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray rootUrl = base + '/';
    d->errorBuffer[0] = '\0';
    curl().setopt(h, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl().setopt(h, CURLOPT_URL, rootUrl.constData());
    curl().setopt(h, CURLOPT_USERNAME, userBytes.constData());
    curl().setopt(h, CURLOPT_PASSWORD, passwordBytes.constData());
    curl().setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl().setopt(h, CURLOPT_CONNECTTIMEOUT, long(d->connectSeconds));
    curl().setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(d->stallSeconds));
    // Only the login: the directory listing of the root is not wanted.
    curl().setopt(h, CURLOPT_NOBODY, 1L);
    curl().setopt(h, CURLOPT_WRITEFUNCTION, discard);
    qCDebug(lcFtp).noquote()
        << QStringLiteral("connecting to %1:%2 as %3").arg(host.trimmed()).arg(port).arg(user);
    const CURLcode rc = curl().perform(h);
    // Recorded before the result is looked at, because the failure text names the host. After a
    // refused login host() and port() therefore give the server last tried.
    d->host = host.trimmed();
    d->port = port;
    if (rc != CURLE_OK) {
        d->fail(QStringLiteral("cannot log in to %1:%2").arg(d->host).arg(port), rc);
        curl().cleanup(h);
        return false;
    }
    // Kept only after a good login, so isConnected() stays false after a refused one. The base has
    // no trailing slash because remoteUrlPath supplies the leading one.
    d->handle = h;
    d->base = base;
    qCDebug(lcFtp).noquote() << QStringLiteral("logged in to %1:%2").arg(d->host).arg(port);
    return true;
}

bool Ftp::isConnected() const
{
    return d->handle != nullptr;
}

void Ftp::disconnect()
{
    d->close();
}

QString Ftp::host() const
{
    return d->host;
}

int Ftp::port() const
{
    return d->port;
}

void Ftp::setMode(Mode mode)
{
    d->mode = mode;
}

Ftp::Mode Ftp::mode() const
{
    return d->mode;
}

void Ftp::setTimeouts(int connectSeconds, int stallSeconds)
{
    // At least one second, because libcurl takes 0 as its own default for the connect limit and as
    // no limit for a stalled transfer. The connect value counts from the next login; a new stall
    // value also reaches the next get of an open session.
    d->connectSeconds = qMax(1, connectSeconds);
    d->stallSeconds = qMax(1, stallSeconds);
}

QString Ftp::errorString() const
{
    return d->error;
}

bool Ftp::get(const QString &remotePath, const QString &localFile)
{
    d->error.clear();
    if (!d->handle) {
        d->error = QStringLiteral("not connected");
        return false;
    }
    QString problem;
    const QByteArray path = remoteUrlPath(remotePath, &problem);
    if (path.isEmpty()) {
        d->error = problem;
        qCWarning(lcFtp).noquote() << problem;
        return false;
    }
    QSaveFile file(localFile);
    if (!file.open(QIODevice::WriteOnly)) {
        d->error = QStringLiteral("cannot write %1: %2").arg(localFile, file.errorString());
        qCWarning(lcFtp).noquote() << d->error;
        return false;
    }
    Sink sink{&file};
    const QByteArray url = d->base + path;
    CURL *h = d->handle;
    d->errorBuffer[0] = '\0';
    curl().setopt(h, CURLOPT_URL, url.constData());
    // Undoes the login-only setting; options stay on the handle from one perform to the next.
    curl().setopt(h, CURLOPT_NOBODY, 0L);
    curl().setopt(h, CURLOPT_TRANSFERTEXT, d->mode == Mode::Ascii ? 1L : 0L);
    curl().setopt(h, CURLOPT_WRITEFUNCTION, writeToSink);
    curl().setopt(h, CURLOPT_WRITEDATA, &sink);
    // A transfer that stops moving must not hang the window that waits for it.
    curl().setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Works with the limit above: less than 1 byte a second for this many seconds, 60 by default,
    // ends the transfer.
    curl().setopt(h, CURLOPT_LOW_SPEED_TIME, long(d->stallSeconds));
    const CURLcode rc = curl().perform(h);
    // The sink and the file are locals, so the handle must not keep pointing at them once get
    // returns.
    curl().setopt(h, CURLOPT_WRITEFUNCTION, discard);
    curl().setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (rc != CURLE_OK || sink.failed) {
        // A failed local write also shows up as a curl error, so it is looked at first, to report
        // the file's reason and not libcurl's.
        if (sink.failed) {
            d->error = QStringLiteral("cannot write %1: %2").arg(localFile, file.errorString());
            qCWarning(lcFtp).noquote() << d->error;
        } else {
            d->fail(QStringLiteral("cannot fetch %1").arg(remotePath), rc);
        }
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        d->error = QStringLiteral("cannot write %1: %2").arg(localFile, file.errorString());
        qCWarning(lcFtp).noquote() << d->error;
        return false;
    }
    qCDebug(lcFtp).noquote() << QStringLiteral("fetched %1 (%2 mode)")
                                    .arg(remotePath, d->mode == Mode::Ascii ? QStringLiteral("ASCII")
                                                                            : QStringLiteral("binary"));
    return true;
}

} // namespace ravo
