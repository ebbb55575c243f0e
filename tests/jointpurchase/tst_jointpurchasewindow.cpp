// The joint-purchase sign-off window driven as a supplier drives it: the slip found with Enter, signed
// off with one button, the notices sent when the window closes, and the hidden void key gated by the
// delete right.

#include "JointFixture.h"

#include "jointpurchase/JointPurchaseWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace ravo;
using namespace ravo::jointpurchase;
using test::JointFixture;
using test::OrdersFixture;
using test::s;

// In each case the fixture is declared before the window, so the window is destroyed first, while
// the fixture and its scripted prompter still exist. A case that depends on the store type sets it
// before building the window.
class TestJointPurchaseWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs on SQLite alone, because it reads the widget tree and no query results.
    void everyWidgetHasAName()
    {
        JointFixture f(s("sqlite"), s("jpw-names"));
        JointPurchaseWindow w;
        for (QWidget *child : w.findChildren<QWidget *>()) {
            if (qobject_cast<QLineEdit *>(child) || qobject_cast<QLabel *>(child) ||
                qobject_cast<QPushButton *>(child) || qobject_cast<QComboBox *>(child) ||
                qobject_cast<QTableView *>(child) || qobject_cast<QGroupBox *>(child) ||
                qobject_cast<QCheckBox *>(child)) {
                // An editable combo box owns a line edit that Qt creates, so widgets directly
                // inside a combo box are exempt from the naming rule.
                if (qobject_cast<QComboBox *>(child->parentWidget()))
                    continue;
                // The class name identifies the widget here because the object name is the thing
                // that is empty; the next check can print the object name, which is known to be
                // set by then.
                QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
                QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
            }
        }
    }

    void signOffThenNoticesAtClose_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void signOffThenNoticesAtClose()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jpw-sign"));
        SessionContext::current().store_type = s("0");
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"));
        JointPurchaseWindow w;
        w.show();
        // A supplier's query button stays off and F3 is not offered; Enter finds the slips.
        QVERIFY(!w.queryButton()->isEnabled());
        QVERIFY(!w.keyAction(3)->isVisible());
        QTest::keyClick(w.condition(s("fcty_no")), Qt::Key_Return);
        QVERIFY(!w.queryButton()->isEnabled());
        QCOMPARE(w.messagePanel()->text(), QStringLiteral("計選出: 1 筆 "));
        QCOMPARE(w.headerField(s("slip_no"))->text(), s("JP0000000001"));
        // Enter fills the header only. The lines stay empty until the button below loads them.
        QCOMPARE(w.linesModel()->rowCount(), 0);
        QTest::mouseClick(w.showLinesButton(), Qt::LeftButton);
        QCOMPARE(w.linesModel()->rowCount(), 2);
        QCOMPARE(w.linesModel()->item(0, 2)->text(), QStringLiteral("純麥土司"));
        // (10 × 18.5 × 0.9 − 6) ÷ 12
        QCOMPARE(w.linesModel()->item(0, 11)->text(), s("13.375"));

        // Outside edit mode the delivery button only answers with the hint to press F3 first. The
        // collected text is then cleared, because the next comparison covers the whole list and
        // expects the sign-off to prompt nothing.
        QTest::mouseClick(w.deliveryButton(), Qt::LeftButton);
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請先按【F3修改】")});
        f.prompter.texts.clear();

        QTest::mouseClick(w.signOffButton(), Qt::LeftButton);
        QCOMPARE(f.prompter.texts, QStringList{});
        QCOMPARE(w.workStateField()->text(), QStringLiteral("廠商簽認存檔成功"));
        QCOMPARE(w.mode(), s("Q"));
        QCOMPARE(f.text(s("select fcty_sign from alslpm")), s("u0200010"));
        // 160.4 + 100.3 rounded, 5% off rounded.
        QCOMPARE(f.value(s("select nde_amt from alslpm")).toDouble(), 261.0);
        // Five percent of 261 is 13.05, stored as 13, which leaves 261 − 13 = 248 as the total.
        QCOMPARE(f.value(s("select de_amt from alslpm")).toDouble(), 13.0);
        QCOMPARE(f.value(s("select total_amt from alslpm")).toDouble(), 248.0);
        QCOMPARE(f.value(s("select count(*) from sslock")).toInt(), 0);
        // The sign-off itself writes no notice. Both rows appear when the window closes, one for
        // company 110100 and one for 890000.
        QCOMPARE(f.value(s("select count(*) from msg")).toInt(), 0);

        w.close();
        QCOMPARE(f.value(s("select count(*) from msg")).toInt(), 2);
        QCOMPARE(f.text(s("select recv_user_id from msg where recv_bran_comp = '110100'")), s("u1110100"));
        QCOMPARE(f.text(s("select recv_user_id from msg where recv_bran_comp = '890000'")), s("u0890000"));
    }

    void editHints_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void editHints()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jpw-hints"));
        SessionContext::current().store_type = s("3");
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"));
        // The supplier's pay code 45 and the department's 60 differ, so the pay day shows which of
        // the two rows filled it.
        f.exec(f.owner(),
               s("update safcty set check_pu_dept = 'Y', pay_code = 45 where bran_comp = '100000'"));
        f.exec(f.owner(), s("insert into fydept (bran_comp, fcty_no, dept_no, dept_name, pay_code) values"
                              " ('110100', '20001001', '01', 'A', 60)"));
        JointPurchaseWindow w;
        w.show();
        w.condition(s("bran_comp"))->setText(s("1101%"));
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        w.keyAction(3)->trigger();
        QCOMPARE(w.mode(), s("E"));
        // The head office's departments are offered.
        QCOMPARE(w.departmentList()->count(), 2);
        w.headerField(s("pay_day"))->clear();
        // Sent straight to the widget, the event reaches the handler whether or not the window has
        // the real focus.
        QFocusEvent focusIn(QEvent::FocusIn);
        QApplication::sendEvent(w.headerField(s("req_date")), &focusIn);
        QCOMPARE(w.messagePanel()->text(), QStringLiteral("請輸入民國年的日期型態"));
        QCOMPARE(w.headerField(s("pay_day"))->text(), s("45"));
        QApplication::sendEvent(w.linesGrid(), &focusIn);
        QCOMPARE(f.prompter.texts,
                 QStringList{QStringLiteral("請輸入 廠商營運部門!(該廠商主檔已被設定強制部門檢查)")});
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the
        // signal is emitted by hand to run the window's handler.
        w.departmentList()->setCurrentIndex(1);
        Q_EMIT w.departmentList()->activated(1);
        QCOMPARE(w.headerField(s("pay_day"))->text(), s("60"));
        // The window is still in edit mode, so the answer is queued before close can ask. No
        // record lock may remain afterwards.
        f.prompter.answerNext(Prompter::Yes);
        w.close();
        QCOMPARE(f.value(s("select count(*) from sslock")).toInt(), 0);
    }

    void voidNeedsTheDeleteRight_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void voidNeedsTheDeleteRight()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jpw-void"));
        SessionContext::current().store_type = s("3");
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"));
        // Insert and update are granted and delete is not, so the refusal below can only come from
        // the delete right.
        f.exec(f.owner(),
               s("insert into ssuprg (user_id, program_id, insert_yn, update_yn, delete_yn) values"
                 " ('u0200010', 'pu628', 'Y', 'Y', 'N')"));
        JointPurchaseWindow w;
        w.show();
        w.condition(s("bran_comp"))->setText(s("1101%"));
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        QCOMPARE(w.messagePanel()->text(), QStringLiteral("計選出: 1 筆 "));
        w.keyAction(4)->trigger();
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("您沒有作廢的權限!")});
        QCOMPARE(f.text(s("select cancel_yn from alslpm")), QString());

        // The right changes while the window stays open and the next key press already honours it,
        // so the window must not hold on to the first answer.
        f.exec(f.owner(), s("update ssuprg set delete_yn = 'Y'"));
        f.prompter.texts.clear();
        f.prompter.answerNext(Prompter::Yes);
        w.keyAction(4)->trigger();
        // With the right granted the confirmation comes first and the success text second; the
        // refused attempt above never reached the question.
        QCOMPARE(f.prompter.texts, (QStringList{QStringLiteral("作廢後無法再還原 ! 您確定要作廢嗎 ?"),
                                                QStringLiteral("作廢成功")}));
        QCOMPARE(f.text(s("select cancel_yn from alslpm")), s("Y"));
        QCOMPARE(f.value(s("select count(*) from sslock")).toInt(), 0);
        w.close();
    }
};

QTEST_MAIN(TestJointPurchaseWindow)
#include "tst_jointpurchasewindow.moc"
