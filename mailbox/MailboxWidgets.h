/*
 * Builds the buttons, fields and grids of the mailbox in one uniform way and moves rows into and
 * out of the grids. The builders return plain pointers that belong to the given Qt parent, so
 * callers need not delete them. fill and chosenRows rest on one rule: grid row r is element r of
 * the caller's list. Sorting therefore has to stay off, or a chosen row would point at another
 * element.
 */
#pragma once

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

// Small builders that give every widget of the mailbox panels its objectName and the caption a
// screen reader speaks.
namespace ravo::mailbox::ui {

inline QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Captions are padded with spaces for looks; simplified() turns "同   意" into "同 意" for the
    // spoken name.
    b->setAccessibleName(caption.simplified());
    return b;
}

inline QLineEdit *edit(QWidget *parent, const char *name, const QString &caption, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(caption);
    // With 0 the field keeps Qt's own default limit.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

inline QPlainTextEdit *memo(QWidget *parent, const char *name, const QString &caption)
{
    auto *e = new QPlainTextEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(caption);
    return e;
}

inline QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(caption);
    return c;
}

inline QLabel *label(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    // The name comes from the text alone, so two labels with the same text share one objectName,
    // and changing a caption changes the name.
    l->setObjectName(QStringLiteral("label_") + QString::number(qHash(text), 16));
    return l;
}

inline QTableWidget *grid(QWidget *parent, const char *name, const QString &caption,
                          const QStringList &columns)
{
    auto *g = new QTableWidget(0, int(columns.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(caption);
    g->setHorizontalHeaderLabels(columns);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    return g;
}

// Fills a grid row by row; `cells` gives the texts of one row.
inline void fill(QTableWidget *g, int rows, const std::function<QStringList(int)> &cells)
{
    // Clears the items and the selection but leaves the headers. The table owns each item handed
    // to setItem.
    g->clearContents();
    g->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const QStringList texts = cells(r);
        for (int c = 0; c < texts.size(); ++c)
            g->setItem(r, c, new QTableWidgetItem(texts.at(c)));
    }
}

// Selected rows in order; the current row when nothing is selected.
inline QList<int> chosenRows(const QTableWidget *g)
{
    QList<int> rows;
    // selectedRows() promises no order, hence the sort below.
    for (const QModelIndex &i : g->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && g->currentRow() >= 0)
        rows << g->currentRow();
    return rows;
}

} // namespace ravo::mailbox::ui
