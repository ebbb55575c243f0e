#pragma once

#include "foundation/workwindow/LocalTables.h"
#include "foundation/workwindow/VisibleColumnsModel.h"
#include "foundation/workwindow/WorkWindowRules.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <array>

class QAbstractItemModel;
class QAbstractItemView;
class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace ravo {

class DetailGrid;
class RecordNavigator;

// The base of every work window: function-key bar, tool buttons, modes, record lock, status bar with
// date, user and clock, temporary local tables and help. A window derives from it, lays out its own
// fields in body(), registers them, and overrides the hooks for its query, edit and save.
class WorkWindow : public QDialog
{
    Q_OBJECT
public:
    struct Options : WorkWindowRules::Options
    {
        QString title;
        QString f1Caption = QStringLiteral("F1說明&H"); // or "F1 說明&H"
        QString f3Caption = QStringLiteral("F3修改&M"); // or "F3異動輸入&M"
        QString f10Caption;                             // the window's print key; empty: none
        QList<LocalTable> localTables;
        // Store types whose company condition is fixed to the session's company.
        QStringList fixedCompanyStoreTypes;
    };

    enum class FieldRole {
        Key,      // opened only for a new record
        Editable, // opened for a new record and for an edit
        Display,  // never typed into
    };

    explicit WorkWindow(const Options &options, QWidget *parent = nullptr);
    ~WorkWindow() override;

    WorkWindowRules &rules() { return m_rules; }
    const WorkWindowRules &rules() const { return m_rules; }
    QString mode() const { return m_rules.mode(); }

    // `in_update`: key states from the mode (and the position, in mode "Q").
    void in_update();
    // `fun_state`: navigation keys from the position in the result.
    void fun_state();
    // `set_ReadOnly`: every entry field read-only.
    void set_ReadOnly();
    // `set_edit`: the editable fields opened.
    void set_edit();
    // `set_insert`: the key fields opened too, for a new record.
    void set_insert();

    // Function key 1..12 (nullptr for keys the bar does not have).
    QAction *keyAction(int key) const;
    QPushButton *queryButton() const { return m_query; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *exitButton() const { return m_exit; }
    QLabel *statusPanel() const { return m_statusPanel; }
    QLabel *datePanel() const { return m_datePanel; }
    QLabel *userPanel() const { return m_userPanel; }
    QLabel *clockPanel() const { return m_clockPanel; }
    KeyStates keyStates() const { return m_keys; }

    // Where the window lays out its own controls.
    QWidget *body() const { return m_body; }

    // Enter in a condition field runs the query.
    void addConditionField(QLineEdit *field);
    // The company-code condition: pre-filled, and fixed for the listed store types (focus then moves on).
    void setCompanyField(QLineEdit *field, QWidget *next = nullptr);
    void addDataField(QWidget *field, FieldRole role = FieldRole::Editable);
    void addDetailGrid(DetailGrid *grid);
    RecordNavigator *addNavigator(DetailGrid *grid);

    // The query result the navigation keys move through; a view, when given, follows the position.
    // With `columns`, the view shows only those fields of the result, under their captions.
    void setResult(QAbstractItemModel *model, QAbstractItemView *view = nullptr,
                   const QList<VisibleColumnsModel::Column> &columns = {});
    // Gives a grid of the window the shared column look (GridColumns), its widths kept per window
    // and grid; `stretchCaption` names the column that takes the spare width.
    void fitGrid(QTableView *grid, const QString &stretchCaption = QString());
    int resultCount() const;
    int currentRow() const { return m_row; }
    void moveTo(int row);

    // Ends the program after a refusal that leaves it unable to work (a guarded table in use).
    static void endProgram(int exitCode = 1);

public Q_SLOTS:
    void runQuery();
    void addRecord();
    void editRecord();
    void removeRecord();
    void firstRecord();
    void previousRecord();
    void nextRecord();
    void lastRecord();
    void printRecord();
    void saveRecord();
    void cancelEdit();
    void showHelp();
    void updateClock();

protected:
    // --- What each window supplies ---------------------------------------------------------------
    // Runs the window's query into its result model; false on a database error (shown by the base).
    virtual bool queryData(DbError *error) = 0;
    // The lock key of a result row.
    virtual QString lockKeyOf(int row) const = 0;
    // Called after a move in the result (show the record).
    virtual void showRow(int row) {}
    // F2 / F3 after the mode changed: fill defaults or load the record into the edit buffer.
    virtual void prepareInsert() {}
    virtual void prepareEdit() {}
    // The window's own checks before a save; messages are the window's.
    virtual bool checkBeforeSave() { return true; }
    // Writes the held edits inside the save's transaction.
    virtual bool postEdits(const Db &db, DbError *error) = 0;
    // Cancel and leaving an edit: forget the held edits.
    virtual void discardEdits() {}
    // After a save has committed: accept the held edits; the default reads the result again.
    virtual void editsSaved();
    virtual void removeCurrent() {}
    virtual void print() {}
    // The field that gets the focus for an edit (default: the first editable data field).
    virtual QWidget *firstEditableField() const;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public:
    void reject() override; // the window's close box and Esc outside a grid ask like " 離開(&X)"

private:
    struct DataField
    {
        QPointer<QWidget> widget;
        FieldRole role;
    };
    void prepareShow();
    void applyKeys();
    void setFieldReadOnly(QWidget *field, bool readOnly);
    void applyFieldStates(bool keysOpen, bool editOpen);

    WorkWindowRules m_rules;
    Options m_options;
    LocalTables m_localTables;
    bool m_shown = false;
    KeyStates m_keys;
    int m_row = -1;
    bool m_busy = false;

    QMenuBar *m_keyBar = nullptr;
    std::array<QAction *, 13> m_keyActions{};
    QPushButton *m_query = nullptr, *m_save = nullptr, *m_cancel = nullptr, *m_exit = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_statusPanel = nullptr, *m_datePanel = nullptr, *m_userPanel = nullptr, *m_clockPanel = nullptr;
    QTimer *m_clock = nullptr;

    QList<QPointer<QLineEdit>> m_conditions;
    QPointer<QLineEdit> m_company;
    QPointer<QWidget> m_afterCompany;
    QList<DataField> m_fields;
    QList<QPointer<DetailGrid>> m_grids;
    QList<QPointer<RecordNavigator>> m_navigators;
    QPointer<QAbstractItemModel> m_resultModel;
    QPointer<QAbstractItemView> m_resultView;
};

} // namespace ravo
