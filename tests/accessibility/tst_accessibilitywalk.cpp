#include "foundation/credentials/ModuleArguments.h"
#include "foundation/credentials/PasswordDialog.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/dialogs/OptionChooser.h"
#include "foundation/dialogs/TimedNotice.h"
#include "foundation/download/PdUpdate.h"
#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportOutput.h"
#include "foundation/report/ReportPreview.h"
#include "foundation/report/ReportSource.h"
#include "billdesk/BilldeskMainWindow.h"
#include "claims/AuthCodeDialog.h"
#include "claims/ClaimMailingWindow.h"
#include "claims/ClaimPasswordWindow.h"
#include "claims/ClaimPrintLayouts.h"
#include "claims/ClaimPrintRules.h"
#include "claims/ClaimSlipWindow.h"
#include "company/CompanyDataWindow.h"
#include "company/PickupPasswordWindow.h"
#include "company/RegistrationChangeWindow.h"
#include "jointpurchase/JointPurchaseWindow.h"
#include "lobby/LobbyMainWindow.h"
#include "lobby/LoginDialog.h"
#include "lobby/launch/PasswordConfirmDialog.h"
#include "lobby/notices/AnnouncementWindow.h"
#include "lobby/notices/SlideInNotice.h"
#include "lobby/notices/TextViewer.h"
#include "lobby/update/UpdateWindow.h"
#include "mailbox/AddressBookPanel.h"
#include "mailbox/MailboxWindow.h"
#include "orders/OrderWindow.h"
#include "slips/SlipPrintWindow.h"
#include "orders/OrderProfiles.h"
#include "inquiries/InquiryPickupWindow.h"
#include "inquiries/InquiryProfiles.h"
#include "inquiries/InquiryReplyWindow.h"
#include "quotations/QuotationPrintWindow.h"
#include "quotations/QuotationWindow.h"
#include "replenishment/SuggestionPrintWindow.h"
#include "replenishment/SuggestionSlipWindow.h"
#include "replenishment/SuggestionTableWindow.h"
#include "salesinfo/ItemRankingWindow.h"
#include "salesinfo/ItemStockWindow.h"
#include "salesinfo/MonthlySalesWindow.h"
#include "salesinfo/RealTimeSalesWindow.h"
#include "salesinfo/Sales28Window.h"
#include "salesinfo/VendorItemsWindow.h"
#include "sordesk/SordeskMainWindow.h"
#include "summaries/SlipSummaryWindow.h"
#include "invoices/UninvoicedWindow.h"
#include "tests/orders/OrdersFixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <functional>
#include <memory>

using namespace ravo;
using test::OrdersFixture;

namespace {

// Opens one window of the programs, filled as a user would find it (a query run, lines shown), and
// returns it shown; the walk frees it.
using WindowFactory = std::function<QWidget *(OrdersFixture &)>;

struct WindowCase
{
    const char *name;
    WindowFactory open;
};

const QString kSlipNo = QStringLiteral("110101000001");

// The update window binds the rules it is given for its whole life.
struct UpdateHolder
{
    ScriptedPrompter prompter;
    lobby::ProgramUpdate update{PdUpdate::instance(), prompter};
};

template <typename W> W *shown(W *window)
{
    window->show();
    return window;
}

// The mailbox of a registered user with one accepted mail, on the panel `show` brings up.
QWidget *mailbox(OrdersFixture &f, const std::function<void(mailbox::MailboxWindow &)> &show)
{
    f.central().run(QStringLiteral("insert into ssuser (user_id, user_name, bran_comp, mail_nick, mail_group, "
                                   "mail_comp, reg_for_mail) values ('u2100002', 'ann', '100002', 'a', 'g', 'c', 'Y')"));
    f.central().run(QStringLiteral("insert into msg (msg_type, msg_key, recv_bran_comp, recv_user_id, msg_desc, "
                                   "issue_user_id, issue_bran_comp, recv_code) values ('I', '100003000001', '100002', "
                                   "'u2100002', 's', 'u3100003', '100003', 'Y')"));
    auto *w = new mailbox::MailboxWindow(f.central(), f.local(), QStringLiteral("u2100002"), QStringLiteral("100002"));
    w->start();
    w->show();
    show(*w);
    return w;
}

mailbox::AddressBookPanel *book(mailbox::MailboxWindow &w)
{
    w.showAddressBook();
    return w.findChild<mailbox::AddressBookPanel *>();
}

// Every window of the three programs: a window added later adds its line here.
const QList<WindowCase> &windows()
{
    static const QList<WindowCase> list{
        // lobbyx
        {"lobbyx: portal", [](OrdersFixture &) { return shown(new lobby::LobbyMainWindow); }},
        {"lobbyx: mailbox inbox", [](OrdersFixture &f) { return mailbox(f, [](auto &) {}); }},
        {"lobbyx: mailbox reading", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { w.showReading(mailbox::MailboxWindow::Panel::Inbox, 0); }); }},
        {"lobbyx: mailbox compose", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { w.showCompose(); }); }},
        {"lobbyx: mailbox sent backup", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { w.showBackup(); }); }},
        {"lobbyx: mailbox notepad", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { w.showNotepad(); }); }},
        {"lobbyx: mailbox address book", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { book(w); }); }},
        {"lobbyx: mailbox new contact", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { book(w)->showNewContact(QString()); }); }},
        {"lobbyx: mailbox directory", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { book(w)->showDirectory(); }); }},
        {"lobbyx: mailbox entries to a member", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { book(w)->showSendEntries(); }); }},
        {"lobbyx: mailbox personal data", [](OrdersFixture &f) { return mailbox(f, [](auto &w) { book(w)->showPersonalData(); }); }},
        {"lobbyx: update window",
         [](OrdersFixture &) {
             static UpdateHolder holder;
             return shown(new lobby::UpdateWindow(QStringLiteral("凱泓宇--商流協作共享網"), holder.update));
         }},
        {"lobbyx: login dialog",
         [](OrdersFixture &) {
             return shown(new lobby::LoginDialog([](const lobby::TypedLogin &) { return false; }));
         }},
        {"lobbyx: launch password", [](OrdersFixture &) { return shown(new lobby::PasswordConfirmDialog); }},
        {"lobbyx: system announcement",
         [](OrdersFixture &f) {
             return shown(new lobby::AnnouncementWindow(QStringLiteral("凱泓宇--商流協作共享網"),
                                                        lobby::Announcement{QStringLiteral("T1"),
                                                                            QStringLiteral("系統維護"),
                                                                            QStringLiteral("今晚停機")},
                                                        f.central()));
         }},
        {"lobbyx: text viewer",
         [](OrdersFixture &) {
             return shown(new lobby::TextViewer(QStringLiteral("說明"), QStringLiteral("內容")));
         }},
        {"lobbyx: slide-in notice",
         [](OrdersFixture &) {
             return shown(new lobby::SlideInNotice(lobby::Notice{
                 QStringLiteral("新訂單"), lobby::Notice::Information, QStringLiteral("P"), kSlipNo}));
         }},
        {"lobbyx: password change",
         [](OrdersFixture &) { return shown(new PasswordDialog(QStringLiteral("u0200010"))); }},
        // sordeskx
        {"sordeskx: menu",
         [](OrdersFixture &) -> QWidget * {
             // Not shown: showing runs the start-up, which needs the portal's command line.
             auto *w = new sordesk::SordeskMainWindow(ModuleArguments{});
             w->statusLabel()->setText(QStringLiteral("使用者及密碼驗證中..."));
             return w;
         }},
        {"sordeskx: order window with a slip and its lines",
         [](OrdersFixture &f) -> QWidget * {
             OrdersFixture::Slip slip;
             slip.no = kSlipNo;
             f.slip(slip);
             auto *w = shown(
                 new orders::OrderWindow(nullptr, [](const orders::OrderPickupRules::PrintRequest &) {}));
             w->storeField()->setText(OrdersFixture::StoreA);
             w->passwordField()->setText(OrdersFixture::Password);
             w->query();
             w->showLines();
             return w;
         }},
        {"sordeskx: slip printing",
         [](OrdersFixture &) -> QWidget * {
             auto *w = new slips::SlipPrintWindow(orders::orderPrintProfile());
             orders::OrderPickupRules::PrintRequest r;
             r.store = OrdersFixture::StoreA;
             r.slipNo = kSlipNo;
             r.vendor = OrdersFixture::Vendor;
             r.slipDate = QStringLiteral("1151210");
             r.slipCode = QStringLiteral("P");
             w->openFor(r, QStringLiteral("配銷通路平台"));
             return shown(w);
         }},
        {"sordeskx: inquiry pick-up with a slip and its lines",
         [](OrdersFixture &f) -> QWidget * {
             OrdersFixture::Slip slip;
             slip.code = QStringLiteral("0");
             slip.no = kSlipNo;
             f.slip(slip);
             auto *w = shown(new inquiries::InquiryPickupWindow(nullptr, [](const auto &) {}));
             w->storeField()->setText(OrdersFixture::StoreA);
             w->passwordField()->setText(OrdersFixture::Password);
             w->query();
             w->showLines();
             return w;
         }},
        {"sordeskx: inquiry reply in reply mode",
         [](OrdersFixture &f) -> QWidget * {
             OrdersFixture::Slip slip;
             slip.code = QStringLiteral("0");
             slip.no = kSlipNo;
             f.slip(slip);
             auto *w = shown(new inquiries::InquiryReplyWindow(nullptr, [](const auto &) {}));
             w->storeField()->setText(OrdersFixture::StoreA);
             w->query();
             w->beginReply();
             return w;
         }},
        {"sordeskx: inquiry printing",
         [](OrdersFixture &) -> QWidget * {
             auto *w = new slips::SlipPrintWindow(inquiries::inquiryPrintProfile());
             slips::SlipPickupRules::PrintRequest r;
             r.store = OrdersFixture::StoreA;
             r.slipNo = kSlipNo;
             r.vendor = OrdersFixture::Vendor;
             r.slipDate = QStringLiteral("1151210");
             r.slipCode = QStringLiteral("0");
             w->openFor(r, QStringLiteral("配銷通路平台"));
             return shown(w);
         }},
        {"sordeskx: option chooser",
         [](OrdersFixture &) {
             auto *w = new OptionChooser;
             w->setOptions({QStringLiteral("補貨建議表"), QStringLiteral("不選擇")});
             return shown(w);
         }},
        {"sordeskx: replenishment table", [](OrdersFixture &) { return shown(new replenishment::SuggestionTableWindow); }},
        {"sordeskx: suggestion slips", [](OrdersFixture &) { return shown(new replenishment::SuggestionSlipWindow); }},
        {"sordeskx: suggestion slip printing",
         [](OrdersFixture &) { return shown(new replenishment::SuggestionPrintWindow); }},
        {"sordeskx: item data", [](OrdersFixture &) { return shown(new salesinfo::VendorItemsWindow); }},
        {"sordeskx: quotation entry", [](OrdersFixture &) { return shown(new quotations::QuotationWindow); }},
        {"sordeskx: quotation printing", [](OrdersFixture &) { return shown(new quotations::QuotationPrintWindow); }},
        {"sordeskx: 28-day sales", [](OrdersFixture &) { return shown(new salesinfo::Sales28Window); }},
        {"sordeskx: monthly sales", [](OrdersFixture &) { return shown(new salesinfo::MonthlySalesWindow); }},
        {"sordeskx: item sales and stock", [](OrdersFixture &) { return shown(new salesinfo::ItemStockWindow); }},
        {"sordeskx: item ranking", [](OrdersFixture &) { return shown(new salesinfo::ItemRankingWindow); }},
        {"sordeskx: real-time sales", [](OrdersFixture &) { return shown(new salesinfo::RealTimeSalesWindow); }},
        {"sordeskx: order summary", [](OrdersFixture &) { return shown(new summaries::OrderSummaryWindow); }},
        {"sordeskx: inquiry summary", [](OrdersFixture &) { return shown(new summaries::InquirySummaryWindow); }},
        {"sordeskx: uninvoiced shipments", [](OrdersFixture &) { return shown(new invoices::UninvoicedWindow); }},
        {"sordeskx: company data", [](OrdersFixture &) { return shown(new company::CompanyDataWindow); }},
        {"sordeskx: pick-up passwords", [](OrdersFixture &) { return shown(new company::PickupPasswordWindow); }},
        {"sordeskx: registration change request",
         [](OrdersFixture &) { return shown(new company::RegistrationChangeWindow); }},
        {"sordeskx: joint-purchase sign-off",
         [](OrdersFixture &) { return shown(new jointpurchase::JointPurchaseWindow); }},
        // billdeskx
        {"billdeskx: menu",
         [](OrdersFixture &) -> QWidget * {
             // Not shown: showing runs the start-up, which needs the portal's command line.
             return new billdesk::BilldeskMainWindow(ModuleArguments{});
         }},
        {"billdeskx: claim slips", [](OrdersFixture &) { return shown(new claims::ClaimSlipWindow); }},
        {"billdeskx: claim progress query", [](OrdersFixture &) { return shown(new claims::ClaimSlipWindow(true)); }},
        {"billdeskx: claim passwords", [](OrdersFixture &) { return shown(new claims::ClaimPasswordWindow); }},
        {"billdeskx: claim slip preview",
         [](OrdersFixture &) -> QWidget * {
             // The preview keeps references: the layout, its rows and the output live as long as the walk.
             static const auto layout =
                 claims::ClaimPrintLayouts::build(claims::ClaimPrintLayouts::Document::ClaimSlip, QString(), QString());
             static RowsSource rows(claims::ClaimPrintRules::workColumns());
             static ReportOutput output;
             if (rows.rowCount() == 0) {
                 QVariantList row;
                 for (const QString &field : claims::ClaimPrintRules::workColumns())
                     row << (field == QLatin1String("slip_no") ? QVariant(QStringLiteral("1200010000001"))
                                                               : QVariant(1));
                 rows.append(row);
             }
             return shown(new ReportPreview(*layout, rows, output));
         }},
        {"billdeskx: network mailing",
         [](OrdersFixture &) -> QWidget * {
             auto *w = new claims::ClaimMailingWindow;
             w->start();
             // Every panel at once: the address choice and confirmation and the mail enquiry.
             for (QGroupBox *panel : {w->addressChoicePanel(), w->addressConfirmPanel(), w->enquiryPanel()})
                 panel->show();
             return shown(w);
         }},
        {"lobbyx: authentication code registration",
         [](OrdersFixture &) { return shown(new claims::AuthCodeDialog); }},
        {"shared: help window",
         [](OrdersFixture &) -> QWidget * {
             return HelpWindow::open(QStringLiteral("oe021"), QStringLiteral("說明"), true, nullptr);
         }},
        {"shared: timed notice",
         [](OrdersFixture &) { return shown(new TimedNotice(QStringLiteral("逾時:本功能已經逾時使用!"))); }},
    };
    return list;
}

QString plain(QString text)
{
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text.remove(QLatin1Char('&')).simplified();
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

bool interactive(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QMenuBar *>(w);
}

// Parts of a composite widget (a grid's header and corner button, a combo box's editor) are named
// by the widget they belong to.
bool insideComposite(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QMenuBar *>(p))
            return true;
    }
    return false;
}

QStringList problemsOf(QWidget *window)
{
    QStringList out;
    QAccessibleInterface *own = QAccessible::queryAccessibleInterface(window);
    if (!own || own->text(QAccessible::Name).trimmed().isEmpty())
        out << QStringLiteral("the window has no accessible name");
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || insideComposite(w, window))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface) {
            out << QStringLiteral("no accessible interface: ") + describe(w);
            continue;
        }
        const QString name = iface->text(QAccessible::Name).simplified();
        if (interactive(w)) {
            if (w->objectName().isEmpty())
                out << QStringLiteral("no objectName: ") + describe(w) + QStringLiteral(" named ") + name;
            if (name.isEmpty())
                out << QStringLiteral("no accessible name: ") + describe(w);
        }
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = plain(label->text());
            const QString spoken =
                plain(iface->text(QAccessible::Name) + QLatin1Char(' ') + iface->text(QAccessible::Value));
            // Captions here are often letter-spaced ("列   印"); the spaces carry nothing for the ear.
            auto bare = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
            if (!text.isEmpty() && !bare(spoken).contains(bare(text)))
                out << QStringLiteral("%1 shows \"%2\" but a screen reader hears \"%3\"")
                           .arg(describe(w), text, spoken);
        }
        if (auto *view = qobject_cast<QTableView *>(w); view && view->model()) {
            QAccessibleTableInterface *table = iface->tableInterface();
            if (!table) {
                out << QStringLiteral("no table interface: ") + describe(w);
                continue;
            }
            int visible = 0;
            for (int c = 0; c < view->model()->columnCount(); ++c)
                visible += view->isColumnHidden(c) ? 0 : 1;
            if (table->columnCount() != visible)
                out << QStringLiteral("%1 shows %2 columns but exposes %3")
                           .arg(describe(w))
                           .arg(visible)
                           .arg(table->columnCount());
            for (int c = 0; c < table->columnCount(); ++c) {
                if (view->model()->headerData(c, Qt::Horizontal).toString().trimmed().isEmpty())
                    out << QStringLiteral("%1 column %2 has no caption").arg(describe(w)).arg(c);
            }
        }
    }
    return out;
}

} // namespace

class TestAccessibilityWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }

    void everyWindowSpeaks_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < windows().size(); ++i)
            QTest::newRow(windows().at(i).name) << i;
    }
    void everyWindowSpeaks()
    {
        // Every control a user can reach has a name a screen reader can say, every label says what it
        // shows now (a message bar's "計選出: 1 筆", not just "訊息"), and grids expose only the columns
        // they show, under their captions.
        QFETCH(int, index);
        OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("walk%1").arg(index));
        QPointer<QWidget> window = windows().at(index).open(f);
        QVERIFY(window);
        QCoreApplication::processEvents();
        const QStringList problems = problemsOf(window);
        delete window.data();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void valueLabelsFollowTheirText()
    {
        // The order window's message bar: the caption alone would hide every message.
        OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("walkvalue"));
        orders::OrderWindow window(nullptr, [](const orders::OrderPickupRules::PrintRequest &) {});
        window.show();
        window.storeField()->setText(OrdersFixture::StoreB);
        window.query();
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(window.messageBar());
        QVERIFY(bar);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("訊息 計選出: 0 筆"));
        QCOMPARE(bar->text(QAccessible::Value), QStringLiteral("計選出: 0 筆 "));
    }
};

QTEST_MAIN(TestAccessibilityWalk)
#include "tst_accessibilitywalk.moc"
