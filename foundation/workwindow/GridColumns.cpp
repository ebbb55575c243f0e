/*
 * Sets a table view's column widths from the saved ones or, failing that, from header and content,
 * then gives the leftover width to one column. The object lives as a child of the view, where
 * attach() finds it again instead of making a second. Model signals queue a single fit(), which
 * ends in giveSpareWidth(); resize and show events of the view run only that last step. m_fitting
 * is up during these changes so that the sectionResized handler does not save them as the user's
 * choice.
 */
#include "foundation/workwindow/GridColumns.h"

#include "foundation/workwindow/WindowState.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace ravo {

namespace {
// Breathing room beyond the widest text, so a value never touches the grid lines.
constexpr int kPadding = 8;
} // namespace

GridColumns::GridColumns(QTableView *view, const QString &key, const QString &stretchCaption)
    : QObject(view), m_view(view), m_key(key), m_stretchCaption(stretchCaption)
{
    // of() searches the view's direct children for this name, so the two texts must stay the same.
    setObjectName(QStringLiteral("gridColumns"));
    QHeaderView *header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // A last section stretched by the header would compete with giveSpareWidth() for the same
    // space.
    header->setStretchLastSection(false);
    header->setTextElideMode(Qt::ElideNone);
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_fitting || !m_view)
            return;
        // Only a drag by the user reaches here: it is the width the grid keeps from now on.
        WindowState::saveColumnWidth(m_key, captionOf(logical), size);
    });
    view->installEventFilter(this);
    watchModel();
    fit();
}

GridColumns *GridColumns::attach(QTableView *view, const QString &key, const QString &stretchCaption)
{
    if (!view)
        return nullptr;
    // On a view already attached the key argument is ignored. A different caption is taken over
    // and fitted at once; an empty one leaves the present caption alone.
    if (GridColumns *existing = of(view)) {
        if (!stretchCaption.isEmpty() && existing->m_stretchCaption != stretchCaption) {
            existing->m_stretchCaption = stretchCaption;
            existing->fit();
        }
        return existing;
    }
    return new GridColumns(view, key, stretchCaption);
}

GridColumns *GridColumns::of(const QTableView *view)
{
    return view ? view->findChild<GridColumns *>(QStringLiteral("gridColumns"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

// fit() calls this each time because the view may have been given another model since. The old
// model's connections go first, so its signals no longer cause a fit here.
void GridColumns::watchModel()
{
    QAbstractItemModel *model = m_view ? m_view->model() : nullptr;
    if (model == m_watchedModel)
        return;
    if (m_watchedModel)
        disconnect(m_watchedModel, nullptr, this, nullptr);
    m_watchedModel = model;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &GridColumns::scheduleFit);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridColumns::scheduleFit);
    connect(model, &QAbstractItemModel::layoutChanged, this, &GridColumns::scheduleFit);
    connect(model, &QAbstractItemModel::dataChanged, this, &GridColumns::scheduleFit);
    connect(model, &QAbstractItemModel::columnsInserted, this, &GridColumns::scheduleFit);
    // Cleared so that watchModel() neither disconnects from a dead model nor takes a new one at
    // the same address for the one already watched.
    connect(model, &QObject::destroyed, this, [this] { m_watchedModel = nullptr; });
}

void GridColumns::scheduleFit()
{
    // Rows arrive one by one in some windows: one fit after the last of them is enough.
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Lowered before the fit, so a change arriving during it can queue another.
        m_fitQueued = false;
        fit();
    });
}

QString GridColumns::captionOf(int column) const
{
    const QAbstractItemModel *model = m_view ? m_view->model() : nullptr;
    // simplified() turns a line break in a caption into a single space, giving one steady key for
    // the saved widths. Columns with equal captions share a saved width.
    return model ? model->headerData(column, Qt::Horizontal).toString().simplified() : QString();
}

int GridColumns::stretchColumn() const
{
    const QAbstractItemModel *model = m_view ? m_view->model() : nullptr;
    if (!model || m_stretchCaption.isEmpty())
        return -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (captionOf(c) == m_stretchCaption.simplified())
            return c;
    }
    return -1;
}

int GridColumns::contentWidth(int column) const
{
    // Public on the item view, protected on the table view.
    return static_cast<const QAbstractItemView *>(m_view.data())->sizeHintForColumn(column);
}

void GridColumns::fit()
{
    if (!m_view)
        return;
    watchModel();
    const QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    m_fitting = true;
    QHeaderView *header = m_view->horizontalHeader();
    const QHash<QString, int> saved = WindowState::columnWidths(m_key);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        const QString caption = captionOf(c);
        // A caption with no saved width gives 0 and is measured instead: header 60 and content 92
        // make 92 + 8 = 100.
        int width = saved.value(caption);
        if (width <= 0)
            width = qMax(header->sectionSizeHint(c), contentWidth(c)) + kPadding;
        m_view->setColumnWidth(c, width);
    }
    giveSpareWidth();
    m_fitting = false;
}

void GridColumns::giveSpareWidth()
{
    const int stretch = stretchColumn();
    if (stretch < 0 || m_view->isColumnHidden(stretch))
        return;
    // A width the user chose for the name column stays as it is.
    if (WindowState::columnWidths(m_key).contains(captionOf(stretch)))
        return;
    const QAbstractItemModel *model = m_view->model();
    int used = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!m_view->isColumnHidden(c) && c != stretch)
            used += m_view->columnWidth(c);
    }
    const int natural =
        qMax(m_view->horizontalHeader()->sectionSizeHint(stretch), contentWidth(stretch)) + kPadding;
    const int spare = m_view->viewport()->width() - used;
    // With a viewport of 800 and the other columns at 500, the column gets 300. With the others at
    // 750 only 50 is left, so a natural width of 120 wins and the columns together exceed the
    // viewport.
    m_view->setColumnWidth(stretch, qMax(natural, spare));
}

bool GridColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        !m_fitting) {
        m_fitting = true;
        giveSpareWidth();
        m_fitting = false;
    }
    // False lets the view go on to handle the event itself.
    return false;
}

} // namespace ravo
