#pragma once

#include <QString>

namespace ravo {

// Reads "c:\ravo\pub\" + fileName + ".txt": key=value lines, split at the first "=", nothing trimmed,
// keys case-sensitive, the last match wins; a missing file or key gives an empty text.
QString readConfigValue(const QString &fileName, const QString &key);

// The first line of a local file without its line end; empty when the file is missing or unreadable.
QString readFirstLine(const QString &windowsPath);

// Writes text as the only line of a local file; false when it cannot be written.
bool writeOnlyLine(const QString &windowsPath, const QString &text);

} // namespace ravo
