/*
 * Runs the common frame of a record window: function keys, query and save buttons, status bar, and
 * the cycle of querying, moving, editing and saving. WorkWindowRules holds the mode and decides
 * what is allowed; this class turns its answers into enabled keys and read-only fields, and calls
 * hooks such as queryData(), showRow() and postEdits() for the data itself. m_row is the current
 * row of the result, or -1 when there is none. After a change of mode the field states are set
 * first, then in_update() fetches the key states, and moveTo() shows the row. m_busy blocks
 * commands and closing while a lock is being requested.
 */
#include "foundation/workwindow/WorkWindow.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/workwindow/DetailGrid.h"
#include "foundation/workwindow/EditableRowsModel.h"
#include "foundation/workwindow/GridColumns.h"
#include "foundation/workwindow/ReadOnlyLook.h"
#include "foundation/workwindow/RecordNavigator.h"
#include "foundation/workwindow/ValueLabel.h"
#include "foundation/workwindow/WindowPlacement.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace ravo {

namespace {

// Screen readers should not get the mnemonic marks: " 離開(&X)" becomes "離開(X)".
QString plainCaption(const QString &caption)
{
    return QString(caption).remove(QLatin1Char('&')).trimmed();
}

QPushButton *toolButton(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(plainCaption(caption));
    // Push buttons in a dialog are auto-default, so Enter in a condition field could press one of
    // them besides starting the query.
    b->setAutoDefault(false);
    return b;
}

QLabel *panel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new ValueLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

WorkWindow::WorkWindow(const Options &options, QWidget *parent)
    : QDialog(parent), m_rules(options, this), m_options(options)
{
    setObjectName(QStringLiteral("workWindow_") + options.programId);
    setWindowTitle(options.title);
    setAccessibleName(options.title);

    // Function keys are menu-bar items with short-cuts, as the windows have always shown them.
    m_keyBar = new QMenuBar(this);
    m_keyBar->setObjectName(QStringLiteral("functionKeyBar"));
    m_keyBar->setAccessibleName(QStringLiteral("功能鍵"));
    m_keyBar->setNativeMenuBar(false);
    const QList<QPair<int, QString>> keys = {
        {1, options.f1Caption},
        {2, QStringLiteral("F2新增&A")},
        {3, options.f3Caption},
        {4, QStringLiteral("F4作廢&D")},
        {6, QStringLiteral("F6第一筆&F")},
        {7, QStringLiteral("F7上筆&P")},
        {8, QStringLiteral("F8下筆&N")},
        {9, QStringLiteral("F9最末筆&L")},
        {10, options.f10Caption},
        {12, QStringLiteral("F12離開&0")},
    };
    for (const auto &[key, caption] : keys) {
        // An empty caption leaves the key out of the window altogether.
        if (caption.isEmpty())
            continue;
        QAction *a = m_keyBar->addAction(caption);
        a->setObjectName(QStringLiteral("f%1Action").arg(key));
        // The F-key codes are consecutive, so key 4 gives Key_F1 + 3, which is F4.
        a->setShortcut(QKeySequence(Qt::Key_F1 + key - 1));
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the window as well means the short-cut does not depend on the menu
        // bar alone.
        addAction(a);
        m_keyActions[size_t(key)] = a;
    }
    connect(keyAction(1), &QAction::triggered, this, &WorkWindow::showHelp);
    connect(keyAction(2), &QAction::triggered, this, &WorkWindow::addRecord);
    connect(keyAction(3), &QAction::triggered, this, &WorkWindow::editRecord);
    connect(keyAction(4), &QAction::triggered, this, &WorkWindow::removeRecord);
    connect(keyAction(6), &QAction::triggered, this, &WorkWindow::firstRecord);
    connect(keyAction(7), &QAction::triggered, this, &WorkWindow::previousRecord);
    connect(keyAction(8), &QAction::triggered, this, &WorkWindow::nextRecord);
    connect(keyAction(9), &QAction::triggered, this, &WorkWindow::lastRecord);
    // F10 exists only when the options give it a caption.
    if (keyAction(10))
        connect(keyAction(10), &QAction::triggered, this, &WorkWindow::printRecord);
    connect(keyAction(12), &QAction::triggered, this, &QWidget::close);

    m_query = toolButton(this, QStringLiteral("查詢(&Q)"), "queryButton");
    m_save = toolButton(this, QStringLiteral("存檔(&S)"), "saveButton");
    m_cancel = toolButton(this, QStringLiteral("取消(&C)"), "cancelButton");
    m_exit = toolButton(this, QStringLiteral(" 離開(&X)"), "exitButton");
    connect(m_query, &QPushButton::clicked, this, &WorkWindow::runQuery);
    connect(m_save, &QPushButton::clicked, this, &WorkWindow::saveRecord);
    connect(m_cancel, &QPushButton::clicked, this, &WorkWindow::cancelEdit);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    auto *tools = new QHBoxLayout;
    tools->addWidget(m_query);
    tools->addWidget(m_save);
    tools->addWidget(m_cancel);
    tools->addWidget(m_exit);
    tools->addStretch();

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("workArea"));

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    status->setSizeGripEnabled(false);
    m_statusPanel = panel(status, "statusPanel", QStringLiteral("狀態"));
    m_datePanel = panel(status, "datePanel", QStringLiteral("日期"));
    m_userPanel = panel(status, "userPanel", QStringLiteral("使用者"));
    m_clockPanel = panel(status, "clockPanel", QStringLiteral("時間"));
    status->addWidget(m_statusPanel, 1);
    status->addPermanentWidget(m_datePanel);
    status->addPermanentWidget(m_userPanel);
    status->addPermanentWidget(m_clockPanel);

    auto *box = new QVBoxLayout(this);
    box->setMenuBar(m_keyBar);
    box->addLayout(tools);
    box->addWidget(m_body, 1);
    box->addWidget(status);

    connect(&m_rules, &WorkWindowRules::statusChanged, m_statusPanel, &QLabel::setText);
    // repaint() draws at once instead of waiting for the next pass of the event loop.
    connect(&m_rules, &WorkWindowRules::lockRefused, this, [this] { m_statusPanel->repaint(); });

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("statusClock"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &WorkWindow::updateClock);

    // The permission check precedes in_update(), which takes the key states from m_rules.
    m_rules.checkPermissions();
    in_update();
    WindowPlacement::manage(this, options.programId);
}

WorkWindow::~WorkWindow() = default;

QAction *WorkWindow::keyAction(int key) const
{
    return key >= 1 && key <= 12 ? m_keyActions[size_t(key)] : nullptr;
}

void WorkWindow::addConditionField(QLineEdit *field)
{
    m_conditions << field;
    // m_keys.query is looked up when Enter is pressed, so the key obeys the same state as the
    // query button.
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (m_keys.query)
            runQuery();
    });
}

// `next` receives the focus when prepareShow() fixes the company. A field already registered as a
// condition is not added again, which would connect its Enter key twice.
void WorkWindow::setCompanyField(QLineEdit *field, QWidget *next)
{
    m_company = field;
    m_afterCompany = next;
    if (!m_conditions.contains(field))
        addConditionField(field);
}

void WorkWindow::addDataField(QWidget *field, FieldRole role)
{
    // The order of these calls matters: firstEditableField() returns the first open field in it.
    m_fields << DataField{field, role};
    setFieldReadOnly(field, !m_rules.isEditing() || role == FieldRole::Display);
}

void WorkWindow::addDetailGrid(DetailGrid *grid)
{
    m_grids << grid;
    if (grid->model())
        fitGrid(grid);
    if (auto *m = grid->rowsModel())
        m->setReadOnly(!m_rules.isEditing() || m_rules.dataReadOnly());
}

// The navigator is a child of the work area but is not put into a layout here; that is left to the
// caller. The grid should have its model by now, because setGrid() connects to it.
RecordNavigator *WorkWindow::addNavigator(DetailGrid *grid)
{
    if (!m_grids.contains(grid))
        addDetailGrid(grid);
    auto *nav = new RecordNavigator(m_body);
    nav->setGrid(grid);
    m_navigators << nav;
    return nav;
}

void WorkWindow::setResult(QAbstractItemModel *model, QAbstractItemView *view,
                           const QList<VisibleColumnsModel::Column> &columns)
{
    // Rows are counted on the source model even when the view shows the proxy. The proxy drops
    // columns only, so row numbers agree as long as nothing sorts it.
    m_resultModel = model;
    m_resultView = view;
    if (view) {
        QAbstractItemModel *shown = model;
        if (!columns.isEmpty()) {
            auto *visible = new VisibleColumnsModel(columns, view);
            visible->setSourceModel(model);
            shown = visible;
        }
        view->setModel(shown);
        if (auto *table = qobject_cast<QTableView *>(view))
            fitGrid(table);
        // This must follow setModel(), which gives the view a new selection model.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) {
                    // moveTo() sets m_row before it moves the selection, so its own change ends
                    // here and the row is not shown twice. Only a move made in the view itself
                    // goes further.
                    if (!current.isValid() || current.row() == m_row)
                        return;
                    m_row = current.row();
                    showRow(m_row);
                    fun_state();
                });
    }
}

void WorkWindow::fitGrid(QTableView *grid, const QString &stretchCaption)
{
    // The key joins program and grid name, for example "P1.lines", so grids in one window need
    // different object names.
    GridColumns::attach(grid, m_options.programId + QLatin1Char('.') + grid->objectName(), stretchCaption);
}

int WorkWindow::resultCount() const
{
    return m_resultModel ? m_resultModel->rowCount() : 0;
}

void WorkWindow::moveTo(int row)
{
    const int count = resultCount();
    // Any target is allowed: with 5 rows, Next on row 4 asks for 5 and gets 4. An empty result
    // gives -1, and showRow() is then called with -1, so implementations must cope with it.
    m_row = count > 0 ? qBound(0, row, count - 1) : -1;
    if (m_resultView && m_row >= 0) {
        // The index must come from the view's own model, which may be the proxy. The current
        // column is kept so that moving by key does not scroll sideways.
        const QModelIndex index =
            m_resultView->model()->index(m_row, qMax(0, m_resultView->currentIndex().column()));
        m_resultView->setCurrentIndex(index);
        m_resultView->scrollTo(index);
    }
    showRow(m_row);
    fun_state();
}

void WorkWindow::in_update()
{
    // This replaces all of m_keys, so the states that depend on the position are worked out again
    // below when there is a result.
    m_keys = m_rules.in_update(resultCount() == 0);
    if (m_rules.mode() == WorkWindowRules::ModeQuery && resultCount() > 0)
        WorkWindowRules::fun_state(m_row, resultCount(), m_keys);
    applyKeys();
}

void WorkWindow::fun_state()
{
    WorkWindowRules::fun_state(m_row, resultCount(), m_keys);
    // Moving away during an edit would put another row's values over the ones being typed.
    if (m_rules.isEditing())
        m_keys.first = m_keys.previous = m_keys.next = m_keys.last = false;
    applyKeys();
}

void WorkWindow::applyKeys()
{
    // Help and the two exits are not switched here; closeEvent() refuses by itself while m_busy is
    // set.
    const bool idle = !m_busy;
    auto set = [this](int key, bool on) {
        if (QAction *a = keyAction(key))
            a->setEnabled(on);
    };
    set(2, idle && !m_rules.isEditing());
    set(3, idle && m_keys.edit);
    set(4, idle && m_keys.remove);
    set(6, idle && m_keys.first);
    set(7, idle && m_keys.previous);
    set(8, idle && m_keys.next);
    set(9, idle && m_keys.last);
    set(10, idle && !m_rules.isEditing());
    m_save->setEnabled(idle && m_keys.save);
    m_cancel->setEnabled(idle && m_keys.cancel);
    m_query->setEnabled(idle && m_keys.query);
    // A disabled view keeps the user from selecting another row by mouse during an edit.
    if (m_resultView)
        m_resultView->setEnabled(!m_rules.isEditing());
}

void WorkWindow::setFieldReadOnly(QWidget *field, bool readOnly)
{
    if (!field)
        return;
    // For the text and spin box types, a change made here raises the event that ReadOnlyLook
    // watches, so the colour follows without a call.
    if (auto *e = qobject_cast<QLineEdit *>(field))
        e->setReadOnly(readOnly);
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(field))
        s->setReadOnly(readOnly);
    else if (auto *t = qobject_cast<QTextEdit *>(field))
        t->setReadOnly(readOnly);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(field))
        p->setReadOnly(readOnly);
    else if (auto *v = qobject_cast<QAbstractItemView *>(field))
        v->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
    else
        field->setEnabled(!readOnly); // check boxes, combo boxes and the like have no read-only state
    // The property gives one answer for all widget types; firstEditableField() reads it.
    field->setProperty("readOnlyField", readOnly);
}

// `keysOpen` concerns Key fields, `editOpen` Editable fields and the grids' lines; Display fields
// stay closed. Editing an existing record passes false and true, so its key cannot be changed,
// while a new record opens both. dataReadOnly() overrides either flag.
void WorkWindow::applyFieldStates(bool keysOpen, bool editOpen)
{
    const bool locked = m_rules.dataReadOnly();
    for (const DataField &f : std::as_const(m_fields)) {
        bool open = false;
        if (f.role == FieldRole::Key)
            open = keysOpen;
        else if (f.role == FieldRole::Editable)
            open = editOpen;
        setFieldReadOnly(f.widget, locked || !open);
    }
    for (const auto &grid : std::as_const(m_grids)) {
        if (!grid)
            continue;
        if (auto *m = grid->rowsModel())
            m->setReadOnly(locked || !editOpen);
    }
    // The navigators come last because their buttons depend on the read-only state just given to
    // the grids.
    for (const auto &nav : std::as_const(m_navigators)) {
        if (nav)
            nav->updateStates();
    }
}

void WorkWindow::set_ReadOnly()
{
    applyFieldStates(false, false);
}

void WorkWindow::set_edit()
{
    applyFieldStates(false, true);
}

void WorkWindow::set_insert()
{
    applyFieldStates(true, true);
}

// Returns null when no field is open, for instance when the data is locked, so callers test it
// before setting the focus.
QWidget *WorkWindow::firstEditableField() const
{
    for (const DataField &f : m_fields) {
        if (f.widget && f.role != FieldRole::Display && !f.widget->property("readOnlyField").toBool())
            return f.widget;
    }
    return nullptr;
}

void WorkWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showing the window again after it was hidden must not reset the mode or prepare the local
    // tables a second time.
    if (!m_shown) {
        m_shown = true;
        prepareShow();
    }
}

void WorkWindow::prepareShow()
{
    SessionContext &session = SessionContext::current();
    if (m_company) {
        m_company->setText(session.bran_comp);
        // For these store types the user's own company is the only one that can be queried, so the
        // field is closed and the focus goes to the one after it.
        if (m_options.fixedCompanyStoreTypes.contains(session.store_type)) {
            m_company->setReadOnly(true);
            m_company->setProperty("fixedCompany", true);
            m_company->setStyleSheet(QStringLiteral("QLineEdit { background-color: #f0e68c; }"));
            if (m_afterCompany)
                m_afterCompany->setFocus();
        }
    }
    m_datePanel->setText(WorkWindowRules::dateText(Clock::current().pcNow().date()));
    m_userPanel->setText(session.user_id);
    updateClock();
    m_clock->start();

    QString inUse;
    DbError error;
    if (!m_localTables.prepare(m_options.localTables, &inUse, &error)) {
        // A name in `inUse` means the window cannot work at all: the program is told to end, and
        // the close is queued because the show event is still being handled. Any other error is
        // reported and the window carries on.
        if (!inUse.isEmpty()) {
            Prompter::current().warn(LocalTables::inUseText(inUse));
            endProgram(1);
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return;
        }
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    }
    // Hints are loaded at the first show, so navigators have to be added before it.
    for (const auto &nav : std::as_const(m_navigators)) {
        if (nav)
            nav->loadHints();
    }
    m_rules.setMode(WorkWindowRules::ModeNone);
    set_ReadOnly();
    in_update();
    // This comes after the fields got their first state, so the initial look is already the right
    // one.
    ReadOnlyLook::follow(this);
}

void WorkWindow::endProgram(int exitCode)
{
    // Every running event loop (this modal window's included) leaves; a loop not started yet is
    // told by the queued call.
    QCoreApplication::exit(exitCode);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

void WorkWindow::updateClock()
{
    // The timer stays off while it works, like every periodic job of the programs.
    const bool running = m_clock->isActive();
    m_clock->stop();
    m_clockPanel->setText(WorkWindowRules::clockText(Clock::current().pcNow().time()));
    if (running)
        m_clock->start();
}

void WorkWindow::runQuery()
{
    if (m_rules.isEditing() || m_busy)
        return;
    DbError error;
    if (!queryData(&error)) {
        // Nothing of the earlier result's status stays over what the failed query left, and the keys
        // follow what the grid holds now.
        m_rules.setStatus(QString());
        // The old position is fitted to what is left: row 7 with 3 rows becomes 2, and -1 becomes
        // 0.
        m_row = resultCount() > 0 ? qMin(qMax(m_row, 0), resultCount() - 1) : -1;
        in_update();
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        return;
    }
    // Mode and row are set before in_update(), which uses both to decide the movement keys.
    m_rules.setMode(WorkWindowRules::ModeQuery);
    m_row = resultCount() > 0 ? 0 : -1;
    set_ReadOnly();
    in_update();
    moveTo(0);
}

void WorkWindow::addRecord()
{
    if (m_rules.isEditing() || m_busy)
        return;
    // The mode changes first, since the keys set below depend on it. prepareInsert() fills the
    // fields while they are still closed, and the focus is set last, when there is an open field
    // to take it.
    m_rules.beginInsert();
    prepareInsert();
    set_insert();
    in_update();
    if (QWidget *w = firstEditableField())
        w->setFocus();
}

void WorkWindow::editRecord()
{
    if (m_rules.mode() != WorkWindowRules::ModeQuery || resultCount() == 0 || m_row < 0 || m_busy)
        return;
    // While the lock is being requested, the flag makes other commands and closeEvent() turn back,
    // should events be handled in the meantime.
    m_busy = true;
    m_keys.query = false;
    applyKeys();
    const bool locked = m_rules.beginEdit(lockKeyOf(m_row));
    m_busy = false;
    if (locked) {
        prepareEdit();
        set_edit();
    }
    // This runs whether or not the lock was granted, since it also brings back the query key
    // switched off above.
    in_update();
    if (locked) {
        if (QWidget *w = firstEditableField())
            w->setFocus();
    }
}

void WorkWindow::removeRecord()
{
    if (m_rules.mode() == WorkWindowRules::ModeQuery && resultCount() > 0 && !m_busy)
        removeCurrent();
}

void WorkWindow::firstRecord()
{
    moveTo(0);
}

void WorkWindow::previousRecord()
{
    moveTo(m_row - 1);
}

void WorkWindow::nextRecord()
{
    moveTo(m_row + 1);
}

// With an empty result this asks for -1, and moveTo() settles on -1 as well.
void WorkWindow::lastRecord()
{
    moveTo(resultCount() - 1);
}

void WorkWindow::printRecord()
{
    if (!m_rules.isEditing() && !m_busy)
        print();
}

void WorkWindow::saveRecord()
{
    // Open grid lines are posted before the check, so that checkBeforeSave() and postEdits() work
    // on the posted lines.
    for (const auto &grid : std::as_const(m_grids)) {
        if (grid)
            grid->postLine();
    }
    if (m_rules.isEditing() && !checkBeforeSave())
        return;
    // m_rules supplies the database and calls postEdits() through this function. When saving
    // fails, the return below leaves the fields open with what was typed.
    const bool saved = m_rules.save([this](const Db &db, DbError *error) { return postEdits(db, error); });
    if (!saved)
        return;
    set_ReadOnly();
    editsSaved();
    in_update();
    fun_state();
}

void WorkWindow::editsSaved()
{
    // The row is noted before the query, because a reloading model can move the selection and with
    // it m_row. It is a position, not a record: if the new result is shorter, moveTo() takes its
    // last row.
    const int row = m_row;
    DbError error;
    if (!queryData(&error)) {
        // Nothing of the earlier result's status stays over what the failed query left, and the keys
        // follow what the grid holds now.
        m_rules.setStatus(QString());
        m_row = resultCount() > 0 ? qMin(qMax(m_row, 0), resultCount() - 1) : -1;
        in_update();
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        return;
    }
    moveTo(row);
}

void WorkWindow::cancelEdit()
{
    if (!m_rules.isEditing())
        return;
    // The rules call discardEdits() through the function and are told whether a result remains to
    // go back to.
    m_rules.cancel([this] { discardEdits(); }, resultCount() > 0);
    set_ReadOnly();
    in_update();
    // Showing the row again replaces the abandoned input in the fields.
    if (resultCount() > 0)
        moveTo(m_row);
}

void WorkWindow::showHelp()
{
    // One help window at a time: an open one closes before the next opens.
    HelpWindow::closeCurrent();
    HelpWindow::open(m_options.programId, m_rules.helpTitle(), true, this);
}

// All ways out meet here: F12, the exit button, the title bar and reject(). A refusal in
// confirmClose() leaves the clock running and the local tables held, because they are given up
// only after it agrees. done() hides the dialog, and that is when the placement keeper stores its
// position.
void WorkWindow::closeEvent(QCloseEvent *event)
{
    if (m_busy || !m_rules.confirmClose([this] { discardEdits(); })) {
        event->ignore();
        return;
    }
    m_clock->stop();
    m_localTables.release();
    event->accept();
    // Not QDialog::closeEvent: it would call reject(), which comes back here.
    QDialog::done(QDialog::Rejected);
}

// Going through close() makes sure that unsaved input is asked about; the dialog's own reject()
// would hide the window directly.
void WorkWindow::reject()
{
    close();
}

void WorkWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc belongs to the grids; it never closes a work window behind the user's back.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ravo
