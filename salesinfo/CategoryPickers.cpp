/*
 * Builds two modal dialogs that let the user pick a small-category code. One walks three grids
 * from large to middle to small category, the other searches small categories by name. Both read
 * their rows through a CategoryLookup, show them with the same grid helpers and keep the picked
 * code in m_chosen. In the three-grid dialog a move in one grid refills the one to its right, and
 * that refill is called directly because filling a grid is silent. The static pick functions run a
 * dialog to its end and then read the code, which stays unset unless the choose step stored one.
 */
#include "salesinfo/CategoryPickers.h"

#include "foundation/Prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ravo::salesinfo {

namespace {

QTableWidget *categoryGrid(const char *name, const QString &codeCaption, const QString &nameCaption,
                           QWidget *parent)
{
    auto *g = new QTableWidget(0, 2, parent);
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(nameCaption);
    g->setHorizontalHeaderLabels({codeCaption, nameCaption});
    // Whole-row, single selection without editing keeps "the current row" and "the choice" the
    // same thing, which currentCode relies on.
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Replaces the whole content of a grid and puts the current cell on the first row. Signals of the
// grid are blocked meanwhile, so currentCellChanged does not fire for half-filled rows; the caller
// must therefore refresh whatever depends on the grid itself. The table owns the new items and
// deletes the ones they replace.
void fill(QTableWidget *grid, const CategoryLookup::Entries &entries)
{
    const QSignalBlocker block(grid);
    grid->setRowCount(int(entries.size()));
    for (int r = 0; r < int(entries.size()); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(entries[size_t(r)].first));
        grid->setItem(r, 1, new QTableWidgetItem(entries[size_t(r)].second));
    }
    // An empty list sets the current cell to -1, -1, meaning no current row, so currentCode then
    // gives an empty string.
    grid->setCurrentCell(entries.empty() ? -1 : 0, entries.empty() ? -1 : 0);
}

// Gives the code in column 0 of the current row, or an empty string when there is no current row
// or no item in it. Callers treat the empty string as "nothing picked".
QString currentCode(const QTableWidget *grid)
{
    const int row = grid->currentRow();
    if (row < 0 || row >= grid->rowCount() || !grid->item(row, 0))
        return QString();
    return grid->item(row, 0)->text();
}

QPushButton *button(const QString &caption, const char *name, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Only the accelerator mark is dropped and the brackets stay: "離開(&X)" is read "離開(X)".
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // would then press one of them. With it off, Enter in the name field of the quick picker only
    // runs the query.
    b->setAutoDefault(false);
    return b;
}

QLabel *heading(const QString &text, const QString &mark, QWidget *parent, QHBoxLayout *row)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("headingLabel"));
    title->setAccessibleName(text);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 14pt; font-weight: bold; }"));
    auto *markLabel = new QLabel(mark, parent);
    markLabel->setObjectName(QStringLiteral("programMarkLabel"));
    markLabel->setAccessibleName(mark);
    row->addWidget(title);
    row->addWidget(markLabel);
    row->addStretch();
    return title;
}

} // namespace

CategoryCodePicker::CategoryCodePicker(const Db &central, QWidget *parent)
    : QDialog(parent), m_lookup(central)
{
    setObjectName(QStringLiteral("categoryCodePicker"));
    setWindowTitle(QStringLiteral("分類編號說明查詢"));
    setAccessibleName(windowTitle());
    auto *top = new QHBoxLayout;
    heading(QStringLiteral("分類編號說明查詢"), QStringLiteral("< im025a >"), this, top);

    m_large = categoryGrid("largeGrid", QStringLiteral("類號"), QStringLiteral("大分類名稱"), this);
    m_middle = categoryGrid("middleGrid", QStringLiteral("類號"), QStringLiteral("中分類名稱"), this);
    m_small = categoryGrid("smallGrid", QStringLiteral("類號"), QStringLiteral("小分類名稱"), this);
    auto *grids = new QGridLayout;
    const QString captions[] = {QStringLiteral("&1.大分類"), QStringLiteral("&2.中分類"),
                                QStringLiteral("&3.小分類")};
    QTableWidget *const levels[] = {m_large, m_middle, m_small};
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(captions[i], this);
        l->setObjectName(QStringLiteral("level%1Label").arg(i + 1));
        l->setAccessibleName(QString(captions[i]).remove(QLatin1Char('&')));
        // Alt+1 / Alt+2 / Alt+3 move into the grid.
        l->setBuddy(levels[i]);
        grids->addWidget(l, 0, i);
        grids->addWidget(levels[i], 1, i);
    }
    m_choose = button(QStringLiteral("選出 ->"), "chooseButton", QStringLiteral("選取"), this);
    m_close = button(QStringLiteral("離開(&X)"), "closeButton", QStringLiteral("離開"), this);
    auto *side = new QVBoxLayout;
    side->addWidget(m_choose);
    side->addWidget(m_close);
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addLayout(grids, 1);
    middle->addLayout(side);
    auto *box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addLayout(middle);
    resize(900, 480);

    // These two connections serve moves made by the user. The programmatic refills block the
    // signal and chain by direct calls, so each level is not read twice.
    connect(m_large, &QTableWidget::currentCellChanged, this, &CategoryCodePicker::largeMoved);
    connect(m_middle, &QTableWidget::currentCellChanged, this, &CategoryCodePicker::middleMoved);
    connect(m_choose, &QPushButton::clicked, this, &CategoryCodePicker::choose);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The first read happens in the constructor, so the grids are already filled when pick shows
    // the dialog.
    reload();
}

void CategoryCodePicker::reload()
{
    DbError error;
    fill(m_large, m_lookup.largeCategories(&error));
    if (error)
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    // Called by hand because fill has just set the first large category without a signal. It runs
    // after an error too, so the lower grids are refreshed against whatever the large grid now
    // holds.
    largeMoved();
}

// Refills the middle grid for the current large category, then the small grid through middleMoved.
// Without that second call the small grid would keep the rows of the previous middle category.
void CategoryCodePicker::largeMoved()
{
    fill(m_middle, m_lookup.middleCategories(currentCode(m_large)));
    middleMoved();
}

void CategoryCodePicker::middleMoved()
{
    fill(m_small, m_lookup.smallCategories(currentCode(m_middle)));
}

// Takes the code from the small grid only; the current rows of the other two merely decide what
// that grid lists. With no small category there, m_chosen is left as it was, yet the dialog closes
// all the same.
void CategoryCodePicker::choose()
{
    const QString code = currentCode(m_small);
    if (!code.isEmpty())
        m_chosen = code;
    accept();
}

// The result of exec is not needed: choose is the one place that stores a code, so leaving by the
// close button or Esc yields no value. A title given here changes the window title, not the
// heading inside the dialog.
std::optional<QString> CategoryCodePicker::pick(const Db &central, const QString &title, QWidget *parent)
{
    CategoryCodePicker picker(central, parent);
    if (!title.isEmpty())
        picker.setWindowTitle(title);
    picker.exec();
    return picker.chosenCode();
}

QuickCategoryPicker::QuickCategoryPicker(const Db &central, QWidget *parent)
    : QDialog(parent), m_lookup(central)
{
    setObjectName(QStringLiteral("quickCategoryPicker"));
    setWindowTitle(QStringLiteral("分類快速查詢"));
    setAccessibleName(windowTitle());
    auto *top = new QHBoxLayout;
    heading(QStringLiteral("分類快速查詢"), QStringLiteral("< im025b >"), this, top);

    auto *condition = new QLabel(QStringLiteral("查詢條件"), this);
    condition->setObjectName(QStringLiteral("conditionLabel"));
    condition->setAccessibleName(condition->text());
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setAccessibleName(QStringLiteral("分類名稱"));
    m_name->setMaxLength(30);
    auto *nameCaption = new QLabel(QStringLiteral("分類名稱"), this);
    nameCaption->setObjectName(QStringLiteral("nameCaption"));
    nameCaption->setAccessibleName(nameCaption->text());
    nameCaption->setBuddy(m_name);
    m_query = button(QStringLiteral("查詢(&Q)"), "queryButton", QString(), this);
    m_grid = categoryGrid("resultGrid", QStringLiteral("分類編號"), QStringLiteral("類別名稱"), this);
    m_choose = button(QStringLiteral("選出 ->"), "chooseButton", QStringLiteral("選取"), this);
    const char *names[] = {"firstButton", "priorButton", "nextButton", "lastButton"};
    const QString captions[] = {QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"),
                                QStringLiteral(">|")};
    const QString hints[] = {QStringLiteral("第一筆"), QStringLiteral("上一筆"), QStringLiteral("下一筆"),
                             QStringLiteral("最末筆")};
    auto *nav = new QHBoxLayout;
    nav->setObjectName(QStringLiteral("navigator"));
    for (int i = 0; i < 4; ++i) {
        m_nav[i] = button(captions[i], names[i], hints[i], this);
        // Replaces the name made from the caption, since "|<" or ">" says nothing when read aloud.
        m_nav[i]->setAccessibleName(hints[i]);
        nav->addWidget(m_nav[i]);
    }
    nav->addStretch();
    nav->addWidget(m_choose);

    auto *conditionRow = new QHBoxLayout;
    conditionRow->addWidget(condition);
    conditionRow->addWidget(nameCaption);
    conditionRow->addWidget(m_name, 1);
    conditionRow->addWidget(m_query);
    auto *box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addLayout(conditionRow);
    box->addWidget(m_grid, 1);
    box->addLayout(nav);
    resize(560, 480);

    connect(m_query, &QPushButton::clicked, this, &QuickCategoryPicker::runQuery);
    connect(m_name, &QLineEdit::returnPressed, this, &QuickCategoryPicker::runQuery);
    connect(m_choose, &QPushButton::clicked, this, &QuickCategoryPicker::choose);
    connect(m_nav[0], &QPushButton::clicked, this, [this] { moveTo(0); });
    // Prior and next may ask for a row outside the grid; moveTo brings it back into range.
    connect(m_nav[1], &QPushButton::clicked, this, [this] { moveTo(m_grid->currentRow() - 1); });
    connect(m_nav[2], &QPushButton::clicked, this, [this] { moveTo(m_grid->currentRow() + 1); });
    connect(m_nav[3], &QPushButton::clicked, this, [this] { moveTo(m_grid->rowCount() - 1); });
}

// Searches with the trimmed name and shows the hits. A failed query returns before fill, so the
// earlier rows stay on screen, while a search without hits empties the grid, warns and puts the
// cursor back in the name field.
void QuickCategoryPicker::runQuery()
{
    DbError error;
    const CategoryLookup::Entries entries = m_lookup.searchSmall(m_name->text().trimmed(), &error);
    if (error) {
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        return;
    }
    fill(m_grid, entries);
    if (entries.empty()) {
        Prompter::current().warn(CategoryLookup::NotFoundText);
        m_name->setFocus();
    }
}

// Limits the wanted row to the rows present. With 10 rows, "next" on row 9 asks for 10 and stays
// on 9, and "prior" on row 0 asks for -1 and stays on 0. The empty grid has to return first,
// because std::clamp needs its upper bound, here -1, not to lie below the lower one.
void QuickCategoryPicker::moveTo(int row)
{
    if (m_grid->rowCount() == 0)
        return;
    m_grid->setCurrentCell(std::clamp(row, 0, m_grid->rowCount() - 1), 0);
}

void QuickCategoryPicker::choose()
{
    // Before any query there is nothing to choose from: the picker stays open.
    if (m_grid->rowCount() == 0)
        return;
    const QString code = currentCode(m_grid);
    if (!code.isEmpty())
        m_chosen = code;
    accept();
}

std::optional<QString> QuickCategoryPicker::pick(const Db &central, const QString &title, QWidget *parent)
{
    QuickCategoryPicker picker(central, parent);
    if (!title.isEmpty())
        picker.setWindowTitle(title);
    picker.exec();
    return picker.chosenCode();
}

} // namespace ravo::salesinfo
