/*
 * Runs two table models against real databases: PagedQueryModel over a 100000-row table, and
 * EditableRowsModel over a two-row sqlite table. The paged tests are data-driven, one run per
 * engine row, and take their table from a helper that builds it on first request and remembers its
 * connection name for later tests. They only select from that table, so they can share it and run
 * in any order. The editing test is one long sequence in which each block starts from the model
 * state the previous block left.
 */
#include "foundation/workwindow/EditableRowsModel.h"
#include "foundation/workwindow/PagedQueryModel.h"
#include "tests/common/TestDatabases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace ravo;

class TestWorkWindowModels : public QObject
{
    Q_OBJECT
    QHash<QString, QString> m_connections; // engine -> connection holding the big table

    // The name is stored only after the fill succeeds, so a later call for the same engine skips
    // the build and returns a Db made from that name.
    Db big(const QString &engine)
    {
        if (!m_connections.contains(engine)) {
            const QString name = QStringLiteral("big-") + engine;
            const Db db = test::openOrFail(test::freshDatabase(engine, QStringLiteral("wwbig")), name);
            db.run(QStringLiteral("create table big (k integer primary key, v varchar(20), n integer)"));
            DbError e;
            // The recursion stops after producing 100000 from i = 99999, so keys run from 1
            // without gaps. Ordered by k, zero-based row r therefore holds key r + 1, which the
            // row checks below depend on.
            const bool ok =
                db.run(QStringLiteral("with recursive seq(i) as (select 1 union all select i + 1 from seq "
                                      "where i < 100000) insert into big (k, v, n) "
                                      "select i, 'row ' || i, i % 7 from seq"),
                       {}, &e);
            if (!ok)
                qFatal("fill: %s", qPrintable(e.detail()));
            m_connections.insert(engine, name);
        }
        return Db(m_connections.value(engine));
    }

private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    // Qt Test finds test data by the name of the test plus _data, so each paged test needs its own
    // forwarder to this shared function.
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    void largeResultIsReadAPageAtATime_data() { engines_data(); }
    void largeResultIsReadAPageAtATime()
    {
        QFETCH(QString, engine);
        const Db db = big(engine);
        PagedQueryModel model;
        model.setPageSize(200);
        model.setMaxCachedPages(8);
        // n is k % 7 and never negative, so the filter exercises a bound parameter while keeping
        // all 100000 rows.
        QVERIFY(model.setQuery(db, QStringLiteral("select k, v, n from big where n >= :n order by k"),
                               {{"n", 0}}));
        QCOMPARE(model.rowCount(), 100000);
        QCOMPARE(model.fieldNames(), (QStringList{"k", "v", "n"}));
        QCOMPARE(model.cachedPageCount(), 1);
        QCOMPARE(model.data(model.index(99999, 1)).toString(), QStringLiteral("row 100000"));
        QCOMPARE(model.data(model.index(54320, 0)).toInt(), 54321);
        // The column was selected as lowercase v, so this lookup has to ignore case.
        QCOMPARE(model.value(0, QStringLiteral("V")).toString(), QStringLiteral("row 1"));
        // A stride of 1999 exceeds the page size of 200, so no two probes share a page. The 51
        // probes force old pages out if the limit of 8 is to hold.
        for (int row = 0; row < 100000; row += 1999)
            QCOMPARE(model.data(model.index(row, 0)).toInt(), row + 1);
        QVERIFY(model.cachedPageCount() <= 8);
    }

    void viewScrollsToTheEndWithoutReadingEverything_data() { engines_data(); }
    void viewScrollsToTheEndWithoutReadingEverything()
    {
        QFETCH(QString, engine);
        PagedQueryModel model;
        QVERIFY(model.setQuery(big(engine), QStringLiteral("select k, v from big order by k")));
        QTableView view;
        view.setObjectName(QStringLiteral("bigGrid"));
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QElapsedTimer t;
        t.start();
        for (int step = 0; step < 20; ++step) {
            // Multiplying before dividing matters: step / 19 alone would be 0 until the last step.
            // Step 19 lands exactly on the maximum, and grab() renders the view at each stop,
            // which makes it ask the model for the visible rows.
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() * step / 19);
            view.grab();
        }
        const QModelIndex last = view.indexAt(QPoint(5, view.viewport()->height() - 5));
        QVERIFY(last.isValid());
        QVERIFY(last.row() > 99900);
        QCOMPARE(last.data().toInt(), last.row() + 1);
        QVERIFY(model.cachedPageCount() <= 16);
    }

    void filtersAreBoundValues_data() { engines_data(); }
    void filtersAreBoundValues()
    {
        QFETCH(QString, engine);
        PagedQueryModel model;
        // Pasted into the SQL text, this value would close the literal and match every row. Bound,
        // it is compared as one string and matches none, yet the column is still reported.
        QVERIFY(model.setQuery(big(engine), QStringLiteral("select k from big where v = :v order by k"),
                               {{"v", QStringLiteral("row 5' or '1'='1")}}));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 1);
        QVERIFY(model.setQuery(big(engine), QStringLiteral("select k from big where v = :v order by k"),
                               {{"v", QStringLiteral("row 5")}}));
        QCOMPARE(model.rowCount(), 1);
    }

    void badStatementLeavesAnEmptyModel_data() { engines_data(); }
    void badStatementLeavesAnEmptyModel()
    {
        QFETCH(QString, engine);
        PagedQueryModel model;
        // A good result is loaded first, so the failing statement has to clear existing rows and
        // columns.
        QVERIFY(model.setQuery(big(engine), QStringLiteral("select k from big order by k")));
        DbError e;
        QVERIFY(!model.setQuery(big(engine), QStringLiteral("select nosuch from big order by k"), {}, &e));
        QVERIFY(e.isError());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void editsAreHeldUntilAcceptedOrDiscarded()
    {
        const Db db = test::openOrFail(test::freshDatabase(QStringLiteral("sqlite"), QStringLiteral("rows")),
                                       QStringLiteral("rows"));
        db.run(QStringLiteral("create table l (seq integer, txt varchar(10))"));
        db.run(QStringLiteral("insert into l values (1, 'a')"));
        db.run(QStringLiteral("insert into l values (2, 'b')"));
        EditableRowsModel m;
        QVERIFY(m.load(db, QStringLiteral("select seq, txt from l order by seq")));
        m.setEditableFields({QStringLiteral("txt")});
        QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!m.setData(m.index(0, 0), 9)); // not an editable column
        QVERIFY(!m.hasChanges());

        QVERIFY(m.setData(m.index(0, 1), QStringLiteral("A")));
        QCOMPARE(m.rowState(0), EditableRowsModel::RowState::Modified);
        QCOMPARE(m.originalValues(0).value(QStringLiteral("txt")).toString(), QStringLiteral("a"));
        // A preset seq does not stop the new row from counting as blank; setting txt afterwards
        // does.
        const int added = m.appendRow({{QStringLiteral("seq"), 3}});
        QVERIFY(m.isBlankNewRow(added));
        m.setValue(added, QStringLiteral("txt"), QStringLiteral("c"));
        QVERIFY(!m.isBlankNewRow(added));
        QVERIFY(m.removeRows(1, 1)); // loaded row "b"
        QCOMPARE(m.removedRows().size(), 1);
        QCOMPARE(m.removedRows().first().value(QStringLiteral("seq")).toInt(), 2);
        // Removing row 1 moved the appended row from index 2 to 1, so the list holds the modified
        // row 0 and the new row 1. The deleted row appears only in removedRows().
        QCOMPARE(m.changedRows(), (QList<int>{0, 1}));

        // Nothing of this reached the table.
        QCOMPARE(db.scalar(QStringLiteral("select txt from l where seq = 1")).toString(),
                 QStringLiteral("a"));

        m.discardChanges();
        QCOMPARE(m.rowCount(), 2);
        QVERIFY(!m.hasChanges());
        QCOMPARE(m.value(0, QStringLiteral("txt")).toString(), QStringLiteral("a"));
        QVERIFY(m.removedRows().isEmpty());

        m.setValue(1, QStringLiteral("txt"), QStringLiteral("B"));
        m.revertRow(1);
        QCOMPARE(m.value(1, QStringLiteral("txt")).toString(), QStringLiteral("b"));
        const int blank = m.appendRow();
        m.revertRow(blank); // a new line reverted is gone
        QCOMPARE(m.rowCount(), 2);

        // Accepting makes the current values the new baseline, so the discard that follows has
        // nothing to undo and B stays.
        m.setValue(1, QStringLiteral("txt"), QStringLiteral("B"));
        m.acceptChanges();
        QVERIFY(!m.hasChanges());
        m.discardChanges();
        QCOMPARE(m.value(1, QStringLiteral("txt")).toString(), QStringLiteral("B"));

        // Read-only overrides setEditableFields(): txt was editable at the start of this test.
        m.setReadOnly(true);
        QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));
    }
};

QTEST_MAIN(TestWorkWindowModels)
#include "tst_workwindowmodels.moc"
