#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ravo {

// The content of a local control file: only a regular file (a device, a FIFO or a folder is refused
// without blocking) and at most `limit` bytes of it. Empty when it cannot be read.
std::optional<QByteArray> readControlFile(const QString &path, qint64 limit = 64 * 1024);

// Reads "c:\ravo\pub\" + fileName + ".txt": key=value lines, split at the first "=", nothing trimmed,
// keys case-sensitive, the last match wins; a missing file or key gives an empty text.
QString readConfigValue(const QString &fileName, const QString &key);

// The first line of a local file without its line end; empty when the file is missing or unreadable.
QString readFirstLine(const QString &windowsPath);

// Writes text as the only line of a local file; false when it cannot be written.
bool writeOnlyLine(const QString &windowsPath, const QString &text);

} // namespace ravo
