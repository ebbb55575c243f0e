#pragma once

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QAbstractItemModel;

namespace ravo {

// The rows a report prints. Reports never run SQL: a window fills its work table or model and hands the
// rows over through one of these. Access is by row number because group footers look one row ahead.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual int rowCount() const = 0;
    // -1 for a name the source does not have.
    virtual int fieldIndex(const QString &name) const = 0;
    virtual QVariant value(int row, int field) const = 0;
};

// Rows held in memory, fields named in order.
class RowsSource : public ReportSource
{
public:
    explicit RowsSource(const QStringList &fields, std::vector<QVariantList> rows = {});
    void append(const QVariantList &row) { m_rows.push_back(row); }
    int rowCount() const override { return int(m_rows.size()); }
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override;

private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
};

// A query result held whole (Db::execWhole), each value read when the report needs it: a long report
// costs the transfer of its rows, not the conversion of every value, before its first page shows.
// Fields are the result's column names in lower case; text comes trimmed of padding and a null is an
// invalid QVariant, as in a RowsSource filled from the same rows.
class ResultSource : public ReportSource
{
public:
    explicit ResultSource(QSqlQuery query);
    int rowCount() const override { return m_rows; }
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override;

private:
    const QVariantList &row(int row) const;

    mutable QSqlQuery m_query;
    QStringList m_fields;
    int m_rows = 0;
    // Group footers look one row ahead, so a page reads rows r and r + 1 in turn: two are kept.
    mutable int m_cachedRow[2] = {-1, -1};
    mutable QVariantList m_cached[2];
    mutable int m_nextSlot = 0;
};

// Any item model; fields are the horizontal header texts unless given. A model that fetches lazily
// (QSqlQueryModel) is read to its end first, because page counts need every row.
class ModelSource : public ReportSource
{
public:
    explicit ModelSource(QAbstractItemModel *model, const QStringList &fields = {});
    int rowCount() const override;
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override;

private:
    QAbstractItemModel *m_model;
    QStringList m_fields;
};

// Rows computed on demand, so a very long report needs no memory for its data.
class GeneratedSource : public ReportSource
{
public:
    using Generator = std::function<QVariant(int row, int field)>;
    GeneratedSource(const QStringList &fields, int rows, Generator generator);
    int rowCount() const override { return m_rows; }
    int fieldIndex(const QString &name) const override { return m_fields.indexOf(name); }
    QVariant value(int row, int field) const override { return m_generator(row, field); }

private:
    QStringList m_fields;
    int m_rows;
    Generator m_generator;
};

} // namespace ravo
