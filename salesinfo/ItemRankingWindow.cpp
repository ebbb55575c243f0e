/*
 * Builds the form for one store's item ranking and turns its fields into an ItemRanking::Request
 * when a run is asked for. A complete store code fills the two dates from that store's sales
 * period, leaving the store field checks the code, and a complete vendor number is looked up under
 * the store typed so far. Lookups and run go through the one ItemRanking created in the
 * constructor. produce() passes the fields on, writes the end date back, places the cursor and
 * attaches a layout only to a ready result.
 */
#include "salesinfo/ItemRankingWindow.h"

#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace ravo::salesinfo {

namespace {

SalesWindow::Setup rankingSetup()
{
    SalesWindow::Setup s;
    s.programId = QStringLiteral("oe036");
    s.title = QStringLiteral("廠商單品銷售排行榜");
    s.helpTopic = QStringLiteral("oe036");
    // The one store is typed into a field, and produce() reads no store selection.
    s.storeSelection = false;
    return s;
}

// The accessible name is the text with its runs of blanks collapsed. `name` is read as Latin-1, so
// it must stay plain ASCII like the literals passed below.
QLabel *plainLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(text.simplified());
    return l;
}

} // namespace

ItemRankingWindow::ItemRankingWindow(QWidget *parent) : SalesWindow(rankingSetup(), parent)
{
    // Created before the signals are connected, because all three slots dereference it.
    // ItemRanking keeps the prompter by reference, so the one current at this moment must outlive
    // the window; the slots ask for the current one afresh.
    m_ranking =
        std::make_unique<ItemRanking>(Connections::instance().db(Connections::DBS0), Prompter::current());
    addCompanyRow(0);
    m_store = lineField("storeField", 6);
    m_storeName = nameLabel("storeNameLabel", QStringLiteral("店名"));
    fields()->addWidget(caption(QStringLiteral("店別碼"), m_store, "storeCaption"), 1, 0);
    fields()->addWidget(m_store, 1, 1);
    fields()->addWidget(m_storeName, 1, 2, 1, 3);
    m_vendor = lineField("vendorField", 8);
    m_vendorName = nameLabel("vendorNameLabel", QStringLiteral("廠商名稱"));
    fields()->addWidget(caption(QStringLiteral("店廠商編號"), m_vendor, "vendorCaption"), 2, 0);
    fields()->addWidget(m_vendor, 2, 1);
    fields()->addWidget(m_vendorName, 2, 2, 1, 3);

    auto *keyBox = new QGroupBox(QStringLiteral("選擇各項排行"), body());
    keyBox->setObjectName(QStringLiteral("rankingKeyBox"));
    keyBox->setAccessibleName(keyBox->title());
    m_total = new QRadioButton(QStringLiteral("總分"), keyBox);
    m_quantity = new QRadioButton(QStringLiteral("銷售量"), keyBox);
    m_amount = new QRadioButton(QStringLiteral("銷售額"), keyBox);
    m_total->setObjectName(QStringLiteral("keyTotal"));
    m_quantity->setObjectName(QStringLiteral("keyQuantity"));
    m_amount->setObjectName(QStringLiteral("keyAmount"));
    auto *keys = new QHBoxLayout(keyBox);
    for (QRadioButton *b : {m_total, m_quantity, m_amount}) {
        b->setAccessibleName(b->text());
        keys->addWidget(b);
    }
    // One button is checked from the start, and produce() falls back to the total score when
    // neither of the other two is.
    m_total->setChecked(true);
    fields()->addWidget(keyBox, 3, 1, 1, 3);
    fields()->addWidget(plainLabel(QStringLiteral("預設以總分排行"), "keyNoteLabel", body()), 3, 4);

    m_dateFrom = lineField("dateFromField", 7);
    m_dateTo = lineField("dateToField", 7);
    fields()->addWidget(caption(QStringLiteral("資料有效期 起"), m_dateFrom, "periodCaption"), 4, 0);
    fields()->addWidget(m_dateFrom, 4, 1);
    fields()->addWidget(plainLabel(QStringLiteral("~"), "tildeLabel", body()), 4, 2);
    fields()->addWidget(m_dateTo, 4, 3);
    m_dateTo->setAccessibleName(QStringLiteral("資料有效期 迄"));
    fields()->addWidget(plainLabel(QStringLiteral("Ex : 0940901 - 0940930"), "periodHintLabel", body()), 4,
                        4);

    m_count = lineField("countField", 7);
    m_count->setText(ItemRanking::DefaultCount);
    fields()->addWidget(caption(QStringLiteral("查詢品項"), m_count, "countCaption"), 5, 0);
    fields()->addWidget(m_count, 5, 1);
    fields()->addWidget(plainLabel(QStringLiteral("項"), "countUnitLabel", body()), 5, 2);
    fields()->addWidget(plainLabel(QStringLiteral("(不含生鮮商品)"), "freshNoteLabel", body()), 5, 3);

    // textChanged also fires on changes made by code, so the clear() in storeLeft() comes back
    // through storeTyped(), which returns at once on an empty code.
    connect(m_store, &QLineEdit::textChanged, this, &ItemRankingWindow::storeTyped);
    connect(m_store, &QLineEdit::editingFinished, this, &ItemRankingWindow::storeLeft);
    connect(m_vendor, &QLineEdit::textChanged, this, &ItemRankingWindow::vendorTyped);
}

ItemRankingWindow::~ItemRankingWindow() = default;

// Runs on each change but queries only at six characters: five leave the dates as they are, the
// sixth replaces both, including dates typed by hand. A store without ranks empties them.
void ItemRankingWindow::storeTyped()
{
    const QString store = m_store->text().trimmed();
    if (store.size() != 6)
        return;
    const auto period = m_ranking->storePeriod(store);
    m_dateFrom->setText(period.first);
    m_dateTo->setText(period.second);
}

// Unlike storeTyped(), this looks up a code of any length, so a short one such as "123" is checked
// too.
void ItemRankingWindow::storeLeft()
{
    const QString store = m_store->text().trimmed();
    if (store.isEmpty()) {
        m_storeName->clear();
        return;
    }
    bool exists = false;
    const QString name = m_ranking->storeName(store, &exists);
    // The flag decides, not the name, since a store can exist with an empty short name. The field
    // is emptied before the warning: if the message takes the focus and editingFinished fires
    // again, the second call finds no code and returns without a second warning.
    if (!exists) {
        m_storeName->clear();
        m_store->clear();
        Prompter::current().warn(ItemRanking::BadStoreText);
        return;
    }
    m_storeName->setText(name);
}

// The name goes first on every change, so the name of an earlier number cannot stay beside a new
// one while fewer than eight characters are typed.
void ItemRankingWindow::vendorTyped()
{
    m_vendorName->clear();
    const QString vendor = m_vendor->text().trimmed();
    if (vendor.size() != 8)
        return;
    bool exists = false;
    const QString name = m_ranking->vendorName(m_store->text().trimmed(), vendor, &exists);
    // The window is the timer's context object, so a pending warning is dropped if the window is
    // destroyed first.
    if (!exists) {
        // Told after the keystroke has been handled; the cursor stays in the field.
        QTimer::singleShot(0, this, [this] {
            Prompter::current().warn(ItemRanking::BadVendorText);
            m_vendor->setFocus();
        });
        return;
    }
    m_vendorName->setText(name);
}

SalesWindow::Run ItemRankingWindow::produce()
{
    ItemRanking::Request request;
    request.store = m_store->text();
    request.vendor = m_vendor->text();
    request.key = m_quantity->isChecked() ? ItemRanking::Key::Quantity
                  : m_amount->isChecked() ? ItemRanking::Key::Amount
                                          : ItemRanking::Key::TotalScore;
    request.dateFrom = m_dateFrom->text().trimmed();
    request.dateTo = m_dateTo->text().trimmed();
    request.count = m_count->text();
    // Preset so that a refusal which names no field still puts the cursor somewhere sensible, in
    // the count field.
    ItemRanking::Field focus = ItemRanking::Field::Count;
    Run run;
    run.result = m_ranking->run(request, &focus);
    // run() may have completed an empty end date in the request. It is shown before the outcome is
    // looked at, so the field agrees with the request after a refusal as well.
    m_dateTo->setText(request.dateTo);
    if (run.result.outcome == ReportResult::Outcome::Refused) {
        (focus == ItemRanking::Field::Store    ? m_store
         : focus == ItemRanking::Field::Vendor ? m_vendor
                                               : m_count)
            ->setFocus();
        return run;
    }
    m_count->setFocus();
    if (run.result.outcome != ReportResult::Outcome::Ready)
        return run;
    // The heading is taken from the request that was run, not from the widgets. The store name is
    // read again because its label is filled only when the store field is left.
    SalesHeading h;
    h.store = request.store;
    h.storeName = m_ranking->storeName(request.store);
    h.startDate = request.dateFrom;
    h.endDate = request.dateTo;
    h.storeItemCount = run.result.storeItemCount;
    run.layout = SalesLayouts::ranking(h);
    return run;
}

} // namespace ravo::salesinfo
