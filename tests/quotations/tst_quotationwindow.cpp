// The quotation entry window from end to end, offscreen: register an unknown item and take over a
// catalogue item, quote it to two stores, save, send and print the sheets into the PDF folder.

#include "quotations/QuotationPrintWindow.h"
#include "quotations/QuotationWindow.h"
#include "tests/quotations/QuotationsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

using namespace ravo;
using namespace ravo::quotations;
using test::QuotationsFixture;

namespace {

// Literals pass through UTF-8 decoding here, so the Chinese captions and messages in the tests
// match the window's own strings character for character. Buttons are looked up by these full
// captions, so a changed caption breaks the lookup as well as the text checks.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Each slot builds its own fixture and window, so neither test depends on rows or messages left by
// the other. The helpers are plain private functions outside the slots section, which keeps Qt
// Test from running them as tests.
class TestQuotationWindow : public QObject
{
    Q_OBJECT

    static void type(QLineEdit *field, const QString &text)
    {
        // Clearing comes first because both keyClicks and insert add to what the field already
        // holds. Neither path presses Return or leaves the field, so callers trigger the lookup
        // themselves, for example with leaveBarcode().
        field->setFocus();
        field->clear();
        // keyClicks knows Latin keys only; Chinese text arrives as an input method would commit it.
        bool latin = true;
        // A single character at or above 0x80 sends the whole text through insert(), so mixed text
        // is never split between the two paths. Empty text counts as Latin and simply leaves the
        // field cleared.
        for (QChar c : text)
            latin = latin && c.unicode() < 0x80;
        if (latin)
            QTest::keyClicks(field, text);
        else
            field->insert(text);
    }

    // Fills the last row of the line grid as a user would, field by field. A failed check returns
    // from this helper only; it is recorded as a failure, but the calling test runs on.
    static void fillLine(QuotationWindow &w, const QVariantMap &values)
    {
        EditableRowsModel *m = w.quotationRules().lines();
        // The last row is the target, so at least one row must exist, and a second quotation needs
        // addLine() first or it would overwrite the previous one.
        const int row = m->rowCount() - 1;
        // QVariantMap iterates in key order, not in the order written by the caller: base_ord is
        // set first, then bran_comp, then dist, with trans_way last. The rules therefore have to
        // cope with that sequence.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QVERIFY(m->setData(m->index(row, m->fieldIndex(it.key())), it.value()));
            // The value goes into the model before the field is reported as left, so the rules
            // judge the new value. The key is the failure message, naming the rejected field.
            QVERIFY2(w.quotationRules().lineFieldLeft(row, it.key()), qPrintable(it.key()));
        }
    }

private Q_SLOTS:
    void registerQuoteSendAndPrint()
    {
        RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                     "pdftotext (poppler-utils) reads the sheets back");
        // Declared before the window, so the fixture is destroyed after it and outlives everything
        // the window does.
        QuotationsFixture f(QStringLiteral("sqlite"), QStringLiteral("oe040e2e"));
        // The folder is deleted with this object, so the PDF has to be read back before the test
        // ends.
        QTemporaryDir pdfDir;
        Settings::instance().set(QStringLiteral("print/pdf_folder"), pdfDir.path());
        QuotationWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // One item was sent back: the panel lists it first.
        QVERIFY(w.correctionPanel()->isVisible());
        QCOMPARE(w.correctionPanel()->findChild<QLabel *>(QStringLiteral("correctionText"))->text(),
                 s("您有未審核通過單品共 1 筆,請將單品查詢出來後修改。"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("correctionClose")), Qt::LeftButton);
        QVERIFY(!w.correctionPanel()->isVisible());

        // An item unknown to the platform is registered and waits for verification.
        QTest::mouseClick(w.button(s("新增(報價輸入)A")), Qt::LeftButton);
        type(w.itemField(QStringLiteral("item_no")), QStringLiteral("4719999000019"));
        w.leaveBarcode();
        // The quotation panel stays hidden while the item is unregistered; it is checked again
        // after registration, when it must be visible.
        QVERIFY(!w.quotationPanel()->isVisible());
        QVERIFY(w.button(s("登錄(L)"))->isEnabled());
        type(w.itemField(QStringLiteral("class")), QStringLiteral("01010101"));
        w.leaveClass();
        QCOMPARE(w.classNameLabel()->text(), s("餅乾"));
        type(w.itemField(QStringLiteral("item_name")), s("大同洋芋片家庭號"));
        type(w.itemField(QStringLiteral("item_nbname")), s("洋芋片"));
        type(w.itemField(QStringLiteral("unit_1")), s("包"));
        QTest::mouseClick(w.button(s("登錄(L)")), Qt::LeftButton);
        // The whole list is compared, so an extra prompt fails too. It is cleared after each stage
        // so that the next comparison starts from nothing.
        QCOMPARE(f.prompter.texts, QStringList{s("存檔成功!")});
        QCOMPARE(f.text(QStringLiteral("select item_name from imitem_sup where item_no = '4719999000019'")),
                 s("大同洋芋片家庭號"));
        QVERIFY(w.quotationPanel()->isVisible());
        f.prompter.texts.clear();

        // A catalogue item is taken over at once and quoted to two head stores.
        QTest::mouseClick(w.button(s("新增(報價輸入)A")), Qt::LeftButton);
        type(w.itemField(QStringLiteral("item_no")), QuotationsFixture::Catalogued);
        w.leaveBarcode();
        QVERIFY2(f.prompter.texts.isEmpty(), qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
        QCOMPARE(f.text(QStringLiteral("select verify_ok from imitem_sup where item_no = :i"),
                        {{QStringLiteral("i"), QuotationsFixture::Catalogued}}),
                 QStringLiteral("Y"));
        QCOMPARE(w.itemField(QStringLiteral("item_name"))->text(), s("大同蘇打餅乾量販包"));
        QVERIFY(w.itemField(QStringLiteral("item_name"))->isReadOnly());
        QVERIFY(w.button(s("存檔(S)"))->isEnabled());
        fillLine(w, {{QStringLiteral("bran_comp"), QuotationsFixture::StoreA},
                     {QStringLiteral("fcty_no"), QuotationsFixture::Vendor},
                     {QStringLiteral("base_ord"), QStringLiteral("12")},
                     {QStringLiteral("price"), QStringLiteral("12")},
                     {QStringLiteral("dist"), QStringLiteral("0.9")},
                     {QStringLiteral("trans_way"), QStringLiteral("p")},
                     {QStringLiteral("sent_bas"), QStringLiteral("100")},
                     {QStringLiteral("sent_qty"), QStringLiteral("20")},
                     {QStringLiteral("quot_type"), s("一般報價")}});
        // fillLine never sets bran_bname; the name has to come from the store code entered.
        QCOMPARE(w.quotationRules().lines()->value(0, QStringLiteral("bran_bname")).toString(),
                 s("好鄰居總店"));
        QVERIFY(w.quotationRules().addLine());
        // This line covers the defaults: lower-case "e" must be stored as "E", and the empty dist
        // as 1.0. The first line, with "p" and 0.9, could not satisfy those later checks by
        // accident.
        fillLine(w, {{QStringLiteral("bran_comp"), QuotationsFixture::StoreB},
                     {QStringLiteral("fcty_no"), QuotationsFixture::Vendor},
                     {QStringLiteral("base_ord"), QStringLiteral("6")},
                     {QStringLiteral("price"), QStringLiteral("13")},
                     {QStringLiteral("dist"), QString()},
                     {QStringLiteral("trans_way"), QStringLiteral("e")},
                     {QStringLiteral("quot_type"), s("回應詢價")}});
        QTest::mouseClick(w.button(s("存檔(S)")), Qt::LeftButton);
        QCOMPARE(f.prompter.texts, QStringList{s("存檔成功! 請記得將報價送出 --> 按<報價送出>!")});
        // An unsent row may hold either an empty string or null in ctrl_code2, so both are
        // counted. After sending, the same two rows must hold "R".
        QCOMPARE(f.value(QStringLiteral(
                             "select count(*) from imprice_sup where item_no = :i and (ctrl_code2 = '' or"
                             " ctrl_code2 is null)"),
                         {{QStringLiteral("i"), QuotationsFixture::Catalogued}})
                     .toInt(),
                 2);
        QCOMPARE(f.text(QStringLiteral("select trans_way from imprice_sup where bran_comp = '120100'")),
                 QStringLiteral("E"));
        QCOMPARE(
            f.value(QStringLiteral("select dist from imprice_sup where bran_comp = '120100'")).toDouble(),
            1.0);
        f.prompter.texts.clear();

        // Send: both lines of the vendor number go up.
        QVERIFY(w.button(s("報價送出(僅傳一筆)"))->isEnabled());
        QTest::mouseClick(w.button(s("報價送出(僅傳一筆)")), Qt::LeftButton);
        QCOMPARE(f.prompter.texts, QStringList{s("報價資料上傳成功!")});
        QCOMPARE(f.value(QStringLiteral(
                             "select count(*) from imprice_sup where item_no = :i and ctrl_code2 = 'R'"),
                         {{QStringLiteral("i"), QuotationsFixture::Catalogued}})
                     .toInt(),
                 2);
        f.prompter.texts.clear();

        // Print: the printing window opens with the item and the current line's store; without a store
        // range both sheets of the item print.
        QString printed;
        // Queued before the click because the printing window is expected to hold up the click
        // until it closes; the timer then fires inside that window's event loop. Capturing by
        // reference lets the result reach the test, and an early return leaves it empty, which the
        // check after the click reports.
        QTimer::singleShot(0, this, [&printed] {
            auto *print = qobject_cast<QuotationPrintWindow *>(QApplication::activeModalWidget());
            if (!print) {
                // Falls back to the visible top-level windows when no active modal widget is
                // found; the visibility test passes over hidden printing windows.
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *p = qobject_cast<QuotationPrintWindow *>(top); p && p->isVisible())
                        print = p;
            }
            if (!print)
                return;
            QCOMPARE(print->rangeField(QStringLiteral("item1"))->text(), QuotationsFixture::Catalogued);
            QCOMPARE(print->rangeField(QStringLiteral("store1"))->text(), QuotationsFixture::StoreA);
            // With StoreA left in the range only its sheet would be asked for, and the check for
            // two pages would fail.
            print->rangeField(QStringLiteral("store1"))->clear();
            print->a4Choice()->setChecked(true);
            QTest::mouseClick(print->printButton(), Qt::LeftButton);
            printed = print->lastPdf();
            print->close();
        });
        // Row 0 is made current first because the printing window takes its store from the current
        // line, here StoreA.
        w.linesGrid()->setCurrentIndex(w.quotationRules().lines()->index(0, 0));
        QTest::mouseClick(w.button(s("資料列印")), Qt::LeftButton);
        QVERIFY2(!printed.isEmpty(), "the sheets went to the PDF folder");
        QCOMPARE(QFileInfo(printed).absolutePath(), QDir(pdfDir.path()).absolutePath());
        QCOMPARE(test::pdfPages(printed), 2);
        const QString text = test::pdfText(printed);
        for (const QString &expected :
             {s("新單品報價資料表"), s("大同蘇打餅乾量販包"), s("好鄰居總店"), s("全家福總店")})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // Everything was sent already: no question after printing.
        QVERIFY2(f.prompter.texts.isEmpty(), qPrintable(f.prompter.texts.join(QLatin1Char('|'))));

        // Closing with nothing unsent and nothing edited closes.
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }

    void queryAndNavigation()
    {
        QuotationsFixture f(QStringLiteral("sqlite"), QStringLiteral("oe040nav"));
        // Both database changes come before the window is created, so it opens on the finished
        // data: the item sent back now counts as verified, and the approved item has one line at
        // StoreB.
        f.exec(QStringLiteral("update imitem_sup set verify_ok = 'Y' where item_no = :i"),
               {{QStringLiteral("i"), QuotationsFixture::SentBack}});
        f.line(QuotationsFixture::Approved, QuotationsFixture::StoreB, QuotationsFixture::Vendor,
               QStringLiteral("S"));
        QuotationWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.choiceBox()->setCurrentIndex(1);
        QTest::mouseClick(w.queryPanelButton(), Qt::LeftButton);
        QCOMPARE(w.resultList()->count(), 2);
        QCOMPARE(w.statusPanel()->text(), s("計選出: 2 筆"));
        // The first of two results is current, so there is no previous one; after the jump to the
        // last, there is no next.
        QVERIFY(!w.button(s("上筆P"))->isEnabled());
        QTest::mouseClick(w.button(s("最末筆L")), Qt::LeftButton);
        QCOMPARE(w.itemField(QStringLiteral("item_no"))->text(), QuotationsFixture::Approved);
        QCOMPARE(w.quotationRules().lines()->rowCount(), 1);
        QVERIFY(!w.button(s("下筆N"))->isEnabled());
        // By store code: only the item quoted there.
        type(w.storeQuery(), QuotationsFixture::StoreB);
        // Typing alone does not start the search; Return does. The result count falls from 2 to 1,
        // which shows that the old list is replaced.
        QTest::keyClick(w.storeQuery(), Qt::Key_Return);
        QCOMPARE(w.resultList()->count(), 1);
        type(w.storeQuery(), QStringLiteral("999999"));
        QTest::keyClick(w.storeQuery(), Qt::Key_Return);
        // Only the last message is compared, since this test does not clear the prompter between
        // its steps.
        QCOMPARE(f.prompter.texts.last(), s("找不到資料 !"));
        // An empty result leaves nothing to modify, yet adding a new item must remain possible.
        QVERIFY(!w.button(s("修改M"))->isEnabled());
        QVERIFY(w.button(s("新增(報價輸入)A"))->isEnabled());
    }
};

QTEST_MAIN(TestQuotationWindow)
#include "tst_quotationwindow.moc"
