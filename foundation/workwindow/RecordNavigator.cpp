/*
 * Drives a detail grid from a row of ten buttons. A click runs act(), which moves the grid's
 * current cell, changes its rows model or emits refreshRequested(), and then has updateStates()
 * work out anew which buttons make sense. updateStates() also runs on the model's and the
 * selection's own signals, so edits made directly in the grid are followed too. The Button enum is
 * the shared index: captions, object names, hint lines and m_buttons all go by its order.
 */
#include "foundation/workwindow/RecordNavigator.h"

#include "foundation/workwindow/DetailGrid.h"
#include "foundation/workwindow/EditableRowsModel.h"
#include "platform/ConfigFile.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStringDecoder>

namespace ravo {

// The texts must stand in the order of the Button enum, since the constructor picks them by index.
QStringList RecordNavigator::captions()
{
    // The tenth (refresh) keeps the platform's own caption.
    return {QStringLiteral("首筆"),     QStringLiteral("上筆"),     QStringLiteral("下筆"),
            QStringLiteral("末筆"),     QStringLiteral("新增明細"), QStringLiteral("刪除"),
            QStringLiteral("修改明細"), QStringLiteral("存檔"),     QStringLiteral("取消"),
            QStringLiteral("重新整理")};
}

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recordNavigator"));
    static const char *names[] = {"navFirstButton",  "navPriorButton",  "navNextButton", "navLastButton",
                                  "navInsertButton", "navDeleteButton", "navEditButton", "navPostButton",
                                  "navCancelButton", "navRefreshButton"};
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QStringList texts = captions();
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QPushButton(texts[i], this);
        b->setObjectName(QLatin1String(names[i]));
        b->setAccessibleName(texts[i]);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus); // focus stays in the grid the buttons act on
        // The index is captured by value; a reference to the loop variable would dangle once the
        // constructor returns.
        connect(b, &QPushButton::clicked, this, [this, i] { act(Button(i)); });
        row->addWidget(b);
        m_buttons[size_t(i)] = b;
    }
    row->addStretch();
    updateStates();
}

// The grid needs its model before this call: the signals come from the model and its selection
// model, and without them the states are worked out just once, here.
void RecordNavigator::setGrid(DetailGrid *grid)
{
    m_grid = grid;
    if (grid && grid->model()) {
        connect(grid->model(), &QAbstractItemModel::modelReset, this, &RecordNavigator::updateStates);
        connect(grid->model(), &QAbstractItemModel::rowsInserted, this, &RecordNavigator::updateStates);
        connect(grid->model(), &QAbstractItemModel::rowsRemoved, this, &RecordNavigator::updateStates);
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &RecordNavigator::updateStates);
        if (auto *m = grid->rowsModel())
            connect(m, &EditableRowsModel::changed, this, &RecordNavigator::updateStates);
    }
    updateStates();
}

void RecordNavigator::loadHints(const QString &windowsPath)
{
    const std::optional<QByteArray> content = readControlFile(WinPath::map(windowsPath));
    if (!content)
        return;
    const QByteArray bytes = *content;
    // Copies of the file from the Windows installation are Big5; files written here are UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The bytes are decoded during this assignment, so hasError() has an answer only after it.
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QStringDecoder("Big5")(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Line n belongs to button n of the enum. Lines beyond the tenth are ignored, and a shorter
    // file leaves the remaining buttons untouched.
    for (int i = 0; i < ButtonCount && i < lines.size(); ++i) {
        QString hint = lines[i];
        // Splitting at the line feed leaves the carriage return of a Windows line end on the hint.
        if (hint.endsWith(QLatin1Char('\r')))
            hint.chop(1);
        m_buttons[size_t(i)]->setToolTip(hint);
        m_buttons[size_t(i)]->setAccessibleDescription(hint);
    }
}

void RecordNavigator::updateStates()
{
    EditableRowsModel *m = m_grid ? m_grid->rowsModel() : nullptr;
    const int rows = m ? m->rowCount() : 0;
    const int row = m_grid ? m_grid->currentIndex().row() : -1;
    const bool editable = m && !m->isReadOnly();
    // With three rows, row 0 opens Next and Last, row 1 all four and row 2 First and Prior. With
    // no current cell the row is -1, which opens Next and Last. A grid without a rows model counts
    // as empty, so all four stay off.
    button(First)->setEnabled(rows > 0 && row > 0);
    button(Prior)->setEnabled(rows > 0 && row > 0);
    button(Next)->setEnabled(rows > 0 && row < rows - 1);
    button(Last)->setEnabled(rows > 0 && row < rows - 1);
    button(Insert)->setEnabled(editable);
    button(Delete)->setEnabled(editable && row >= 0);
    button(Edit)->setEnabled(editable && row >= 0);
    button(Post)->setEnabled(editable && row >= 0);
    // The tests before it keep rowState() from being asked with row -1 or without a model.
    button(Cancel)->setEnabled(editable && row >= 0 &&
                               m->rowState(row) != EditableRowsModel::RowState::Unchanged);
    // Rereading is offered only while no line holds changes.
    button(Refresh)->setEnabled(m_grid != nullptr && !(m && m->hasChanges()));
}

void RecordNavigator::act(Button b)
{
    if (!m_grid || !m_grid->model())
        return;
    QAbstractItemModel *model = m_grid->model();
    EditableRowsModel *m = m_grid->rowsModel();
    const int rows = model->rowCount();
    const QModelIndex current = m_grid->currentIndex();
    const int column = qMax(0, current.column());
    // Targets are clamped, so stepping past an end stays on the end row: with 3 rows, Next on row
    // 2 asks for 3 and gets 2. `rows` is counted before the action, which suits the four moves
    // because they do not change the count.
    auto go = [&](int row) {
        if (rows > 0)
            m_grid->setCurrentIndex(model->index(qBound(0, row, rows - 1), column));
    };
    switch (b) {
    case First:
        go(0);
        break;
    case Prior:
        go(current.row() - 1);
        break;
    case Next:
        go(current.row() + 1);
        break;
    case Last:
        go(rows - 1);
        break;
    case Insert:
        if (m && !m->isReadOnly()) {
            // The new line becomes current in the same column, so typing can go on there.
            const int row = m->appendRow();
            m_grid->setCurrentIndex(model->index(row, column));
        }
        break;
    case Delete:
        if (m && !m->isReadOnly() && current.isValid())
            m->removeRows(current.row(), 1);
        break;
    case Edit:
        if (current.isValid())
            m_grid->edit(current);
        break;
    case Post:
        m_grid->postLine();
        break;
    case Cancel:
        if (m && current.isValid())
            m->revertRow(current.row());
        break;
    case Refresh:
        // The navigator does not read data itself; whoever is connected to the signal does.
        Q_EMIT refreshRequested();
        break;
    case ButtonCount:
        break;
    }
    m_grid->setFocus();
    updateStates();
}

} // namespace ravo
