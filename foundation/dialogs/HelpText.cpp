/*
 * Reads and writes the help texts of one program, held as three columns of its row in ssprog. The
 * program id and a help family shared by the whole process decide which database is used. load
 * fills the three texts in memory, text serves them from there, and save writes one column and
 * then updates the copy in memory.
 */
#include "foundation/dialogs/HelpText.h"

#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "platform/Settings.h"

namespace ravo {

namespace {
QString &family()
{
    // Created on first use and shared by every HelpText. It starts empty, which is not a central
    // family.
    static QString value;
    return value;
}

// Help of the central platform's families is kept once, in the central database.
bool centralFamily(const QString &f)
{
    // Exact, case-sensitive matches.
    return f == QLatin1String("vman") || f == QLatin1String("voe") || f == QLatin1String("bdk") ||
           f == QLatin1String("mail");
}
} // namespace

void HelpText::setHelpFamily(const QString &f)
{
    // Existing objects are affected too, because connectionName reads the family on each call.
    // Changing it between load and save can send the save to the other database.
    family() = f;
}

QString HelpText::helpFamily()
{
    return family();
}

HelpText::HelpText(const QString &programId) : m_programId(programId) {}

QString HelpText::connectionName() const
{
    // "msg01" goes to DBS0 whatever the family is; another id goes there only while a central
    // family is set.
    if (m_programId.startsWith(QLatin1String("msg")) || centralFamily(family()))
        return Connections::DBS0;
    return Connections::DBS;
}

HelpText::Column HelpText::initialColumn() const
{
    // Notices ("msg...") and vendor companies read the vendor text.
    if (m_programId.startsWith(QLatin1String("msg")) ||
        SessionContext::current().store_type == QLatin1String("0"))
        return Vendor;
    return Instructions;
}

QString HelpText::columnName(Column column)
{
    switch (column) {
    case Vendor:
        return QStringLiteral("hlp_desc");
    case Instructions:
        return QStringLiteral("hlp_desc2");
    case StoreRules:
        return QStringLiteral("hlp_desc3");
    }
    // Reached only by a number cast to Column that is none of the three values.
    return QStringLiteral("hlp_desc2");
}

bool HelpText::load(DbError *error)
{
    const Db db = Connections::instance().db(connectionName());
    auto q = db.exec(QStringLiteral("select * from ssprog where program_id = :program_id"),
                     {{QStringLiteral("program_id"), m_programId}}, error, "HelpText::load");
    // q is empty when the query failed, so it is tested before next(). A missing row also gives
    // false, but without a database error.
    m_exists = q && q->next();
    // The enum values 0 to 2 are also the indexes of m_texts. Without a row each text is emptied,
    // so nothing from an earlier load remains.
    for (int c = Vendor; c <= StoreRules; ++c)
        m_texts[c] = m_exists ? q->record().value(columnName(Column(c))).toString() : QString();
    return m_exists;
}

QString HelpText::text(Column column) const
{
    return m_texts[column];
}

bool HelpText::mayEdit(const QString &operatorCode)
{
    const QString code = Settings::instance().value(QStringLiteral("operator/help_editor_code"));
    // Without a configured code nobody may edit; otherwise an empty entry would equal the empty
    // setting.
    return !code.isEmpty() && operatorCode == code && SessionContext::current().sa_yn == QLatin1String("Y");
}

bool HelpText::save(Column column, const QString &text, DbError *error)
{
    const Db db = Connections::instance().db(connectionName());
    // The column name comes from the fixed list above, never from input.
    const QString col = columnName(column);
    const Params params{{QStringLiteral("program_id"), m_programId}, {QStringLiteral("text"), text}};
    const int n =
        db.affected(QStringLiteral("update ssprog set %1 = :text where program_id = :program_id").arg(col),
                    params, error, "HelpText::save");
    if (n < 0)
        return false;
    // No row was updated, so one is inserted with the id and this one column. Both statements use
    // the same two named parameters.
    if (n == 0 &&
        !db.run(QStringLiteral("insert into ssprog (program_id, %1) values (:program_id, :text)").arg(col),
                params, error, "HelpText::save"))
        return false;
    // Changed only after the database took the text, so a failed save leaves the old copy in
    // place.
    m_texts[column] = text;
    m_exists = true;
    return true;
}

} // namespace ravo
