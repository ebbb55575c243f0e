/*
 * Gives the base work window a small but complete record-and-lines case to run on. queryData fills
 * the result from wwitem, showRow copies one result row into the fields and loads its wwline rows
 * into the line model, and postEdits writes both back. The base decides when these overrides are
 * called and holds the transaction around the posting. Afterwards editsSaved settles the line
 * model, while discardEdits returns it to what was loaded. Fields and models are public so that a
 * test can drive and inspect them directly.
 */
#pragma once

#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/workwindow/DetailGrid.h"
#include "foundation/workwindow/EditableRowsModel.h"
#include "foundation/workwindow/PagedQueryModel.h"
#include "foundation/workwindow/RecordNavigator.h"
#include "foundation/workwindow/WorkWindow.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTableView>

// A small work window over two central tables: items (the records) and their lines (a detail grid).
// It states only its data, SQL and checks, as every real window does.
class TestWindow : public ravo::WorkWindow
{
public:
    // The lock table named here works with lockKeyOf, which supplies the code of the record to be
    // locked in it.
    static Options testOptions(bool permissionControlled = false)
    {
        Options o;
        o.programId = QStringLiteral("ww001");
        o.functionName = QStringLiteral("測試視窗");
        o.title = QStringLiteral("測試視窗");
        o.lockTable = QStringLiteral("wwitem");
        o.lockRemark = QStringLiteral("測試視窗維護");
        o.f10Caption = QStringLiteral("F10測試列印");
        o.permissionControlled = permissionControlled;
        o.fixedCompanyStoreTypes = {QStringLiteral("1"), QStringLiteral("3")};
        o.localTables = {{QStringLiteral("ww001t1"),
                          QStringLiteral("create table ww001t1 (k varchar(10), n integer)"), true}};
        return o;
    }

    // The central tables the window works on.
    static QStringList schema()
    {
        return {QStringLiteral(
                    "create table wwitem (code varchar(6) primary key, name varchar(20), qty integer)"),
                QStringLiteral("create table wwline (code varchar(6) not null, seq integer not null, "
                               "txt varchar(20), primary key (code, seq))")};
    }

    // The widgets are created first, then laid out, then registered with the base. Registration
    // takes the pointers, so each widget has to exist by that time.
    explicit TestWindow(const Options &options = testOptions(), QWidget *parent = nullptr)
        : WorkWindow(options, parent)
    {
        company = new QLineEdit(body());
        company->setObjectName(QStringLiteral("companyCondition"));
        codeCondition = new QLineEdit(body());
        codeCondition->setObjectName(QStringLiteral("codeCondition"));
        code = new QLineEdit(body());
        code->setObjectName(QStringLiteral("codeEdit"));
        name = new QLineEdit(body());
        name->setObjectName(QStringLiteral("nameEdit"));
        qty = new QLineEdit(body());
        qty->setObjectName(QStringLiteral("qtyEdit"));
        resultGrid = new QTableView(body());
        resultGrid->setObjectName(QStringLiteral("resultGrid"));
        lines = new ravo::DetailGrid(body());
        lines->setModel(&lineModel);

        auto *form = new QFormLayout(body());
        form->addRow(QStringLiteral("公司碼"), company);
        form->addRow(QStringLiteral("代號"), codeCondition);
        form->addRow(resultGrid);
        form->addRow(QStringLiteral("代號"), code);
        form->addRow(QStringLiteral("名稱"), name);
        form->addRow(QStringLiteral("數量"), qty);
        form->addRow(lines);

        setCompanyField(company, codeCondition);
        addConditionField(codeCondition);
        // The code is registered as the key, apart from name and quantity. It matches postEdits,
        // where an update uses the code to find the record and never changes it.
        addDataField(code, FieldRole::Key);
        addDataField(name);
        addDataField(qty);
        navigator = addNavigator(lines);
        form->addRow(navigator);
        setResult(&result, resultGrid);
    }

    // The widgets are children of body(), which deletes them; these pointers own nothing.
    QLineEdit *company, *codeCondition, *code, *name, *qty;
    QTableView *resultGrid;
    ravo::DetailGrid *lines;
    ravo::RecordNavigator *navigator;
    ravo::PagedQueryModel result;
    ravo::EditableRowsModel lineModel;
    // When set, postEdits fails after the lines are written and before the header, so a test can
    // see whether the line changes are rolled back.
    bool failPost = false;

protected:
    ravo::Db db() const { return ravo::Connections::instance().db(ravo::Connections::DBS0); }

    bool queryData(ravo::DbError *error) override
    {
        // The typed code is a prefix: "A1" finds A1 and A10, and an empty field finds every
        // record. The company field does not enter the statement.
        return result.setQuery(
            db(), QStringLiteral("select code, name, qty from wwitem where code like :code order by code"),
            {{QStringLiteral("code"), codeCondition->text() + QLatin1Char('%')}}, error);
    }

    QString lockKeyOf(int row) const override
    {
        return ravo::Db::text(result.value(row, QStringLiteral("code")));
    }

    void showRow(int row) override
    {
        // The code must be set before the lines are loaded, because their query takes its key from
        // this field.
        code->setText(ravo::Db::text(result.value(row, QStringLiteral("code"))));
        name->setText(ravo::Db::text(result.value(row, QStringLiteral("name"))));
        qty->setText(result.value(row, QStringLiteral("qty")).toString());
        lineModel.load(db(),
                       QStringLiteral("select code, seq, txt from wwline where code = :code order by seq"),
                       {{QStringLiteral("code"), code->text()}});
        // The code column stays read-only in the grid, since a line always takes its code from the
        // header when it is posted.
        lineModel.setEditableFields({QStringLiteral("seq"), QStringLiteral("txt")});
    }

    void prepareInsert() override
    {
        code->clear();
        name->clear();
        qty->clear();
        // A new record has no query to name the columns, so they are set by hand, in the order
        // that showRow loads them.
        lineModel.setFields({QStringLiteral("code"), QStringLiteral("seq"), QStringLiteral("txt")});
        lineModel.setEditableFields({QStringLiteral("seq"), QStringLiteral("txt")});
    }

    bool checkBeforeSave() override
    {
        // Tests the trimmed text because postEdits trims the key too; a code of blanks would
        // otherwise be stored as an empty key.
        if (code->text().trimmed().isEmpty()) {
            ravo::Prompter::current().warn(QStringLiteral("代號不可空白"));
            return false;
        }
        return true;
    }

    // Lines first, then the header, all inside the base's transaction.
    bool postEdits(const ravo::Db &db, ravo::DbError *error) override
    {
        const QString key = code->text().trimmed();
        for (const QVariantMap &gone : lineModel.removedRows()) {
            if (!db.run(QStringLiteral("delete from wwline where code = :code and seq = :seq"),
                        {{QStringLiteral("code"), key},
                         {QStringLiteral("seq"), gone.value(QStringLiteral("seq"))}},
                        error))
                return false;
        }
        // An edited line is found by the number it had when loaded. Changing 2 to 5 gives "set seq
        // = 5 ... where seq = 2"; searching for 5 would miss the row. An inserted line has no use
        // for old_seq.
        for (int row : lineModel.changedRows()) {
            const QVariantMap v = lineModel.rowValues(row);
            const ravo::Params p{
                {QStringLiteral("code"), key},
                {QStringLiteral("seq"), v.value(QStringLiteral("seq"))},
                {QStringLiteral("old_seq"), lineModel.originalValues(row).value(QStringLiteral("seq"))},
                {QStringLiteral("txt"), v.value(QStringLiteral("txt"))}};
            const bool ok =
                lineModel.rowState(row) == ravo::EditableRowsModel::RowState::Inserted
                    ? db.run(QStringLiteral("insert into wwline (code, seq, txt) values (:code, :seq, :txt)"),
                             p, error)
                    : db.run(QStringLiteral("update wwline set seq = :seq, txt = :txt where code = :code and "
                                            "seq = :old_seq"),
                             p, error);
            if (!ok)
                return false;
        }
        // Returning false is what tells the base to give up the transaction; the text set here
        // takes the place of a database error.
        if (failPost) {
            error->userMessage = QStringLiteral("測試: 表頭寫入失敗");
            return false;
        }
        // A quantity that is empty or not a number becomes 0, since toInt() returns 0 when it
        // cannot convert.
        const ravo::Params header{{QStringLiteral("code"), key},
                                  {QStringLiteral("name"), name->text()},
                                  {QStringLiteral("qty"), qty->text().toInt()}};
        if (mode() == ravo::WorkWindowRules::ModeAdd)
            return db.run(QStringLiteral("insert into wwitem (code, name, qty) values (:code, :name, :qty)"),
                          header, error);
        return db.run(QStringLiteral("update wwitem set name = :name, qty = :qty where code = :code"), header,
                      error);
    }

    void discardEdits() override
    {
        // The line model is reset first, then the current record is shown again from the result
        // and its lines are read anew. With no current record, as in an empty result, the fields
        // keep their text.
        lineModel.discardChanges();
        if (currentRow() >= 0)
            showRow(currentRow());
    }

    void editsSaved() override
    {
        // Marks the posted lines as unchanged before the base goes on. Otherwise they would still
        // count as changed, and the next save would insert the new ones a second time.
        lineModel.acceptChanges();
        WorkWindow::editsSaved();
    }
};
