/*
 * Supplies the main menu as constant data. The main window walks the panel list once to build its
 * buttons and searches it again by object name on a click, so object names must stay unique.
 */
#include "billdesk/BilldeskMenu.h"

namespace ravo::billdesk {

const QString BilldeskMenu::NoticeCaption = QStringLiteral("系統異動通告");
const QString BilldeskMenu::ExitCaption = QStringLiteral("離開");
const QString BilldeskMenu::NoticeProgramId = QStringLiteral("msg_bdk");
const QString BilldeskMenu::NoticeTitle = QStringLiteral("(msg_bdk) 系統異動通告 ");
const QString BilldeskMenu::NoticeHelpFamily = QStringLiteral("bdk");

// The list is built on the first call and lives until the program ends, so references into it stay
// valid. A new entry also needs a Target value and a registered factory, or its button comes up
// disabled.
const QList<BilldeskMenu::Panel> &BilldeskMenu::panels()
{
    // Two columns; one empty place left of entry 5 and two below entry 6.
    static const QList<Panel> all{
        {QStringLiteral("1.請款單輸入             "), QStringLiteral("panel1"), Target::ClaimEntry, 0, 0},
        {QStringLiteral("2.請款單進度查詢         "), QStringLiteral("panel2"), Target::ClaimProgress, 1, 0},
        {QStringLiteral("3.請款單網路批次郵寄     "), QStringLiteral("panel3"), Target::ClaimMailing, 2, 0},
        {QString(), QStringLiteral("blankPanel1"), Target::None, 3, 0},
        {QStringLiteral("5.請款密碼修改           "), QStringLiteral("panel5"), Target::ClaimPassword, 3, 1},
        {QStringLiteral("  6.未附發票出貨明細表"), QStringLiteral("panel6"), Target::Uninvoiced, 4, 1},
        {QString(), QStringLiteral("blankPanel2"), Target::None, 5, 1},
        {QString(), QStringLiteral("blankPanel3"), Target::None, 6, 1},
    };
    return all;
}

} // namespace ravo::billdesk
