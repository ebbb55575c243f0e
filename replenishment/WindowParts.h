#pragma once

#include <QPushButton>
#include <QString>

namespace ravo::replenishment {

// A push button of the replenishment windows: its accessible name is its caption without the
// accelerator mark ("查詢(&Q)" is read "查詢Q"), and Enter in a field never presses it.
inline QPushButton *captionedButton(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(QString(caption)
                             .remove(QStringLiteral("(&"))
                             .remove(QLatin1Char('&'))
                             .remove(QLatin1Char(')'))
                             .simplified());
    b->setAutoDefault(false);
    return b;
}

} // namespace ravo::replenishment
