#pragma once

#include "foundation/SqlDialect.h"
#include "foundation/workwindow/LocalTables.h"

#include <QStringList>

#include <initializer_list>

namespace ravo::replenishment {

// One column of a window's local work table: text of a width, or a number.
struct WorkColumn
{
    const char *name;
    char kind; // 'C' text, 'F' float
    int width;
};

// The work table of `name` with `columns`, in the dialect of the local work database.
template <std::size_t N>
LocalTable workTableOf(const QString &name, const WorkColumn (&columns)[N], const SqlDialect &d)
{
    QStringList defs;
    for (const WorkColumn &c : columns)
        defs << QString::fromLatin1(c.name) + QLatin1Char(' ') + (c.kind == 'C' ? d.textType(c.width) : d.realType());
    return {name, QStringLiteral("create table ") + name + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) +
                      QLatin1Char(')'),
            false};
}

} // namespace ravo::replenishment
