/*
 * Shows the candidate and selected stores in two grids and turns button clicks into calls on the
 * StoreSelection, which owns the lists. The grids are mere views: a click passes row numbers, the
 * selection changes its lists, and refresh() redraws both. This works because grid row n shows
 * list entry n. The query button differs: it emits queryRequested, and the owner runs the query
 * and calls refresh().
 */
#include "salesinfo/StoreSelectionPanel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ravo::salesinfo {

namespace {

// The name is taken from a copy of the caption, as remove() changes the string in place. Only the
// "&" goes, so "(&Q)" is read as "(Q)".
QPushButton *button(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).simplified());
    b->setAutoDefault(false);
    return b;
}

// The header order is the one fill() writes its values in. Sorting by column must stay off, or a
// row number would no longer match its position in the list.
QTableWidget *storeGrid(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *g = new QTableWidget(0, 3, parent);
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(accessibleName);
    g->setHorizontalHeaderLabels(
        {QStringLiteral("店碼"), QStringLiteral("店名"), QStringLiteral("廠商編號")});
    // Whole-row selection is needed by markedRows(): selectedRows() reports a row only when all
    // its columns are selected.
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setMinimumWidth(280);
    return g;
}

} // namespace

StoreSelectionPanel::StoreSelectionPanel(StoreSelection &selection, const QString &heading, QWidget *parent)
    : QWidget(parent), m_selection(selection)
{
    setObjectName(QStringLiteral("storeSelection"));
    setAccessibleName(heading);
    m_query = button(QStringLiteral("店碼清單查詢(&Q)"), "storeListButton", this);
    m_select = button(QStringLiteral("選出 →"), "selectButton", this);
    m_back = button(QStringLiteral("← 移回"), "moveBackButton", this);
    m_removeOne = button(QStringLiteral("單筆刪除"), "removeOneButton", this);
    m_removeAll = button(QStringLiteral("全部刪除"), "removeAllButton", this);
    m_candidates = storeGrid("candidateGrid", QStringLiteral("店碼清單"), this);
    m_selected = storeGrid("selectedGrid", heading, this);

    // The hint reads down the middle, one character a line.
    QString hint;
    // A list of strings, not of characters, because each sign takes several bytes in UTF-8.
    for (const char *c :
         {"→", "請", "點", "到", "所", "要", "的", "編", "號", "再", "按", "選", "出", "鈕"}) {
        if (!hint.isEmpty())
            hint += QLatin1Char('\n');
        hint += QString::fromUtf8(c);
    }
    auto *hintLabel = new QLabel(hint, this);
    hintLabel->setObjectName(QStringLiteral("selectHintLabel"));
    // Letter-spaced for the eye; read without the spaces.
    hintLabel->setAccessibleName(QString(hint).remove(QLatin1Char(' ')));
    hintLabel->setAlignment(Qt::AlignCenter);
    auto *headingLabel = new QLabel(heading, this);
    headingLabel->setObjectName(QStringLiteral("selectedHeadingLabel"));
    headingLabel->setAccessibleName(heading);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_select);
    middle->addWidget(m_back);
    middle->addWidget(hintLabel);
    middle->addStretch();
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_query, 0, 0, Qt::AlignLeft);
    grid->addWidget(headingLabel, 0, 2);
    grid->addWidget(m_candidates, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_selected, 1, 2);
    auto *removeRow = new QHBoxLayout;
    removeRow->addWidget(m_removeOne);
    removeRow->addWidget(m_removeAll);
    removeRow->addStretch();
    grid->addLayout(removeRow, 2, 2);

    connect(m_query, &QPushButton::clicked, this, &StoreSelectionPanel::queryRequested);
    // Refreshes even if nothing moved, which also clears the marks. An empty marking is passed on
    // too, and the selection answers it with a prompt.
    connect(m_select, &QPushButton::clicked, this, [this] {
        m_selection.select(markedRows(m_candidates));
        refresh();
    });
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_selection.moveBack(markedRows(m_selected));
        refresh();
    });
    // Works on the current row, not on the marked ones: with three rows marked, one click deletes
    // one link.
    connect(m_removeOne, &QPushButton::clicked, this, [this] {
        m_selection.removeSelected(m_selected->currentRow());
        refresh();
    });
    connect(m_removeAll, &QPushButton::clicked, this, [this] {
        m_selection.removeAll();
        refresh();
    });
}

// The order of the rows is not guaranteed; select() and moveBack() sort them themselves.
QList<int> StoreSelectionPanel::markedRows(QTableWidget *grid) const
{
    QList<int> rows;
    for (const QModelIndex &i : grid->selectionModel()->selectedRows())
        rows << i.row();
    return rows;
}

// Old marks are cleared first, or they would stay on row positions that now show other stores.
// Shrinking the row count deletes the surplus items, and setItem() gives the grid ownership of the
// new item and deletes the one it replaces.
void StoreSelectionPanel::fill(QTableWidget *grid, const QList<StoreLink> &links)
{
    grid->clearSelection();
    grid->setRowCount(int(links.size()));
    for (int r = 0; r < links.size(); ++r) {
        const StoreLink &l = links.at(r);
        const QString values[] = {l.bran_comp, l.bran_bname, l.fcty_no};
        for (int c = 0; c < 3; ++c)
            grid->setItem(r, c, new QTableWidgetItem(values[c]));
    }
}

// The selection sends no signal when its lists change, so this must be called after each change.
// Both grids are filled because a move alters both lists.
void StoreSelectionPanel::refresh()
{
    fill(m_candidates, m_selection.candidates());
    fill(m_selected, m_selection.selected());
}

} // namespace ravo::salesinfo
