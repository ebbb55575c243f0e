// The company windows driven as a user drives them: the company data's edit under its lock, the
// pick-up password panel, the registration change request from F3 to the printed application and
// the exit checks, and the portal's chooser opening the request window.

#include "CompanyFixture.h"

#include "company/CompanyDataWindow.h"
#include "company/PickupPasswordWindow.h"
#include "company/RegistrationChangeWindow.h"
#include "foundation/dialogs/OptionChooser.h"
#include "lobby/LobbyMainWindow.h"
#include "lobby/launch/LaunchPanel.h"
#include "platform/Settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::company;
using test::CompanyFixture;

namespace {

// Shared by the _data slots. The column has to exist before rows are added, and its name must
// match the one the tests pass to QFETCH. Qt Test then runs the test once per row, and every run
// builds its own CompanyFixture for that engine.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Returns the text of a PDF with all white space removed, so expected strings must be written
// without blanks. The "-" argument sends the text to standard output. If the tool gives no output,
// the result is empty and the caller's contains() checks fail.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    // pdftotext adds or drops blanks between CJK characters and digits; compare without any.
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s+")));
}

// Parent of the timers made by whenModal and the context of their connections. A timer whose
// window has not come up yet stays a child here, which is how cleanup() reaches it.
QObject &watchers()
{
    static QObject holder;
    return holder;
}

// Acts on the first modal window of type T once it is up.
template <typename T> void whenModal(std::function<void(T *)> action)
{
    // Must be armed before the click that opens the window: a modal window holds that click in its
    // own event loop, and the timer fires from inside that loop.
    auto *timer = new QTimer(&watchers());
    QObject::connect(timer, &QTimer::timeout, &watchers(), [timer, action] {
        // With no modal window up, or one of another type, the cast gives null and the timer keeps
        // polling. Watchers for different types can therefore wait side by side.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because the action may process events itself and a
            // further tick would run it a second time.
            timer->stop();
            // Deleted later, not at once: this lambda runs from the timer's own signal, and
            // deleting the timer here would destroy the lambda together with its captured action
            // while it is still in use.
            timer->deleteLater();
            action(w);
        }
    });
    timer->start(20);
}

// Every control of the window's own area carries a name and an accessible name.
void checkNames(QWidget *window)
{
    // The search covers children at every depth. A failing QVERIFY2 returns from this helper and
    // not from the calling test, so the caller still goes on to its next window.
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(child) || qobject_cast<QLabel *>(child) ||
            qobject_cast<QPushButton *>(child) || qobject_cast<QComboBox *>(child) ||
            qobject_cast<QTableView *>(child) || qobject_cast<QGroupBox *>(child)) {
            // The line edit inside a combo box belongs to the combo box.
            if (qobject_cast<QComboBox *>(child->parentWidget()))
                continue;
            // The object name is checked first because the next check uses it as its failure
            // message. Here it may be empty, so the message gives the class name instead.
            QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
            QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
        }
    }
}

} // namespace

// Every test declares its fixture before its windows, so the windows are destroyed first and the
// fixture outlives them. The tests share no database state through members; the PDF folder is the
// one member and is renewed for every run.
class TestCompanyWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every data row, not just once per test, so a PDF count of 1 refers to the
    // current row alone.
    void init() { m_pdf = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        for (QObject *w : watchers().children())
            delete w;
        // Destroying the QTemporaryDir deletes the folder and the PDFs in it.
        m_pdf.reset();
    }

    // Has no _data slot and runs on sqlite alone. The windows need not be shown, since
    // findChildren also returns hidden widgets.
    void everyWidgetHasAName()
    {
        CompanyFixture f(QStringLiteral("sqlite"), QStringLiteral("cw-names"));
        CompanyDataWindow data;
        PickupPasswordWindow passwords;
        RegistrationChangeWindow request;
        for (QWidget *w : std::initializer_list<QWidget *>{&data, &passwords, &request})
            checkNames(w);
    }

    void companyDataEdit_data() { engineRows(); }
    // Follows one edit through query, F3, a pick from a list and save. The lock row in sslock has
    // to be there between F3 and the save and gone afterwards.
    void companyDataEdit()
    {
        QFETCH(QString, engine);
        CompanyFixture f(engine, QStringLiteral("cw-data"));
        CompanyDataWindow w;
        w.show();
        QCOMPARE(w.companyCondition()->text(), CompanyFixture::Supplier);
        QVERIFY(w.companyCondition()->isReadOnly() && w.nameCondition()->isReadOnly());
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("計選出: 1 筆 "));
        QCOMPARE(w.field(QStringLiteral("fcty_name"))->text(), QStringLiteral("大同食品股份有限公司"));
        QVERIFY(!w.keyAction(9)->isVisible());

        // Typing before F3 is refused.
        QTest::keyClicks(w.field(QStringLiteral("comp_type")), QStringLiteral("0"));
        // Comparing the whole list also proves that the single keystroke raised exactly one
        // prompt.
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請先按  F3 修改")});

        // Triggers the action directly instead of sending a key press, so the test does not depend
        // on which widget has the focus.
        w.keyAction(3)->trigger();
        QCOMPARE(w.mode(), QStringLiteral("E"));
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("修改資料"));
        // isVisibleTo() asks whether the label would show along with the window, whatever the
        // window's own state on screen.
        QVERIFY(w.hintLabel()->isVisibleTo(&w));
        for (const char *open : {"comp_type", "trade_type", "area_code", "circle_code"})
            QVERIFY2(!w.field(QString::fromLatin1(open))->isReadOnly(), open);
        for (const char *shut : {"fcty_name", "unit_no", "comp_addr", "comp_class"})
            QVERIFY2(w.field(QString::fromLatin1(shut))->isReadOnly(), shut);
        // Picking from the list writes the code.
        QComboBox *trade = w.codeList(QStringLiteral("trade_type"));
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the test emits it on the next line to stand for the click in the list.
        trade->setCurrentIndex(trade->findData(QStringLiteral("B")));
        Q_EMIT trade->activated(trade->currentIndex());
        QCOMPARE(w.field(QStringLiteral("trade_type"))->text(), QStringLiteral("B"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from sslock where table_id = 'imfcty'")).toInt(), 1);

        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(w.mode(), QStringLiteral("Q"));
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("存檔成功"));
        QCOMPARE(f.text(QStringLiteral("select trade_type from imfcty")), QStringLiteral("B"));
        QCOMPARE(f.text(QStringLiteral("select mod_date from imfcty")), QStringLiteral("1151214"));
        // Counts without a table filter, so a lock left behind under another table_id would fail
        // here too.
        QCOMPARE(f.value(QStringLiteral("select count(*) from sslock")).toInt(), 0);
        w.close();
    }

    void pickupPasswordPanel_data() { engineRows(); }
    // Covers the query rules, moving between stores, a refused change and an accepted one. The
    // later steps build on what earlier ones left in the fields and in the prompter.
    void pickupPasswordPanel()
    {
        QFETCH(QString, engine);
        CompanyFixture f(engine, QStringLiteral("cw-pwd"));
        PickupPasswordWindow w;
        w.show();
        // With no condition filled in, the refusal goes to the status panel. The prompter list
        // checked after the next query holds one text, which shows that this click raised no
        // prompt.
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("請輸入明確的查詢資料範圍"));
        // Without a wildcard the condition is matched as a whole, so 1101 finds nothing, while
        // 1101% below finds the two stores whose numbers begin with it, such as 110102.
        QTest::keyClicks(w.storeCondition(), QStringLiteral("1101"));
        QTest::keyClick(w.storeCondition(), Qt::Key_Return);
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("找不到資料")});
        w.storeCondition()->setText(QStringLiteral("1101%"));
        QTest::keyClick(w.storeCondition(), Qt::Key_Return);
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("計選出: 2 筆 "));
        QCOMPARE(w.linkField(QStringLiteral("bran_comp"))->text(), CompanyFixture::StoreA);
        QCOMPARE(w.linkField(QStringLiteral("bran_bname"))->text(), QStringLiteral("好鄰居一店"));
        // No password reaches the screen.
        for (QLineEdit *e : w.findChildren<QLineEdit *>())
            QVERIFY2(e->text() != CompanyFixture::Password, qPrintable(e->objectName()));

        w.keyAction(8)->trigger();
        QCOMPARE(w.linkField(QStringLiteral("bran_comp"))->text(), CompanyFixture::StoreB);
        f.prompter.texts.clear();
        // 0102 has four characters and falls short of the five required, while 7788a has exactly
        // five. The old password is thus what causes the refusal, and the focus goes back to its
        // field.
        QTest::keyClicks(w.oldPasswordField(), QStringLiteral("0102"));
        QTest::keyClicks(w.newPasswordField(), QStringLiteral("7788a"));
        QTest::keyClicks(w.confirmationField(), QStringLiteral("7788a"));
        QTest::mouseClick(w.changeButton(), Qt::LeftButton);
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請至少輸入 5 碼!")});
        QCOMPARE(w.focusWidget(), w.oldPasswordField());

        // Gives store 110102 a five-character password in the database, so that the old password
        // typed next meets the length rule and agrees with the stored one.
        f.exec(f.owner(), QStringLiteral("update fctycomp set pwd = '01025' where bran_comp = '110102'"));
        w.oldPasswordField()->setText(QStringLiteral("01025"));
        // Both readings come from the fixture's clock, which lets the test expect exactly one
        // second. The new password and its confirmation still hold 7788a from the refused attempt
        // and are not typed again.
        const QDateTime before = f.clock.pcNow();
        QTest::mouseClick(w.changeButton(), Qt::LeftButton);
        // The list was not cleared after the refusal, so a size of 1 means that the successful
        // change added no prompt.
        QCOMPARE(f.prompter.texts.size(), 1);
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("修改成功."));
        // The note beside the button goes after a second.
        QCOMPARE(before.secsTo(f.clock.pcNow()), 1);
        QCOMPARE(w.changedLabel()->text(), QString());
        QCOMPARE(f.linkValue(QStringLiteral("pwd"), CompanyFixture::StoreB), QStringLiteral("7788a"));
        // The change must touch the current store's row alone; the other store keeps its password.
        QCOMPARE(f.linkValue(QStringLiteral("pwd"), CompanyFixture::StoreA), CompanyFixture::Password);
        w.close();
    }

    void requestFromF3ToExit_data() { engineRows(); }
    // Takes an existing request through F3, a save and two attempts to leave: the first is held
    // back by the links, the second closes the window.
    void requestFromF3ToExit()
    {
        QFETCH(QString, engine);
        CompanyFixture f(engine, QStringLiteral("cw-ask"));
        // The request is in place before the window opens and its verify_ok reads Y, which gives
        // F3 a value to clear.
        f.request(QStringLiteral("Y"), QStringLiteral("Y"));
        RegistrationChangeWindow w;
        w.show();
        // Opening runs the query at once.
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("計選出: 1 筆 "));
        QCOMPARE(w.currentField(QStringLiteral("fcty_name"))->text(), QStringLiteral("大同食品股份有限公司"));
        QCOMPARE(w.reviewField(QStringLiteral("verify_ok"))->text(), QStringLiteral("Y"));
        QCOMPARE(w.linkModel()->rowCount(), 2);

        QTest::keyClicks(w.requestedField(QStringLiteral("ord_addr")), QStringLiteral("a"));
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請先按  F3 異動輸入")});
        f.prompter.texts.clear();

        w.keyAction(3)->trigger();
        QCOMPARE(w.mode(), QStringLiteral("E"));
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("異動輸入"));
        QCOMPARE(w.focusWidget(), w.requestedField(QStringLiteral("fcty_name")));
        // F3 empties the review field on screen; the stored value is checked after the save.
        QCOMPARE(w.reviewField(QStringLiteral("verify_ok"))->text(), QString());
        // The lock is taken under imfcty, the same table_id that the company data window uses for
        // its edit.
        QCOMPARE(
            f.value(QStringLiteral(
                        "select count(*) from sslock where table_id = 'imfcty' and key_value = '200010'"))
                .toInt(),
            1);
        // QTest::keyClicks sends characters as Latin-1 keys, which Chinese text does not survive,
        // so insert() puts it in at the cursor.
        w.requestedField(QStringLiteral("ord_addr"))->insert(QStringLiteral("台北市大安區信義路四段1號"));
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(w.statusPanel()->text(), QStringLiteral("存檔成功"));
        // An address change sets type2_upd and leaves type1_upd empty. The name change in
        // nameChangePrintsTheApplication sets type1_upd, and that is the case where the exit
        // offers to print.
        QCOMPARE(f.ask(QStringLiteral("type1_upd")), QString());
        QCOMPARE(f.ask(QStringLiteral("type2_upd")), QStringLiteral("Y"));
        QCOMPARE(f.ask(QStringLiteral("verify_ok")), QString());
        QCOMPARE(f.ask(QStringLiteral("start_using")), QString());
        QCOMPARE(f.value(QStringLiteral("select count(*) from sslock")).toInt(), 0);

        // The links are not chosen yet: the exit sends the user to the grid.
        w.setLinkValue(0, QStringLiteral("y"));
        QCOMPARE(w.linkModel()->item(0, 2)->text(), QStringLiteral("Y"));
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(f.prompter.texts,
                 QStringList{QStringLiteral("請選擇需要同步更新的分店! 請在 Y/N 欄位輸入 Y 或 N ")});
        QCOMPARE(w.linkGrid()->currentIndex().row(), 0);
        QCOMPARE(w.linkGrid()->currentIndex().column(), 2);
        f.prompter.texts.clear();
        // Select all writes to the database at once: the other store's value is read back with no
        // save in between.
        QTest::mouseClick(w.selectAllButton(), Qt::LeftButton);
        QCOMPARE(f.linkValue(QStringLiteral("same_addr_yn"), CompanyFixture::StoreB), QStringLiteral("Y"));
        // Only non-reviewed changes: nothing to print, the window closes.
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(f.prompter.texts, QStringList{});
    }

    void nameChangePrintsTheApplication_data() { engineRows(); }
    // Changes name, type and number, then accepts the print prompt on exit and reads the resulting
    // PDF back as text.
    void nameChangePrintsTheApplication()
    {
        QFETCH(QString, engine);
        // Checked up front so that a machine without the tool fails with this message and not
        // later with an empty text.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed to read the application back");
        CompanyFixture f(engine, QStringLiteral("cw-form"));
        // Settings is shared by the whole process and keeps the value after the test, so each test
        // that prints sets its own folder before doing so.
        Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdf->path());
        // Together the two updates give every link an answer, N or Y, so the exit goes on to the
        // print prompt instead of sending the user to the grid.
        f.exec(f.owner(), QStringLiteral("update fctycomp set same_addr_yn = 'N'"));
        f.exec(f.owner(),
               QStringLiteral("update fctycomp set same_addr_yn = 'Y' where bran_comp = '110101'"));
        RegistrationChangeWindow w;
        w.show();
        // A company without a request shows no links until its first save.
        QCOMPARE(w.linkModel()->rowCount(), 0);
        w.keyAction(3)->trigger();
        w.requestedField(QStringLiteral("fcty_name"))->insert(QStringLiteral("大同實業股份有限公司"));
        QTest::keyClicks(w.requestedField(QStringLiteral("comp_type")), QStringLiteral("02"));
        // With the weights 1,2,1,2,1,2,4,1 the digits give 1, then 7 x 4 = 28, then 8. The digits
        // of 28 add up to 10, which may count as 1 or 0 when the seventh digit is 7. Counted as 1,
        // the sum is 1 + 1 + 8 = 10 and the number passes; plain addition would give 19.
        QTest::keyClicks(w.requestedField(QStringLiteral("unit_no")), QStringLiteral("10000078"));
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        // The number is valid through the 7th-digit rule: no warning.
        QCOMPARE(f.prompter.texts, QStringList{});
        QCOMPARE(f.ask(QStringLiteral("type1_upd")), QStringLiteral("Y"));
        QCOMPARE(w.linkModel()->rowCount(), 2);

        // Queued before close(), because the prompt is raised and answered while close() is still
        // running.
        f.prompter.answerNext(Prompter::Yes);
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請備妥印表機, 列印申請單?")});
        const QStringList pdfs = QDir(m_pdf->path()).entryList({QStringLiteral("oe103a-*.pdf")});
        QCOMPARE(pdfs.size(), 1);
        const QString text = pdfText(QDir(m_pdf->path()).filePath(pdfs.first()));
        // Old and new values must both be printed, such as 04595257 and 10000078. A code and its
        // name run together, as in 02飲料製造, because pdfText() removes the blanks.
        for (const QString &expected :
             {QStringLiteral("公司註冊資料異動申請"), QStringLiteral("申請日期:1151213"),
              QStringLiteral("原始"), QStringLiteral("異動"), QStringLiteral("大同食品股份有限公司"),
              QStringLiteral("大同實業股份有限公司"), QStringLiteral("1工廠"), QStringLiteral("01食品製造"),
              QStringLiteral("02飲料製造"), QStringLiteral("04595257"), QStringLiteral("10000078"),
              QStringLiteral("決行"), QStringLiteral("初審"), QStringLiteral("主辦"),
              QStringLiteral("公司印章"), QStringLiteral("負責人印章")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
        // Printing also leaves the company's number in oe103t1 of the local database.
        QCOMPARE(Db::text(f.local().scalar(QStringLiteral("select comp_no from oe103t1"))),
                 CompanyFixture::Supplier);
    }

    void previewKeepsThePrintPrompt_data() { engineRows(); }
    // Prints through the button's chooser instead of the exit prompt, then checks that leaving
    // asks nothing more.
    void previewKeepsThePrintPrompt()
    {
        QFETCH(QString, engine);
        CompanyFixture f(engine, QStringLiteral("cw-choice"));
        Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdf->path());
        // Settles all links beforehand, so that the exit is not held up by the grid.
        f.exec(f.owner(), QStringLiteral("update fctycomp set same_addr_yn = 'Y'"));
        RegistrationChangeWindow w;
        w.show();
        w.keyAction(3)->trigger();
        QTest::keyClicks(w.requestedField(QStringLiteral("fax_no")), QStringLiteral("02-12345678"));
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QStringList offered;
        // The click below returns after the chooser has closed, so offered is filled by then and
        // may be captured by reference. Index 1 is the second entry, 申請表列印.
        whenModal<OptionChooser>([&](OptionChooser *c) {
            offered = c->options();
            c->chooseIndex(1);
        });
        QTest::mouseClick(w.printButton(), Qt::LeftButton);
        QCOMPARE(offered, (QStringList{QStringLiteral("申請表瀏覽列印"), QStringLiteral("申請表列印")}));
        QCOMPARE(QDir(m_pdf->path()).entryList({QStringLiteral("oe103a-*.pdf")}).size(), 1);
        // Printed since the save: the exit does not ask again.
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(f.prompter.texts, QStringList{});
    }

    // Goes the whole way from the portal button through the chooser to the request window, on
    // sqlite alone.
    void portalOpensTheRequestWindow()
    {
        CompanyFixture f(QStringLiteral("sqlite"), QStringLiteral("cw-portal"));
        lobby::LobbyMainWindow portal;
        lobby::LaunchPanel *panel = portal.panel();
        // The state after a login is set by hand here: user id, login password, the logged-in flag
        // and the enabled panel.
        panel->launcher().setUserId(SessionContext::current().user_id);
        panel->launcher().setLoginPassword(QStringLiteral("pa55word"));
        panel->setLoggedIn(true);
        // The portal opens its buttons once the login went through.
        panel->setEnabled(true);
        // Stands in for the password dialog and returns at once with the text set as login
        // password above, so there is no further modal window to drive.
        panel->setPasswordEntry([](QWidget *) { return std::optional<QString>(QStringLiteral("pa55word")); });
        portal.show();
        // Both watchers are armed before the click. This one picks the chooser's second entry, and
        // the one below waits for the request window that follows.
        whenModal<OptionChooser>([](OptionChooser *c) { c->chooseIndex(1); });
        QString shownCompany;
        bool opened = false;
        whenModal<RegistrationChangeWindow>([&](RegistrationChangeWindow *w) {
            opened = true;
            // Read before close(), while the window is sure to exist. The comparison waits until
            // after the click, because a failing QCOMPARE inside the lambda would leave just the
            // lambda and not the test.
            shownCompany = w->currentField(QStringLiteral("comp_no"))->text();
            w->close();
        });
        QTest::mouseClick(panel->button(QStringLiteral("變更密碼/我的帳號")), Qt::LeftButton);
        // If the window did not open, the message lists the prompts raised on the way, which tells
        // where the path stopped.
        QVERIFY2(opened, qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
        QCOMPARE(shownCompany, CompanyFixture::Supplier);
        QVERIFY(!f.prompter.texts.contains(QStringLiteral("本功能尚未開放!")));
    }

private:
    // Target folder for printed PDFs, created in init() and released in cleanup(), so it is null
    // between runs.
    std::unique_ptr<QTemporaryDir> m_pdf;
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCompanyWindows)
#include "tst_companywindows.moc"
