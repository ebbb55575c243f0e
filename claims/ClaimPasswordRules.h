#pragma once

#include "foundation/Db.h"

#include <QList>
#include <QObject>
#include <QString>

namespace ravo {
class Prompter;
} // namespace ravo

namespace ravo::claims {

// One store link of the session's company as the claim password window lists it.
struct ClaimLink
{
    QString store;      // bran_comp
    QString vendor;     // fcty_no
    QString company;    // comp_no
    QString storeName;  // imbran.bran_bname
    QString vendorName; // fcty_bname of the vendor master of store "100000"
    QString vendorFullName;
};

// "請款密碼修改" (oe102, help and permissions as oe100), without widgets: lists the session company's
// store links and changes the claim password (fctycomp.pwd2) of one link after the old password and
// the new one twice. Neither password ever leaves the database: the old one is compared by the
// statement that writes the new one.
class ClaimPasswordRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString Title = QStringLiteral("請款密碼修改");
    static inline const QString ProgramLabel = QStringLiteral("< oe102 >");
    static inline const QString HelpProgramId = QStringLiteral("oe100");
    static inline const QString HelpFunctionName = QStringLiteral("取單密碼修改");

    ClaimPasswordRules(const Db &central, Prompter &prompter, QObject *parent = nullptr);

    enum class Focus { None, Store, OldPassword, NewPassword };

    // "*" in a condition means no restriction on that column.
    bool query(const QString &store, const QString &vendor, const QString &shortName);
    const QList<ClaimLink> &links() const { return m_links; }
    QString mode() const { return m_mode; }
    QString status() const { return m_status; }       // the work-state panel
    QString countText() const { return m_countText; } // the status bar

    // Changes the claim password of links()[row].
    bool change(int row, const QString &oldPassword, const QString &newPassword, const QString &repeated);

Q_SIGNALS:
    void statusChanged(const QString &text);
    void focusRequested(ravo::claims::ClaimPasswordRules::Focus focus);

private:
    void setStatus(const QString &text);

    Db m_db;
    Prompter &m_prompter;
    QList<ClaimLink> m_links;
    QString m_mode = QStringLiteral("0");
    QString m_status;
    QString m_countText;
};

} // namespace ravo::claims
