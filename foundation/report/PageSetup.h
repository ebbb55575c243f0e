#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>

namespace ravo {

// Paper of one report layout, all in millimetres as the layouts are drawn. The size is the sheet as it
// lies under the print head (width first), so a landscape sheet simply has the larger width.
class PageSetup
{
public:
    PageSetup() = default;
    PageSetup(const QSizeF &sizeMm, const QMarginsF &marginsMm) : m_size(sizeMm), m_margins(marginsMm) {}

    static PageSetup a4Portrait(const QMarginsF &marginsMm = QMarginsF(10, 10, 10, 10));
    static PageSetup letterPortrait(const QMarginsF &marginsMm = QMarginsF(10, 10, 10, 10));
    static PageSetup a5Landscape(const QMarginsF &marginsMm = QMarginsF(10, 10, 10, 10));
    // Continuous forms and other papers without a standard name (249.9 x 139.7, 283.4 x 279.4 ...).
    static PageSetup custom(qreal widthMm, qreal heightMm, const QMarginsF &marginsMm);

    QSizeF sizeMm() const { return m_size; }
    QMarginsF marginsMm() const { return m_margins; }
    // The area bands are placed in, relative to the sheet's top-left corner.
    QRectF contentRectMm() const;

    // Some layouts were designed for a form but print on whatever paper the printer holds.
    bool usesPrinterPaper() const { return m_printerPaper; }
    PageSetup &setUsesPrinterPaper(bool on)
    {
        m_printerPaper = on;
        return *this;
    }

    // A layout with zero margins: the report places everything itself, so device margins stay out.
    QPageLayout pageLayout() const;

private:
    QSizeF m_size{210, 297};
    QMarginsF m_margins{10, 10, 10, 10};
    bool m_printerPaper = false;
};

} // namespace ravo
