#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

namespace ravo {

class ReportLayout;
class ReportSource;

// What a computed field sees while a band is printed: the current row, the page, the totals so far.
// In a footer the current row is the last row printed above it; in a page header, the row about to
// be printed.
class ReportContext
{
public:
    ReportContext(const ReportLayout &layout, const ReportSource &source)
        : m_layout(&layout), m_source(&source)
    {}

    // Row values; invalid when there is no current row (an empty report).
    QVariant value(const QString &field) const;
    QString text(const QString &field) const;
    double number(const QString &field) const;
    int row() const { return m_row; }

    int pageNumber() const { return m_page; }
    // 0 while pages are being counted; known on every page when drawing.
    int pageCount() const { return m_pageCount; }
    bool isLastPage() const { return m_pageCount > 0 && m_page == m_pageCount; }

    // Value of a total declared on the layout; 0 for an unknown name.
    double aggregate(const QString &name) const;
    QDateTime printedAt() const { return m_printedAt; }

    const ReportLayout &layout() const { return *m_layout; }
    const ReportSource &source() const { return *m_source; }

private:
    friend class ReportPaginator;
    friend class ReportRun;
    const ReportLayout *m_layout;
    const ReportSource *m_source;
    int m_row = -1;
    int m_page = 0;
    int m_pageCount = 0;
    QDateTime m_printedAt;
    std::vector<double> m_aggregates;
};

} // namespace ravo
