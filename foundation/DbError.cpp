#include "foundation/DbError.h"

namespace ravo {

QString DbError::detail() const
{
    QString out = text();
    if (!driverText.isEmpty() && driverText != out)
        out += QStringLiteral("\n") + driverText;
    if (!where.isEmpty())
        out += QStringLiteral("\n[") + where + QStringLiteral("]");
    if (!sql.isEmpty())
        out += QStringLiteral("\n") + sql;
    return out;
}

} // namespace ravo
