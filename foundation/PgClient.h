#pragma once

#include <libpq-fe.h>

class QSqlDatabase;

// The few calls of the PostgreSQL client library the programs make themselves, on the connections
// of Qt's PostgreSQL driver (a statement in one round trip, secret values, COPY). They are bound on
// first use to the library that driver loaded, instead of linked: linked, the library and the twenty
// or so it needs (TLS, Kerberos, LDAP, ...) were loaded at every start of every program, on an
// embedded platform too, where nothing uses them, and loading them was a sixth of a module's start.
namespace ravo::pq {

// The driver's server session of a PostgreSQL connection; null for any other connection, and when
// the client library cannot be bound (then none of the calls below may be made).
PGconn *connectionOf(const QSqlDatabase &db);

ConnStatusType status(const PGconn *conn);
char *errorMessage(const PGconn *conn);
PGresult *exec(PGconn *conn, const char *command);
PGresult *execParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes,
                     const char *const *paramValues, const int *paramLengths, const int *paramFormats,
                     int resultFormat);
PGresult *prepare(PGconn *conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes);
PGresult *execPrepared(PGconn *conn, const char *stmtName, int nParams, const char *const *paramValues,
                       const int *paramLengths, const int *paramFormats, int resultFormat);
int putCopyData(PGconn *conn, const char *buffer, int nbytes);
int putCopyEnd(PGconn *conn, const char *errormsg);
PGresult *getResult(PGconn *conn);

ExecStatusType resultStatus(const PGresult *res);
char *resultErrorMessage(const PGresult *res);
char *resultErrorField(const PGresult *res, int fieldcode);
int ntuples(const PGresult *res);
int nfields(const PGresult *res);
char *fname(const PGresult *res, int field_num);
Oid ftype(const PGresult *res, int field_num);
char *getvalue(const PGresult *res, int tup_num, int field_num);
int getisnull(const PGresult *res, int tup_num, int field_num);
char *cmdTuples(PGresult *res);
void clear(PGresult *res);
unsigned char *unescapeBytea(const unsigned char *strtext, size_t *retbuflen);
void freemem(void *ptr);

} // namespace ravo::pq
