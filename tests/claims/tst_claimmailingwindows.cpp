// The registration dialog and the mailing window driven through their widgets: the portal's buttons
// open the dialog, its eleventh press closes it, a code registered there mails a parcel typed into the
// mailing window; the claim program's menu entry opens the window.

#include "tests/claims/MailingFixture.h"

#include "claims/AuthCodeDialog.h"
#include "claims/ClaimMailingRules.h"
#include "claims/ClaimMailingWindow.h"
#include "lobby/LobbyMainWindow.h"
#include "lobby/launch/LaunchPanel.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

using namespace ravo;
using namespace ravo::claims;
using test::MailingFixture;

namespace {

// Types a claim password into the dialog's list row of `store` and `vendor`.
void typePassword(AuthCodeDialog &dialog, const QString &store, const QString &vendor,
                  const QString &password)
{
    // Columns 0 and 1 identify the link and column 3 takes the password. When no row matches,
    // nothing is set and nothing is reported, so a wrong store or vendor shows only in the checks
    // that follow.
    QAbstractItemModel *model = dialog.linkGrid()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == store && model->index(r, 1).data().toString() == vendor)
            model->setData(model->index(r, 3), password);
}

} // namespace

// The windows are built without arguments, yet their messages land in f.prompter, so each test
// creates its MailingFixture before the window it drives.
class TestClaimMailingWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portalOpensTheDialog();
    void eleventhPressClosesTheDialog();
    void dialogRegistersAndWindowMails();
};

void TestClaimMailingWindows::portalOpensTheDialog()
{
    MailingFixture f(QStringLiteral("sqlite"), QStringLiteral("mailportal"));
    lobby::LobbyMainWindow portal;
    QString seen;
    // No model reports -1 rows, so a callback that never got as far as the dialog cannot pass for
    // a count.
    int rows = -1;
    // The dialog is modal and keeps the emit below from returning until it closes. The zero timer
    // therefore has to be set first; it fires inside the dialog's own event loop, reads what is
    // needed and rejects it. Without it the test would hang. The failed QVERIFY would leave just
    // the lambda, and the empty title then fails the comparison after the emit.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<AuthCodeDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = dialog->windowTitle();
        rows = dialog->linkGrid()->model()->rowCount();
        dialog->reject();
    });
    // The buttons have asked for the login password again before they emit this.
    Q_EMIT portal.panel()->authCodeRegistrationRequested();
    QCOMPARE(seen, QStringLiteral("KeySetUp2Dlg <請款單網路郵寄認證碼註冊>"));
    QCOMPARE(rows, 4);
    QVERIFY(!f.prompter.texts.contains(QStringLiteral("本功能尚未開放!")));
}

void TestClaimMailingWindows::eleventhPressClosesTheDialog()
{
    MailingFixture f(QStringLiteral("sqlite"), QStringLiteral("mailpress"));
    AuthCodeDialog dialog;
    dialog.show();
    // Registration turns this password down, so each press ends with one failed link and none
    // registered.
    typePassword(dialog, f.StoreA, f.Vendor, QStringLiteral("5567"));
    QTest::mouseClick(dialog.getCodeButton(), Qt::LeftButton);
    QCOMPARE(dialog.codeField()->text().size(), 8);
    // Ten presses still run the registration and report its result; the limit strikes on the one
    // after them.
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(dialog.registerButton(), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.messageLine()->text(), QStringLiteral("執行完畢. 共 0 筆成功，1 筆失敗!"));
    QTest::mouseClick(dialog.registerButton(), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Nothing was registered here, so the result is Rejected; after a success even reject()
    // answers Accepted, as the next test shows.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.prompter.texts.last(), QStringLiteral("對不起!次數超過!請離開再進入!"));
}

void TestClaimMailingWindows::dialogRegistersAndWindowMails()
{
    MailingFixture f(QStringLiteral("sqlite"), QStringLiteral("mailwindows"));
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);

    AuthCodeDialog dialog;
    dialog.show();
    typePassword(dialog, f.StoreA, f.Vendor, f.PasswordA);
    QTest::mouseClick(dialog.getCodeButton(), Qt::LeftButton);
    const QString code = dialog.codeField()->text();
    QTest::mouseClick(dialog.registerButton(), Qt::LeftButton);
    QCOMPARE(dialog.messageLine()->text(), QStringLiteral("執行完畢. 共 1 筆成功."));
    // Column 5 holds the outcome and column 6 the registered code. Row 0 is read directly, so
    // store A's link has to be the first in the list.
    QCOMPARE(dialog.linkGrid()->model()->index(0, 5).data().toString(), QStringLiteral("成功"));
    QCOMPARE(dialog.linkGrid()->model()->index(0, 6).data().toString(), code);
    dialog.reject();
    // At least one registration: the dialog answers yes.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    ClaimMailingWindow window;
    window.show();
    QVERIFY(!window.parcelGrid()->isEnabled());
    QTest::mouseClick(window.startButton(), Qt::LeftButton);
    QVERIFY(window.parcelGrid()->isEnabled());
    QVERIFY(!window.startButton()->isEnabled());
    QStandardItemModel *model = window.parcelModel();
    // The code goes in lower-cased and the line is still accepted, so the letter case of a typed
    // code does not matter.
    const QStringList cells{f.StoreA, f.Vendor, QStringLiteral("1200010000001"), code.toLower()};
    for (int c = 0; c < 4; ++c)
        model->setData(model->index(0, c), cells.at(c));
    window.parcelGrid()->setFocus();
    // Escape in the grid ends the typing and hands the line to the rules, which is why the grid
    // needs the focus first.
    QTest::keyClick(window.parcelGrid(), Qt::Key_Escape);
    QCOMPARE(window.rules().parcel().size(), 1);
    QTest::mouseClick(window.finishButton(), Qt::LeftButton);
    const QString confirmation = window.codeHint()->text();
    QCOMPARE(confirmation.size(), 6);
    QCOMPARE(window.statusLabel()->text(), QStringLiteral("收款地址 :台北市信義路一段1號"));
    QTest::keyClicks(window.confirmationEntry(), confirmation);
    QTest::mouseClick(window.sendButton(), Qt::LeftButton);
    QVERIFY(window.addressConfirmPanel()->isVisible());
    // The six characters typed back as confirmation are what the slip keeps in auth_num. The query
    // needs no condition because one slip was written.
    QCOMPARE(f.text(QStringLiteral("select auth_num from apmast_t")), confirmation);
    // Leaving before the address is confirmed is refused.
    window.reject();
    QVERIFY(window.isVisible());
    QCOMPARE(f.prompter.texts.last(), QStringLiteral("請先將收款地址相關資料做確認離開!"));
    QTest::mouseClick(
        window.addressConfirmPanel()->findChild<QPushButton *>(QStringLiteral("confirmLeaveButton")),
        Qt::LeftButton);
    // Confirming the address makes the window ready for the next parcel: the panel goes, start is
    // enabled again and the typed lines are dropped.
    QVERIFY(!window.addressConfirmPanel()->isVisible());
    QVERIFY(window.startButton()->isEnabled());
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(f.text(QStringLiteral("select addr from apmast_t")), QStringLiteral("台北市信義路一段1號"));

    // The enquiry lists the mailed slip.
    QTest::mouseClick(window.enquiryButton(), Qt::LeftButton);
    window.enquiryPanel()->findChild<QLineEdit *>(QStringLiteral("enquiryStore"))->setText(f.StoreA);
    QTest::mouseClick(window.enquiryPanel()->findChild<QPushButton *>(QStringLiteral("enquiryQueryButton")),
                      Qt::LeftButton);
    QCOMPARE(window.enquiryGrid()->model()->rowCount(), 1);
    QCOMPARE(window.enquiryGrid()->model()->index(0, 4).data().toString(), QStringLiteral("1200010000001"));
    // The mailing time is compared to the second, so it must not come from the machine's own
    // clock.
    QCOMPARE(window.enquiryGrid()->model()->index(0, 5).data().toString(),
             QStringLiteral("2026/12/26 10:00:00"));
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestClaimMailingWindows)
#include "tst_claimmailingwindows.moc"
