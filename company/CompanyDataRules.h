#pragma once

#include "foundation/Db.h"
#include "foundation/workwindow/WorkWindowRules.h"

#include <QStringList>
#include <QVariantMap>

namespace ravo::company {

// "公司一般資料修正" (oe101): the supplier's own row of imfcty, of which only the four classification
// codes may be corrected; everything else goes through the registration change request.
class CompanyDataRules
{
public:
    static inline const QString ProgramId = QStringLiteral("oe101");
    static inline const QString Title = QStringLiteral("公司一般資料修正");
    static inline const QString LockRemark = QStringLiteral("公司資料檔維護");
    static inline const QString PressF3First = QStringLiteral("請先按  F3 修改");
    static inline const QString EditingStatus = QStringLiteral("修改資料");

    // The columns open in an edit, in their order on the screen.
    static const QStringList &editableColumns();

    // The work-window options: imfcty locked per company with lock_record, edits written on DBS0,
    // under per-user control.
    static WorkWindowRules::Options options();

    explicit CompanyDataRules(const Db &db);

    // Writes the editable columns found in `edits` and stamps mod_date with today_roc, also when
    // nothing changed. Runs inside the caller's transaction; false when the row is gone.
    bool save(const QString &compNo, const QVariantMap &edits, DbError *error);

private:
    Db m_db;
};

} // namespace ravo::company
