// The inquiry windows driven as a user drives them: a store's program leaves an inquiry and its
// notice, the supplier finds it, types a wrong and then the right pick-up password, answers two lines,
// saves, and prints it to the PDF folder; the slip comes back answered, printed and picked up.

#include "tests/orders/OrdersFixture.h"
#include "tests/orders/SlipTestHelpers.h"

#include "inquiries/InquiryPickupWindow.h"
#include "inquiries/InquiryReplyWindow.h"
#include "platform/Settings.h"
#include "slips/SlipPrintWindow.h"
#include "sordesk/SordeskMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::inquiries;
using test::OrdersFixture;


// The first test carries one inquiry through its whole life and runs once for each engine row; its
// steps build on each other, so an early failure ends that row. The other two need no engine
// column: one checks the pick-up window on sqlite, the other asks the main window about two menu
// targets.
class TestInquiryWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endToEnd_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void endToEnd();
    void pickupWindowCaptions();
    void menuOpensTheInquiryWindows();

private:
    // One folder serves the whole run, so a PDF printed by one engine row would still be there for
    // the next unless endToEnd empties it first.
    QTemporaryDir m_pdfDir;
};

void TestInquiryWindow::endToEnd()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("iwe"));
    // The folder goes into the shared settings object before a window is opened, so that the print
    // far below lands where the test looks for it.
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    // This removes the folder itself along with its contents, hence the mkpath after it. Without
    // the clearing, the second engine row would find two PDFs where exactly one is expected.
    QDir(m_pdfDir.path()).removeRecursively();
    QDir().mkpath(m_pdfDir.path());
    test::seedItems(f, OrdersFixture::StoreA);

    // Slip code '0' marks the inquiry throughout this test: in the notice count, in the SQL below
    // and in the header lookups at the end.
    const QString slipNo = test::simulateOneSlip(f, QStringLiteral("0"));
    QVERIFY(!slipNo.isEmpty());
    QCOMPARE(f.notices_of(QStringLiteral("0"), slipNo), 1);
    const int lineCount = f.value(QStringLiteral("select count(*) from epuslip where slip_no = :n and slip_code = '0'"),
                                  {{QStringLiteral("n"), slipNo}})
                              .toInt();
    QVERIFY(lineCount >= 2);
    // Reads one column of one stored line. A column name cannot be bound as a parameter, so it is
    // put into the text with arg, while the values are bound. slip_seq counts from 1 and the grid
    // from 0, so grid row 0 is column(1, ...).
    auto column = [&](int seq, const char *name) {
        return f.value(QStringLiteral("select %1 from epuslip where slip_no = :n and slip_code = '0' and slip_seq = :s")
                           .arg(QString::fromLatin1(name)),
                       {{QStringLiteral("n"), slipNo}, {QStringLiteral("s"), seq}});
    };

    InquiryReplyWindow window;
    // The test sets the caption itself and later expects the print window to carry the same one.
    window.setWindowTitle(QStringLiteral("[200010] 大同食品          配銷通路平台"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("[200010] 大同食品          配銷通路平台"));
    // The reply window lists picked-up inquiries by default; this one is new.
    QVERIFY(window.pickedUpBox()->isChecked());
    window.pickedUpBox()->setChecked(false);
    QTest::keyClicks(window.storeField(), OrdersFixture::StoreA);
    // Return in the store field runs the query. The single hit fills the header fields and puts
    // the focus in the password field.
    QTest::keyClick(window.storeField(), Qt::Key_Return);
    QCOMPARE(window.pickupRules().resultCount(), 1);
    QCOMPARE(window.messageBar()->text(), QStringLiteral("計選出: 1 筆 "));
    QCOMPARE(window.headerField(QStringLiteral("slip_no"))->text(), slipNo);
    QVERIFY(window.passwordField()->hasFocus());

    // A wrong password must leave everything as it was: one message, no lines in the grid and the
    // notice still in place.
    QTest::keyClicks(window.passwordField(), QStringLiteral("9999"));
    QTest::mouseClick(window.showLinesButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("取單密碼錯誤!")});
    QCOMPARE(window.linesModel()->rowCount(), 0);
    QCOMPARE(f.notices_of(QStringLiteral("0"), slipNo), 1);
    // keyClicks types into the field as it stands, so the 9999 has to go before the right password
    // is typed.
    window.passwordField()->clear();
    QTest::keyClicks(window.passwordField(), OrdersFixture::Password);
    QTest::mouseClick(window.showLinesButton(), Qt::LeftButton);
    QCOMPARE(window.linesModel()->rowCount(), lineCount);
    // Showing the lines with the right password also removes the notice: the count falls from 1 to
    // 0.
    QCOMPARE(f.notices_of(QStringLiteral("0"), slipNo), 0);

    // F3: reply mode; navigation and the print wait for the save.
    window.keyAction(3)->trigger();
    QVERIFY(window.replyRules().isReplying());
    QVERIFY(window.replySaveButton()->isEnabled());
    QVERIFY(!window.pickUpButton()->isEnabled());
    QVERIFY(!window.keyAction(3)->isEnabled());
    QStandardItemModel *lines = window.linesModel();
    // The three headers tie the column numbers 6, 7 and 8, used for typing below, to unit, shipped
    // quantity and latest price.
    QCOMPARE(lines->headerData(6, Qt::Horizontal).toString(), QStringLiteral("計價單位"));
    QCOMPARE(lines->headerData(7, Qt::Horizontal).toString(), QStringLiteral("出貨量"));
    QCOMPARE(lines->headerData(8, Qt::Horizontal).toString(), QStringLiteral("最新進價"));
    QVERIFY(!lines->item(0, 1)->isEditable());
    lines->item(0, 6)->setText(QStringLiteral("公斤"));
    lines->item(0, 7)->setText(QStringLiteral("12"));
    lines->item(0, 8)->setText(QStringLiteral("2.5"));
    QCOMPARE(window.workStateField()->text(), QStringLiteral("明細輸入完,請按ESC"));
    window.linesGrid()->setCurrentIndex(lines->index(1, 6));
    lines->item(1, 6)->setText(QStringLiteral("箱"));
    lines->item(1, 7)->setText(QStringLiteral("3"));
    lines->item(1, 8)->setText(QStringLiteral("0.5"));
    // Still in edit: 存檔 is refused until the line is posted.
    QTest::mouseClick(window.replySaveButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts.last(), QStringLiteral("請先儲存明細資料,再按【存檔】按鈕"));
    QVERIFY(column(2, "issue_qty").isNull());
    QTest::mouseClick(window.postLineButton(), Qt::LeftButton);
    QTest::mouseClick(window.replySaveButton(), Qt::LeftButton);
    QVERIFY(!window.replyRules().isReplying());
    QCOMPARE(Db::text(column(1, "new_unit_m")), QStringLiteral("公斤"));
    QCOMPARE(column(1, "sub_amt").toDouble(), 30.0);
    QCOMPARE(column(2, "sub_amt").toDouble(), 2.0);
    QCOMPARE(column(2, "issue_qty").toDouble(), 3.0);
    QVERIFY(window.pickUpButton()->isEnabled());
    // After the save no row may remain in the lock table.
    QCOMPARE(f.value(QStringLiteral("select count(*) from sslock")).toInt(), 0);

    // 出貨單列印: the inquiry printing window prints straight to the PDF folder.
    const int asked = int(f.prompter.texts.size());
    QString printCaption;
    // The handler has to be in place before the click that opens the print window, since that
    // window is driven from inside it. The caption is kept in a local variable because the print
    // window is not reachable afterwards.
    test::whenShown<slips::SlipPrintWindow>([&](slips::SlipPrintWindow *print) {
        printCaption = print->windowTitle();
        QTest::mouseClick(print->printButton(), Qt::LeftButton);
    });
    QTest::mouseClick(window.pickUpButton(), Qt::LeftButton);
    QCOMPARE(printCaption, window.windowTitle());
    QCOMPARE(f.prompter.texts.size(), asked); // printed, hence picked up: nothing asked
    QCOMPARE(f.header(QStringLiteral("print_ok"), OrdersFixture::StoreA, QStringLiteral("0"), slipNo), QStringLiteral("Y"));
    QCOMPARE(f.header(QStringLiteral("get_date"), OrdersFixture::StoreA, QStringLiteral("0"), slipNo),
             OrdersFixture::ServerToday);
    QCOMPARE(f.header(QStringLiteral("get_user"), OrdersFixture::StoreA, QStringLiteral("0"), slipNo),
             QStringLiteral("u0200010"));
    // The open reply window shows the new print mark without another query by the user.
    QCOMPARE(window.headerField(QStringLiteral("print_ok"))->text(), QStringLiteral("Y"));

    const QStringList pdfs = QDir(m_pdfDir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(pdfs.size(), 1);
    const QString text = test::squeezed(test::pdfText(QDir(m_pdfDir.path()).filePath(pdfs.first())));
    QVERIFY2(text.contains(slipNo), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("客戶詢價單明細表")));
    QVERIFY(text.contains(QStringLiteral("(詢價單)")));
    QVERIFY(text.contains(QStringLiteral("*****印表結束*****")));
    window.close();
}

// Starts from a slip written straight into the tables, so neither the store's program nor a
// password is involved.
void TestInquiryWindow::pickupWindowCaptions()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("iwc"));
    OrdersFixture::Slip s;
    s.code = QStringLiteral("0");
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    // This row gives department 01 its name, which the header must show once the slip is found.
    f.exec(f.central(), QStringLiteral("insert into fydept (bran_comp, fcty_no, dept_no, dept_name)"
                                       " values ('110101', '20001001', '01', '生鮮部')"));
    // The window takes a callback for print requests; an empty one will do, as this test never
    // prints.
    InquiryPickupWindow window(nullptr, [](const slips::SlipPickupRules::PrintRequest &) {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("客戶詢價單取單、列印"));
    QCOMPARE(window.typeBox()->count(), 1);
    QCOMPARE(window.typeBox()->itemText(0), QStringLiteral("詢價單"));
    QVERIFY(!window.distributorBox()->isEnabled());
    QVERIFY(!window.distributorBox()->isChecked());
    QVERIFY(!window.pickedUpBox()->isChecked());
    QCOMPARE(window.pickUpButton()->text(), QStringLiteral("詢價單_取單列印"));
    QCOMPARE(window.exitButton()->text(), QStringLiteral(" 離開(&X)"));
    QCOMPARE(window.pendingModel()->rowCount(), 1);
    QCOMPARE(window.pendingModel()->item(0, 1)->text(), QStringLiteral("詢價單"));
    // The first pending row supplies the store condition, and Return then runs the query that
    // finds the one slip.
    window.takePendingStore(0);
    QTest::keyClick(window.storeField(), Qt::Key_Return);
    QCOMPARE(window.pickupRules().resultCount(), 1);
    QCOMPARE(window.headerField(QStringLiteral("dept_name"))->text(), QStringLiteral("生鮮部"));
    QStringList captions;
    for (int c = 0; c < window.linesModel()->columnCount(); ++c)
        captions << window.linesModel()->headerData(c, Qt::Horizontal).toString();
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    QCOMPARE(captions, (QStringList{"項", "合贈項", "單品條碼", "品名", "規格", "單位", "訂購量", "搭贈量",
                                    "最新進價", "折扣率", "小計"}));
    window.close();
}

// Asks the main window's static lookup, so no window is built and no database is needed.
void TestInquiryWindow::menuOpensTheInquiryWindows()
{
    using Target = sordesk::SordeskMenu::Target;
    QVERIFY(sordesk::SordeskMainWindow::hasWindow(Target::InquiryPickup));
    QVERIFY(sordesk::SordeskMainWindow::hasWindow(Target::InquiryReply));
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(TestInquiryWindow)
#include "tst_inquirywindow.moc"
