#include "foundation/report/PageSetup.h"

#include <QPageSize>

namespace ravo {

PageSetup PageSetup::a4Portrait(const QMarginsF &marginsMm)
{
    return PageSetup(QSizeF(210, 297), marginsMm);
}

PageSetup PageSetup::letterPortrait(const QMarginsF &marginsMm)
{
    return PageSetup(QSizeF(215.9, 279.4), marginsMm);
}

PageSetup PageSetup::a5Landscape(const QMarginsF &marginsMm)
{
    return PageSetup(QSizeF(210, 148), marginsMm);
}

PageSetup PageSetup::custom(qreal widthMm, qreal heightMm, const QMarginsF &marginsMm)
{
    return PageSetup(QSizeF(widthMm, heightMm), marginsMm);
}

QRectF PageSetup::contentRectMm() const
{
    return QRectF(QPointF(0, 0), m_size).marginsRemoved(m_margins);
}

QPageLayout PageSetup::pageLayout() const
{
    // QPageSize normalises a custom size to portrait; a wider sheet is stated as landscape so the
    // device keeps the width we drew for.
    const bool wide = m_size.width() > m_size.height();
    const QSizeF portrait = wide ? m_size.transposed() : m_size;
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace ravo
