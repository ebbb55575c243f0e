#pragma once

#include <QList>
#include <QString>

namespace ravo::billdesk {

// What the claim program's main menu offers and where each panel stands. Plain data, shared by the
// window and its tests.
class BilldeskMenu
{
public:
    enum class Target {
        None,          // the uncaptioned panels
        ClaimEntry,    // 請款單輸入 (oe025)
        ClaimProgress, // 請款單進度查詢: the same window in progress-query mode (oe026)
        ClaimMailing,  // 請款單網路批次郵寄
        ClaimPassword, // 請款密碼修改
        Uninvoiced,    // 未附發票出貨明細表
    };

    struct Panel
    {
        QString caption;    // exactly as the button shows it, blanks included; empty: no function
        QString objectName; // "panel1" .. "panel6", "blankPanel1" ..
        Target target = Target::None;
        int row = 0;
        int column = 0;
    };

    static const QString NoticeCaption;    // "系統異動通告"
    static const QString ExitCaption;      // "離開"
    static const QString NoticeProgramId;  // "msg_bdk"
    static const QString NoticeTitle;      // "(msg_bdk) 系統異動通告 "
    static const QString NoticeHelpFamily; // "bdk"

    // The five entries and the three panels without caption, in their places.
    static const QList<Panel> &panels();
};

} // namespace ravo::billdesk
