/*
 * Looks up a set of libpq functions at run time and reaches them through one table of function
 * pointers. calls() fills that table on first use and keeps it for the rest of the process.
 * connectionOf() takes the native session out of a Qt connection, and gives it out only when the
 * table is complete. The wrappers below it use their pointers without testing them, so a non-null
 * answer from connectionOf() has to come before any of them that touches a session or a result.
 */
#include "foundation/PgClient.h"

#include "platform/LateLibrary.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

namespace ravo::pq {

namespace {

// The client library's ABI name since PostgreSQL 8.0; Qt's driver plugin needs the same one.
constexpr const char *kLibrary = "libpq.so.5";

// Each pointer takes its type from the prototype in libpq-fe.h, so a mismatch with the header
// cannot creep in. decltype does not evaluate its operand, so naming the functions here creates no
// link-time dependency on the library.
struct Calls
{
    decltype(&::PQstatus) status = nullptr;
    decltype(&::PQerrorMessage) errorMessage = nullptr;
    decltype(&::PQexec) exec = nullptr;
    decltype(&::PQexecParams) execParams = nullptr;
    decltype(&::PQprepare) prepare = nullptr;
    decltype(&::PQexecPrepared) execPrepared = nullptr;
    decltype(&::PQputCopyData) putCopyData = nullptr;
    decltype(&::PQputCopyEnd) putCopyEnd = nullptr;
    decltype(&::PQgetResult) getResult = nullptr;
    decltype(&::PQresultStatus) resultStatus = nullptr;
    decltype(&::PQresultErrorMessage) resultErrorMessage = nullptr;
    decltype(&::PQresultErrorField) resultErrorField = nullptr;
    decltype(&::PQntuples) ntuples = nullptr;
    decltype(&::PQnfields) nfields = nullptr;
    decltype(&::PQfname) fname = nullptr;
    decltype(&::PQftype) ftype = nullptr;
    decltype(&::PQgetvalue) getvalue = nullptr;
    decltype(&::PQgetisnull) getisnull = nullptr;
    decltype(&::PQcmdTuples) cmdTuples = nullptr;
    decltype(&::PQclear) clear = nullptr;
    decltype(&::PQunescapeBytea) unescapeBytea = nullptr;
    decltype(&::PQfreemem) freemem = nullptr;
    // Set after the last bind and read by connectionOf(), which refuses to hand out a session
    // while it is false.
    bool complete = false;
};

const Calls &calls()
{
    // The lambda runs once, on the first call, and C++ makes other threads arriving meanwhile wait
    // for it. The outcome is kept either way: if binding fails, it is not tried again in this
    // process.
    static const Calls bound = [] {
        Calls c;
        // Already loaded with the driver whenever a PostgreSQL connection exists.
        LateLibrary library(kLibrary);
        // A further function needs a field in Calls, a bind here and a wrapper below. A field
        // without its bind would stay null and complete would not show it, since the library
        // object is never asked for that name.
        library.bind(c.status, "PQstatus");
        library.bind(c.errorMessage, "PQerrorMessage");
        library.bind(c.exec, "PQexec");
        library.bind(c.execParams, "PQexecParams");
        library.bind(c.prepare, "PQprepare");
        library.bind(c.execPrepared, "PQexecPrepared");
        library.bind(c.putCopyData, "PQputCopyData");
        library.bind(c.putCopyEnd, "PQputCopyEnd");
        library.bind(c.getResult, "PQgetResult");
        library.bind(c.resultStatus, "PQresultStatus");
        library.bind(c.resultErrorMessage, "PQresultErrorMessage");
        library.bind(c.resultErrorField, "PQresultErrorField");
        library.bind(c.ntuples, "PQntuples");
        library.bind(c.nfields, "PQnfields");
        library.bind(c.fname, "PQfname");
        library.bind(c.ftype, "PQftype");
        library.bind(c.getvalue, "PQgetvalue");
        library.bind(c.getisnull, "PQgetisnull");
        library.bind(c.cmdTuples, "PQcmdTuples");
        library.bind(c.clear, "PQclear");
        library.bind(c.unescapeBytea, "PQunescapeBytea");
        library.bind(c.freemem, "PQfreemem");
        c.complete = library.complete();
        return c;
    }();
    return bound;
}

} // namespace

PGconn *connectionOf(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt registers the handle under the struct's name.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    // data() points at the stored PGconn*, not at the session itself, hence the pointer to pointer
    // and the single dereference. calls() comes last, so a connection of another engine returns
    // above without causing the library to be loaded from here. The session still belongs to the
    // driver.
    return calls().complete ? *static_cast<PGconn *const *>(handle.data()) : nullptr;
}

ConnStatusType status(const PGconn *conn)
{
    return calls().status(conn);
}
char *errorMessage(const PGconn *conn)
{
    return calls().errorMessage(conn);
}
PGresult *exec(PGconn *conn, const char *command)
{
    return calls().exec(conn, command);
}

PGresult *execParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes,
                     const char *const *paramValues, const int *paramLengths, const int *paramFormats,
                     int resultFormat)
{
    return calls().execParams(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                              resultFormat);
}

// An empty stmtName makes the unnamed statement, which the next unnamed prepare on the session
// replaces; a named one lasts as long as the server session.
PGresult *prepare(PGconn *conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes)
{
    return calls().prepare(conn, stmtName, query, nParams, paramTypes);
}

PGresult *execPrepared(PGconn *conn, const char *stmtName, int nParams, const char *const *paramValues,
                       const int *paramLengths, const int *paramFormats, int resultFormat)
{
    return calls().execPrepared(conn, stmtName, nParams, paramValues, paramLengths, paramFormats,
                                resultFormat);
}

int putCopyData(PGconn *conn, const char *buffer, int nbytes)
{
    return calls().putCopyData(conn, buffer, nbytes);
}
// A null errormsg ends the COPY normally, while a text makes the server fail it with that message.
// The outcome of the COPY itself is then read with getResult().
int putCopyEnd(PGconn *conn, const char *errormsg)
{
    return calls().putCopyEnd(conn, errormsg);
}
// Returns null once the command has no more results; until then the session is not ready for the
// next command.
PGresult *getResult(PGconn *conn)
{
    return calls().getResult(conn);
}
ExecStatusType resultStatus(const PGresult *res)
{
    return calls().resultStatus(res);
}
char *resultErrorMessage(const PGresult *res)
{
    return calls().resultErrorMessage(res);
}
// Null when the result carries no such field, so callers test it before building a string, as
// ServerRows does with the SQLSTATE.
char *resultErrorField(const PGresult *res, int fieldcode)
{
    return calls().resultErrorField(res, fieldcode);
}
int ntuples(const PGresult *res)
{
    return calls().ntuples(res);
}
int nfields(const PGresult *res)
{
    return calls().nfields(res);
}
char *fname(const PGresult *res, int field_num)
{
    return calls().fname(res, field_num);
}
Oid ftype(const PGresult *res, int field_num)
{
    return calls().ftype(res, field_num);
}
// The text lies inside the result and dies with clear(), so whatever must outlive the result has
// to be copied. A null field reads as an empty string here, and only getisnull() tells the two
// apart.
char *getvalue(const PGresult *res, int tup_num, int field_num)
{
    return calls().getvalue(res, tup_num, field_num);
}
int getisnull(const PGresult *res, int tup_num, int field_num)
{
    return calls().getisnull(res, tup_num, field_num);
}
char *cmdTuples(PGresult *res)
{
    return calls().cmdTuples(res);
}

void clear(PGresult *res)
{
    // PQclear ignores a null result; without the library no result can exist.
    if (res)
        calls().clear(res);
}

// The returned buffer is allocated by libpq and must go back through freemem(), not through free()
// or delete.
unsigned char *unescapeBytea(const unsigned char *strtext, size_t *retbuflen)
{
    return calls().unescapeBytea(strtext, retbuflen);
}

void freemem(void *ptr)
{
    calls().freemem(ptr);
}

} // namespace ravo::pq
