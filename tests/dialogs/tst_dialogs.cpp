/*
 * Drives the message prompter, timed notice, option chooser and help window with simulated clicks,
 * keys and ticks, and checks what they show and return. A modal call blocks the test, so its input
 * is queued beforehand with whenModal() or a timer and runs inside the dialog's event loop; the
 * checks follow once the call returns. The help tests fill ssprog through a LibraryFixture and
 * repeat for each engine. The open help window, the help family and the settings outlive a single
 * test, so cleanup() puts them back after every row.
 */
#include "foundation/Prompter.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/dialogs/OptionChooser.h"
#include "foundation/dialogs/TimedNotice.h"
#include "platform/Settings.h"
#include "tests/library/LibraryFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace ravo;
using test::LibraryFixture;

namespace {

// Labels the row with engine and name, and fills the first column with the engine. The caller
// streams the other columns onto the returned reference, so "engine" has to be the first column
// its _data function declares.
QTestData &row(const QString &engine, const char *name)
{
    return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
}

// Searches descendants at any depth by object name and type, and gives null when none matches.
// Renaming a widget inside a dialog therefore breaks the lookups here.
template <typename T> T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

// Runs `action` once the modal loop that is about to start is running.
void whenModal(std::function<void()> action)
{
    // A zero timer fires on the next pass of an event loop, and the test runs none until it enters
    // the dialog. Call this before the blocking exec() or run(). Lambdas may capture locals by
    // reference, because the test's frame stays alive while the dialog blocks.
    QTimer::singleShot(0, qApp, std::move(action));
}

// On the indicator: a radio button only takes clicks on its indicator and its text.
void clickRadio(QRadioButton *b)
{
    // By default mouseClick() aims at the widget's centre, which can lie beyond the text when the
    // layout stretches the button. A button 20 pixels high is hit at (8, 10).
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// helpEditing() both stores this as the setting and types it into the window. It has to contain
// letters, since one row types its lower-case form and expects a refusal.
const QString kOperatorCode = QStringLiteral("OPCODE7");

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    // A timer that ticks while a message box is open (the box runs its own event loop) and meets the
    // same failure again must not stack a second identical box behind the first; another text or a
    // question still comes.
    void anOpenMessageIsNotStackedAgain()
    {
        WidgetPrompter prompter;
        const QString lost = QStringLiteral("與資料庫的連線中斷, 請稍後再試!");
        int boxesSeen = 0;
        QList<Prompter::Answer> repeats;
        QTimer tick;
        tick.setInterval(30);
        // Runs inside the event loop of the box that the outer show() below opens. The first three
        // ticks repeat the message and record the answer; the fourth stops the timer and accepts
        // the box, which lets the outer show() return.
        connect(&tick, &QTimer::timeout, this, [&] {
            QList<QMessageBox *> boxes;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    boxes << box;
            }
            boxesSeen = qMax(boxesSeen, int(boxes.size()));
            if (repeats.size() < 3) {
                // The same text is already on screen, so this call is expected to answer Ok at
                // once instead of blocking inside the timer handler.
                repeats << prompter.show(lost, Prompter::Ok, Prompter::Error, QString());
                return;
            }
            tick.stop();
            for (QMessageBox *box : boxes)
                box->accept();
        });
        tick.start();
        QCOMPARE(prompter.show(lost, Prompter::Ok, Prompter::Error, QString()), Prompter::Ok);
        QCOMPARE(repeats, (QList<Prompter::Answer>{Prompter::Ok, Prompter::Ok, Prompter::Ok}));
        QCOMPARE(boxesSeen, 1);

        // Once closed, the same message shows again.
        QTimer::singleShot(50, this, [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    box->accept();
            }
        });
        // A suppressed message would return at once, so the elapsed time proves that the box
        // really opened: the timer closes it after 50 ms. The limit of 40 leaves 10 ms of slack.
        QElapsedTimer shown;
        shown.start();
        prompter.show(lost, Prompter::Ok, Prompter::Error, QString());
        QVERIFY(shown.elapsed() >= 40);
    }
    // Qt Test calls this after each row, also after a failed one. Without it, a help window,
    // family or setting left by one row would influence the next.
    void cleanup()
    {
        HelpWindow::closeCurrent();
        HelpText::setHelpFamily(QString());
        Settings::instance().reset();
    }

    // --- Timed notice --------------------------------------------------------------------------

    void noticeHeading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("heading");
        QTest::newRow("lock notice") << "TABLE :  imitem"
                                     << "資料鎖定訊息";
        QTest::newRow("time-out notice") << "逾時:本功能已經逾時使用!\r\n即將自動關閉."
                                         << "逾時通知";
        // The time-out word selects its own heading when it begins the text; further in, as here,
        // the notice keeps the lock heading.
        QTest::newRow("time-out word later in the text") << "注意 逾時:"
                                                         << "資料鎖定訊息";
    }
    void noticeHeading()
    {
        QFETCH(QString, text);
        QFETCH(QString, heading);
        TimedNotice notice(text);
        QCOMPARE(notice.windowTitle(), QStringLiteral("訊息"));
        QCOMPARE(child<QLabel>(&notice, "headingLabel")->text(), heading);
        QCOMPARE(child<QLabel>(&notice, "messageLabel")->text(), text);
        QCOMPARE(child<QLabel>(&notice, "hintLabel")->text(),
                 QStringLiteral("※如果要繼續執行請按<繼續> , 否則15秒後會自動結束離開"));
    }

    // Calls tick() directly instead of waiting for real seconds. The text is read before each
    // tick, so the first pass reads 15, the second 14 and the fifteenth 1; that last tick takes
    // the count to 0 and closes the notice with Abort. An early close would show up as fewer than
    // 15 recorded texts.
    void noticeLeftAloneClosesAfter15Ticks()
    {
        TimedNotice notice(QStringLiteral("TABLE :  imitem"));
        QStringList countdown;
        whenModal([&] {
            for (int i = 0; i < 15 && notice.isVisible(); ++i) {
                countdown << notice.countdownText();
                notice.tick();
            }
            // Still open after 15 ticks would hang the test: close it the other way and fail below.
            if (notice.isVisible())
                notice.done(TimedNotice::Continue);
        });
        QCOMPARE(notice.run(), int(TimedNotice::Abort));
        QCOMPARE(countdown.size(), 15);
        QCOMPARE(countdown.first(), QStringLiteral("15秒後自動中斷  15"));
        QCOMPARE(countdown.at(1), QStringLiteral("15秒後自動中斷  14"));
        QCOMPARE(countdown.last(), QStringLiteral("15秒後自動中斷  1"));
        QCOMPARE(notice.count(), 0);
    }

    // Pins the other side of the limit: after 14 ticks the count stands at 1 and the notice must
    // still be open for the click on Continue. The same object then runs again, which shows that a
    // closed notice can be reused.
    void noticeStaysOpenFor14Ticks()
    {
        TimedNotice notice(QStringLiteral("x"));
        bool openAfter14 = false;
        whenModal([&] {
            for (int i = 0; i < 14; ++i)
                notice.tick();
            openAfter14 = notice.isVisible();
            QTest::mouseClick(child<QPushButton>(&notice, "continueButton"), Qt::LeftButton);
        });
        QCOMPARE(notice.run(), int(TimedNotice::Continue));
        QVERIFY(openAfter14);
        // Closing resets the count: the next showing starts from 15 again.
        QCOMPARE(notice.count(), 0);
        whenModal([&] {
            // The flag is reused for the second showing and now records whether the countdown text
            // is back at 15. Escape has to count as Abort.
            openAfter14 = notice.countdownText() == QStringLiteral("15秒後自動中斷  15");
            QTest::keyClick(&notice, Qt::Key_Escape);
        });
        QCOMPARE(notice.run(), int(TimedNotice::Abort));
        QVERIFY(openAfter14);
    }

    void noticeButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("繼續") << "continueButton" << 0;
        QTest::newRow("中斷執行") << "abortButton" << 1;
    }
    void noticeButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        // Through the library's entry point, as the lock operations use it.
        setTimedNoticeHandler(nullptr);
        // showTimedNotice() returns just a number, so the dialog is found as the active modal
        // widget. The tick before the click shows that a running countdown does not change the
        // button's result.
        whenModal([&] {
            auto *notice = qobject_cast<TimedNotice *>(QApplication::activeModalWidget());
            QVERIFY(notice);
            notice->tick();
            QTest::mouseClick(notice->findChild<QPushButton *>(button), Qt::LeftButton);
        });
        QCOMPARE(showTimedNotice(QStringLiteral("TABLE :  imitem")), result);
    }

    // --- Option chooser ------------------------------------------------------------------------

    void optionChooser()
    {
        OptionChooser chooser;
        chooser.setOptions(
            {QStringLiteral("訂單查詢"), QStringLiteral("出貨查詢"), QStringLiteral("對帳單")});
        QCOMPARE(child<QGroupBox>(&chooser, "optionGroup")->title(), QStringLiteral("功能項選擇"));
        QCOMPARE(chooser.findChildren<QRadioButton *>().size(), 3);
        // Object names count from 0, so option1 is the second entry and gives index 1. No other
        // button is pressed, so exec() returning shows that the choice alone closes the dialog.
        whenModal([&] { clickRadio(child<QRadioButton>(&chooser, "option1")); });
        chooser.exec();
        QCOMPARE(chooser.chosenIndex(), 1);
        QVERIFY(!chooser.isVisible());

        // Closed without a choice: -1, also after an earlier choice.
        whenModal([&] { QTest::keyClick(&chooser, Qt::Key_Escape); });
        // The same chooser runs a second time, so the index 1 of the first run has to become -1
        // and its button unchecked; otherwise a cancelled dialog would report the old choice.
        chooser.exec();
        QCOMPARE(chooser.chosenIndex(), -1);
        QVERIFY(!child<QRadioButton>(&chooser, "option1")->isChecked());

        // New entries replace the old ones.
        chooser.setOptions({QStringLiteral("甲"), QStringLiteral("乙")});
        // Counted with no event loop since setOptions(), so the three old buttons must be gone at
        // once. Had they only been marked for deferred deletion, they would still be children and
        // the count would be 5.
        QCOMPARE(chooser.findChildren<QRadioButton *>().size(), 2);
        whenModal([&] { clickRadio(child<QRadioButton>(&chooser, "option0")); });
        chooser.exec();
        QCOMPARE(chooser.chosenIndex(), 0);
    }

    // choose() returns only the index, so the test reaches its dialog through the active modal
    // widget. Closing the window has to give -1, the same as Escape.
    void optionChooserStatic()
    {
        whenModal([] {
            auto *chooser = qobject_cast<OptionChooser *>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            chooser->close();
        });
        QCOMPARE(OptionChooser::choose({QStringLiteral("甲"), QStringLiteral("乙")}), -1);
    }

    // --- Help window ---------------------------------------------------------------------------

    void helpSource_data()
    {
        // Expected texts name their source as database, program and column: co-ordp-2 is the
        // company database, program ordp, hlp_desc2, and ce-msg_voe-1 is the central one with
        // hlp_desc. Store type 0 leads to the first column and 1 to the second. The two message
        // programs and the families voe, vman, bdk and mail lead to the central database; pos does
        // not.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("storeType");
        QTest::addColumn<QString>("shown");
        for (const QString &engine : test::engines()) {
            row(engine, "company program shows its instructions") << "ordp"
                                                                  << ""
                                                                  << "1"
                                                                  << "co-ordp-2";
            row(engine, "vendor company (store type 0) sees hlp_desc") << "ordp"
                                                                       << ""
                                                                       << "0"
                                                                       << "co-ordp-1";
            row(engine, "notice texts come from the central database") << "msg_voe"
                                                                       << ""
                                                                       << "1"
                                                                       << "ce-msg_voe-1";
            row(engine, "notice texts for a vendor company") << "msg_vman"
                                                             << ""
                                                             << "0"
                                                             << "ce-msg_vman-1";
            row(engine, "family voe reads centrally") << "ordp"
                                                      << "voe"
                                                      << "1"
                                                      << "ce-ordp-2";
            row(engine, "family vman reads centrally") << "ordp"
                                                       << "vman"
                                                       << "1"
                                                       << "ce-ordp-2";
            row(engine, "family bdk reads centrally") << "ordp"
                                                      << "bdk"
                                                      << "1"
                                                      << "ce-ordp-2";
            row(engine, "family mail reads centrally") << "ordp"
                                                       << "mail"
                                                       << "1"
                                                       << "ce-ordp-2";
            row(engine, "family voe, vendor company") << "ordp"
                                                      << "voe"
                                                      << "0"
                                                      << "ce-ordp-1";
            row(engine, "other family reads the company") << "ordp"
                                                          << "pos"
                                                          << "1"
                                                          << "co-ordp-2";
            // helpSource() inserts no record for nosuch, so this row covers a missing one: the
            // window must still open, and without a prompt.
            row(engine, "no row") << "nosuch"
                                  << ""
                                  << "1"
                                  << "";
        }
    }
    void helpSource()
    {
        QFETCH(QString, engine);
        QFETCH(QString, program);
        QFETCH(QString, family);
        QFETCH(QString, storeType);
        QFETCH(QString, shown);
        LibraryFixture f(engine, QStringLiteral("help"), true);
        // Both databases get the same three programs, but each column holds a different text.
        // Reading the wrong database or column therefore shows a wrong text instead of passing by
        // chance.
        for (const auto &[db, tag] : {std::pair{f.central(), "ce"}, std::pair{f.company(), "co"}}) {
            for (const char *p : {"ordp", "msg_voe", "msg_vman"})
                LibraryFixture::exec(
                    db,
                    QStringLiteral("insert into ssprog (program_id, hlp_desc, hlp_desc2, hlp_desc3) "
                                   "values (:p, :d1, :d2, :d3)"),
                    {{"p", p},
                     {"d1", QStringLiteral("%1-%2-1").arg(tag, p)},
                     {"d2", QStringLiteral("%1-%2-2").arg(tag, p)},
                     {"d3", QStringLiteral("%1-%2-3").arg(tag, p)}});
        }
        SessionContext::current().store_type = storeType;
        HelpText::setHelpFamily(family);
        HelpWindow *w = HelpWindow::open(program, QStringLiteral("說明"));
        QCOMPARE(w->windowTitle(), QStringLiteral("說明"));
        QCOMPARE(w->shownText(), shown);
        QVERIFY(f.prompter.texts.isEmpty());
    }

    void helpButtonsAndOneWindowAtATime_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void helpButtonsAndOneWindowAtATime()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("helpone"));
        LibraryFixture::exec(f.company(),
                             QStringLiteral("insert into ssprog (program_id, hlp_desc, hlp_desc2, hlp_desc3) "
                                            "values ('ordp', 'vendor', 'how to', 'store rules')"));
        // QPointer turns null when its window is deleted, which is how the test sees when each
        // window is freed.
        QPointer<HelpWindow> first = HelpWindow::open(QStringLiteral("ordp"), QStringLiteral("一"));
        QCOMPARE(SessionContext::current().help_open, QStringLiteral("Y"));
        QVERIFY(first->isVisible());
        QTest::mouseClick(child<QPushButton>(first, "storeRulesButton"), Qt::LeftButton);
        QCOMPARE(first->shownText(), QStringLiteral("store rules"));
        QTest::mouseClick(child<QPushButton>(first, "instructionsButton"), Qt::LeftButton);
        QCOMPARE(first->shownText(), QStringLiteral("how to"));

        // Opening again replaces the first window, which is freed at once.
        QPointer<HelpWindow> second = HelpWindow::open(QStringLiteral("ordp"), QStringLiteral("二"), false);
        // The test runs no event loop between open() and this check, so a first window left to
        // deleteLater() would still exist here.
        QVERIFY(first.isNull());
        QCOMPARE(HelpWindow::current(), second.data());
        QCOMPARE(QApplication::topLevelWidgets().count(second.data()), 1);
        QVERIFY(!child<QPushButton>(second, "instructionsButton")->isVisible());
        QVERIFY(!child<QPushButton>(second, "storeRulesButton")->isVisible());
        QVERIFY(child<QPushButton>(second, "closeButton")->isVisible());
        // Closing the first window must not clear the flag on behalf of the second, so it still
        // has to read Y after the swap.
        QCOMPARE(SessionContext::current().help_open, QStringLiteral("Y"));

        QTest::keyClick(second, Qt::Key_Escape);
        // After Escape the deletion may wait for the event loop, so this retries while events are
        // processed. The two checks below come after it because they describe the state once the
        // window is gone.
        QTRY_VERIFY(second.isNull());
        QCOMPARE(HelpWindow::current(), nullptr);
        QCOMPARE(SessionContext::current().help_open, QString());
    }

    void helpEditing_data()
    {
        // Editing needs sa set to Y together with a typed code that equals the setting, letter
        // case included. The wrong-code, lower-case and non-sa rows each break one of these
        // conditions.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sa");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("allowed");
        for (const QString &engine : test::engines()) {
            row(engine, "operator code and sa user") << "Y" << kOperatorCode << kOperatorCode << true;
            row(engine, "wrong code") << "Y"
                                      << "OPCODE8" << kOperatorCode << false;
            row(engine, "code in lower case") << "Y" << kOperatorCode.toLower() << kOperatorCode << false;
            row(engine, "not an sa user") << "N" << kOperatorCode << kOperatorCode << false;
            row(engine, "no code configured") << "Y"
                                              << ""
                                              << "" << false;
        }
    }
    void helpEditing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sa);
        QFETCH(QString, code);
        QFETCH(QString, setting);
        QFETCH(bool, allowed);
        LibraryFixture f(engine, QStringLiteral("helpedit"));
        Settings::instance().set(QStringLiteral("operator/help_editor_code"), setting);
        SessionContext::current().sa_yn = sa;
        LibraryFixture::exec(f.company(),
                             QStringLiteral("insert into ssprog (program_id, hlp_desc2, hlp_desc3) "
                                            "values ('ordp', 'old text', 'rules')"));
        HelpWindow *w = HelpWindow::open(QStringLiteral("ordp"), QStringLiteral("說明"));
        auto *edit = child<QPushButton>(w, "editButton");
        auto *save = child<QPushButton>(w, "saveButton");
        auto *panel = child<QWidget>(w, "codePanel");
        // The editing controls stay hidden at first for an entitled user too, until the code has
        // been confirmed.
        QVERIFY(!edit->isVisible() && !save->isVisible() && !panel->isVisible());

        // The context menu's "修改(&E)" opens the code panel.
        QStringList menuEntries;
        // The context menu runs its own event loop, so this handler is queued before the event is
        // sent. Calling trigger() does not close the menu, so close() is needed for sendEvent() to
        // return.
        QTimer::singleShot(0, qApp, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *a : menu->actions())
                menuEntries << a->text();
            menu->actions().value(0)->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), w->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(w, &event);
        QCOMPARE(menuEntries, QStringList{QStringLiteral("修改(&E)")});
        QVERIFY(panel->isVisible());
        QTest::keyClicks(child<QLineEdit>(w, "operatorCodeEdit"), code);
        QTest::mouseClick(child<QPushButton>(w, "confirmCodeButton"), Qt::LeftButton);
        QCOMPARE(edit->isVisible(), allowed);
        QCOMPARE(save->isVisible(), allowed);
        QCOMPARE(child<QLineEdit>(w, "operatorCodeEdit")->text(), QString());
        if (!allowed) {
            // Hiding the buttons is not enough: called directly, startEditing() and saveText()
            // must refuse on their own.
            w->startEditing();
            QVERIFY(!w->isEditing());
            QVERIFY(!w->saveText());
            return;
        }
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(w->isEditing());
        auto *text = child<QPlainTextEdit>(w, "helpText");
        text->selectAll();
        QTest::keyClicks(text, QStringLiteral("new text"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!w->isEditing());
        // Read back from the database rather than the window, to show that the save reached
        // hlp_desc2. The check after it covers hlp_desc3, which the save must leave as it was.
        QCOMPARE(Db::text(f.company().scalar(
                     QStringLiteral("select hlp_desc2 from ssprog where program_id = 'ordp'"))),
                 QStringLiteral("new text"));
        QCOMPARE(Db::text(f.company().scalar(
                     QStringLiteral("select hlp_desc3 from ssprog where program_id = 'ordp'"))),
                 QStringLiteral("rules"));
    }
};

// QTEST_MAIN creates the QApplication that the dialogs need. The .moc include has to follow the
// class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
