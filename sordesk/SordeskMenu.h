#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ravo::sordesk {

// What the supplier platform's main menu offers: its panels, the entries of the panels that open the
// chooser, and where each panel stands in the two layouts. Plain data, shared by the window and its
// tests.
class SordeskMenu
{
public:
    // The work windows the menu reaches.
    enum class Target {
        None,               // "不選擇", and entries that open nothing
        OrderQuery,         // 客戶訂單查詢/取單 (oe021)
        OrderReports,       // 客戶訂單相關報表
        ReplenishmentTable, // 補貨建議表
        SuggestionSlips,    // 補貨建議單維護
        InquiryPickup,      // 客戶詢價單取單、列印
        InquirySummary,     // 客戶詢價單彙總表列印
        InquiryReply,       // 客戶詢價單回報輸入
        ShipmentPrint,      // 出貨單列印: listed, no window behind it
        CompanyData,        // 公司一般資料修正
        PickupPassword,     // 取單密碼修改
        RegistrationChange, // 公司註冊資料異動申請
        VendorItems,        // 客戶廠商單品資料查詢
        Quotation,          // 客戶單品報價輸入
        Sales28Days,        // 28天銷售資料查詢
        MonthlySales,       // 月份銷售資料查詢
        ItemSalesStock,     // 廠商單品-銷售、庫存一覽表
        ItemRanking,        // 廠商單品銷售排行榜
        RealTimeSales,      // 即時銷售量查詢
        Uninvoiced,         // 未附發票出貨明細表
        JointPurchase,      // 聯合採購配送單簽認
    };

    struct Entry
    {
        QString caption;
        Target target = Target::None;
    };

    struct Panel
    {
        QChar key;          // '1'..'9', 'A'
        QString caption;    // exactly as the button shows it, blanks included
        QString objectName; // "panel1" .. "panelA"
        // A panel opens either one window or the chooser with these entries.
        Target target = Target::None;
        QList<Entry> entries;
        bool usesChooser() const { return !entries.isEmpty(); }
    };

    struct Position
    {
        int row = 0;
        int column = 0;
        bool visible = true;
    };

    static const QString ChooserTitle;       // "功能項選擇"
    static const QString NoticeCaption;      // "系統異動通告"
    static const QString ExitCaption;        // "離開"
    static const QString NoticeProgramId;    // "msg_voe"
    static const QString NoticeTitle;        // "(msg_voe) 系統異動通告 "
    static const QString NoticeHelpFamily;   // "voe"
    static const QString RealTimeSwitchFile; // "c:\chk.ctl"

    // The ten panels in menu order.
    static const QList<Panel> &panels();
    static const Panel *panel(QChar key);
    static QStringList entryCaptions(const Panel &panel);

    // Where a panel stands: two columns of five in the full menu; in the real-time-information layout
    // only 3, 8, 9 and A remain, 3 taking 1's place, 8 beside it and 9 below it.
    static Position position(QChar key, bool realTimeLayout);

    // Choosing panel 6 does not count as activity for the idle notice; every other choice does.
    static bool setsLastClickTime(QChar key) { return key != QLatin1Char('6'); }
};

} // namespace ravo::sordesk
