#pragma once

#include "foundation/Db.h"
#include "foundation/DbUrl.h"
#include "tests/common/TestRequirements.h"

#include <QStringList>
#include <QTemporaryDir>

namespace ravo::test {

// The engines a test runs on: SQLite always, PostgreSQL when RAVO_TEST_PG_URL names a server the
// tests may create databases on (postgresql://user@host:port/maintenance-db).
QStringList engines();
bool postgresAvailable();

// A new, empty database on `engine` ("sqlite" or "postgresql"); PostgreSQL databases are dropped when
// the process ends. `tag` makes the name readable in server logs.
DbUrl freshDatabase(const QString &engine, const QString &tag);
QString urlText(const DbUrl &url);

// Opens `url` as connection `name` and fails the test when it cannot.
Db openOrFail(const DbUrl &url, const QString &name);

// The central database as a supplier's programs reach it: on PostgreSQL under a login of its own, a
// member of the module role like every user's login, so that the server's company policies apply to
// it as to a user of `company` (the login gets a user row of that company and is dropped when the
// process ends); on SQLite the file itself. The database's tables
// must exist. Returns the URL to open.
DbUrl userLogin(const DbUrl &url, const QString &company);

// Adds an "engine" column and one row per engine to the current _data() table.
void addEngineRows(const char *prefix = "");

// A scratch directory used as the root of the Windows path mapping for this process.
QString useScratchRoot();

} // namespace ravo::test
