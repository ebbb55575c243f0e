/*
 * Holds the main menu as a fixed table and answers the questions asked of it: which panel a key
 * stands for, what its chooser lists and where its button goes. Two helpers build the panels so
 * that each has either a target of its own or a list of entries, which is what usesChooser() tells
 * apart. Places are not part of the table: position() works them out from the key, so a new panel
 * needs its key there as well.
 */
#include "sordesk/SordeskMenu.h"

namespace ravo::sordesk {

const QString SordeskMenu::ChooserTitle = QStringLiteral("功能項選擇");
const QString SordeskMenu::NoticeCaption = QStringLiteral("系統異動通告");
const QString SordeskMenu::ExitCaption = QStringLiteral("離開");
const QString SordeskMenu::NoticeProgramId = QStringLiteral("msg_voe");
const QString SordeskMenu::NoticeTitle = QStringLiteral("(msg_voe) 系統異動通告 ");
const QString SordeskMenu::NoticeHelpFamily = QStringLiteral("voe");
const QString SordeskMenu::RealTimeSwitchFile = QStringLiteral("c:\\chk.ctl");

namespace {

using Target = SordeskMenu::Target;

SordeskMenu::Entry nothing()
{
    return {QStringLiteral("不選擇"), Target::None};
}

SordeskMenu::Panel window(char key, const QString &caption, Target target)
{
    return {QLatin1Char(key), caption, QStringLiteral("panel") + QLatin1Char(key), target, {}};
}

// Adds the "不選擇" entry last, so a chooser can be left without opening a window. The list is
// therefore never empty and usesChooser() holds for the panel.
SordeskMenu::Panel chooser(char key, const QString &caption, QList<SordeskMenu::Entry> entries)
{
    entries << nothing();
    return {QLatin1Char(key), caption, QStringLiteral("panel") + QLatin1Char(key), Target::None, entries};
}

} // namespace

const QList<SordeskMenu::Panel> &SordeskMenu::panels()
{
    // Built on the first call and kept until the program ends, so the pointers panel() hands out
    // stay valid.
    static const QList<Panel> all{
        window('1', QStringLiteral("1.客戶訂單查詢取單確認"), Target::OrderQuery),
        window('2', QStringLiteral("2.客戶訂單相關報表列印"), Target::OrderReports),
        chooser('3', QStringLiteral("3.補貨建議表及單據輸入"),
                {{QStringLiteral("補貨建議表"), Target::ReplenishmentTable},
                 {QStringLiteral("補貨建議單維護"), Target::SuggestionSlips}}),
        chooser('4', QStringLiteral("4.客戶詢價單回報作業  "),
                {{QStringLiteral("客戶詢價單取單、列印"), Target::InquiryPickup},
                 {QStringLiteral("客戶詢價單彙總表列印"), Target::InquirySummary},
                 {QStringLiteral("客戶詢價單回報輸入(數量,單位,新價格)"), Target::InquiryReply},
                 {QStringLiteral("出貨單列印"), Target::ShipmentPrint}}),
        chooser('5', QStringLiteral("5.公司檔及取單密碼修改"),
                {{QStringLiteral("公司一般資料修正"), Target::CompanyData},
                 {QStringLiteral("取單密碼修改"), Target::PickupPassword},
                 {QStringLiteral("公司註冊資料異動申請"), Target::RegistrationChange}}),
        window('6', QStringLiteral("6.客戶廠商單品資料查詢"), Target::VendorItems),
        window('7', QStringLiteral(" 7.客戶單品報價輸入"), Target::Quotation),
        chooser('8', QStringLiteral(" 8.市場客戶即時銷售資訊"),
                {{QStringLiteral("28天銷售資料查詢"), Target::Sales28Days},
                 {QStringLiteral("月份銷售資料查詢"), Target::MonthlySales},
                 {QStringLiteral("廠商單品-銷售、庫存一覽表"), Target::ItemSalesStock},
                 {QStringLiteral("廠商單品銷售排行榜"), Target::ItemRanking},
                 {QStringLiteral("即時銷售量查詢"), Target::RealTimeSales}}),
        window('9', QStringLiteral(" 9.未附發票出貨明細表"), Target::Uninvoiced),
        window('A', QStringLiteral("A.聯合採購配送單簽認※"), Target::JointPurchase),
    };
    return all;
}

const SordeskMenu::Panel *SordeskMenu::panel(QChar key)
{
    for (const Panel &p : panels()) {
        if (p.key == key)
            return &p;
    }
    return nullptr;
}

QStringList SordeskMenu::entryCaptions(const Panel &panel)
{
    // Keeps the order of panel.entries, so a row picked from these captions is also the index of
    // its entry. A panel with a window of its own gives an empty list.
    QStringList out;
    for (const Entry &e : panel.entries)
        out << e.caption;
    return out;
}

SordeskMenu::Position SordeskMenu::position(QChar key, bool realTimeLayout)
{
    const QString order = QStringLiteral("123456789A");
    const int index = order.indexOf(key);
    if (index < 0)
        return {0, 0, false};
    // Fills the left column downwards, then the right: '3' has index 2 and stands at row 2, column
    // 0; 'A' has index 9 and stands at row 4, column 1.
    Position full{index % 5, index / 5, true};
    if (!realTimeLayout)
        return full;
    switch (key.toLatin1()) {
    case '3':
        return SordeskMenu::position(QLatin1Char('1'), false);
    case '8':
        return {SordeskMenu::position(QLatin1Char('1'), false).row, 1, true};
    case '9':
        // Asks for 3's place in this same layout, row 0, which puts 9 at row 1. Its row in the
        // full menu, 3, would leave a gap.
        return {SordeskMenu::position(QLatin1Char('3'), true).row + 1, 0, true};
    case 'A':
        return full;
    default:
        // A hidden panel still reports its full-menu cell, so `visible` has to be looked at before
        // the place is used.
        return {full.row, full.column, false};
    }
}

} // namespace ravo::sordesk
