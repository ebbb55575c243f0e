/*
 * Sends Esc in a grid of lines to one rule, escapeLine(), whether or not a cell is being edited.
 * While an editor is open the delegate's event filter takes the key, commits and closes the editor
 * and queues the rule; otherwise keyPressEvent() runs it directly. escapeLine() then asks the
 * EditableRowsModel for the row's state and either removes the row or announces it by signal.
 */
#include "foundation/workwindow/DetailGrid.h"

#include "foundation/workwindow/EditableRowsModel.h"
#include "foundation/workwindow/VisibleColumnsModel.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>

namespace ravo {

namespace {
// The standard delegate throws the editor's text away on Esc; here it is kept and the line rule runs.
class KeepOnEscapeDelegate : public QStyledItemDelegate
{
public:
    explicit KeepOnEscapeDelegate(DetailGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            if (auto *editor = qobject_cast<QWidget *>(object)) {
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                QPointer<DetailGrid> grid = m_grid;
                // Queued so that the rule sees the row after the commit has reached the model; the
                // QPointer covers a grid destroyed before the call is delivered.
                QMetaObject::invokeMethod(
                    grid,
                    [grid] {
                        if (grid)
                            grid->escapeLine();
                    },
                    Qt::QueuedConnection);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DetailGrid *m_grid;
};
} // namespace

DetailGrid::DetailGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("detailGrid"));
    setItemDelegate(new KeepOnEscapeDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
}

EditableRowsModel *DetailGrid::rowsModel() const
{
    // A grid showing only some columns of its rows sits on a column-only proxy: its rows are the
    // model's rows one for one, so row numbers hold on either side.
    if (auto *visible = qobject_cast<VisibleColumnsModel *>(model()))
        return qobject_cast<EditableRowsModel *>(visible->sourceModel());
    return qobject_cast<EditableRowsModel *>(model());
}

void DetailGrid::escapeLine()
{
    EditableRowsModel *m = rowsModel();
    const int row = currentIndex().row();
    if (!m || row < 0)
        return;
    if (m->isBlankNewRow(row)) {
        m->removeRows(row, 1);
        // Sent after the removal, so the number tells where the line was: take blank row 1 out of
        // rows 0 to 2 and row 1 is now the former row 2.
        Q_EMIT lineCancelled(row);
        return;
    }
    // The state is left as it is, so another Esc on the same changed line emits linePosted again.
    if (m->rowState(row) != EditableRowsModel::RowState::Unchanged)
        Q_EMIT linePosted(row);
}

void DetailGrid::postLine()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // indexWidget() also returns the open editor of a cell. The commit must come first, as closing
    // gives the editor up.
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DetailGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState) {
        escapeLine();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace ravo
