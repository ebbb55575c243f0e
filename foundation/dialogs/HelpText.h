#pragma once

#include "foundation/DbError.h"

#include <QString>

namespace ravo {

// The rules of the help window, without widgets: where a program's help text is read from, which
// column is shown, and who may change it.
class HelpText
{
public:
    enum Column { Vendor, Instructions, StoreRules }; // hlp_desc, hlp_desc2, hlp_desc3

    // The help family the caller sets before opening ("voe", "vman", "bdk", "mail" read centrally).
    static void setHelpFamily(const QString &family);
    static QString helpFamily();

    HelpText(const QString &programId);

    // The connection the row is read from and written to: DBS0 for "msg..." programs and for the
    // central help families, DBS otherwise.
    QString connectionName() const;
    // The column shown when the window opens.
    Column initialColumn() const;
    static QString columnName(Column column);

    // Reads the ssprog row; false (with `error` when the database failed) when there is none.
    bool load(DbError *error = nullptr);
    bool exists() const { return m_exists; }
    QString text(Column column) const;

    // The operator code from the settings, and a user whose sa_yn is "Y".
    static bool mayEdit(const QString &operatorCode);
    // Stores `text` in `column` of the program's row.
    bool save(Column column, const QString &text, DbError *error = nullptr);

    QString programId() const { return m_programId; }

private:
    QString m_programId;
    QString m_texts[3];
    bool m_exists = false;
};

} // namespace ravo
