#pragma once

#include "company/CompanyLookup.h"
#include "foundation/Db.h"
#include "foundation/workwindow/LocalTables.h"
#include "foundation/workwindow/WorkWindowRules.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace ravo::company {

// A store link of the requesting company and whether it takes over the new data ("Y"), not ("N"),
// or already did ("K", set centrally).
struct SyncLink
{
    QString bran_comp;
    QString fcty_no;
    QString same_addr_yn;
};

// "公司註冊資料異動申請" (oe103): the company asks for changes of its registration data in the
// request row imfcty_ask; the review and the transfer into imfcty happen centrally. The rules keep
// the window's two flags: the review-change flag (a reviewed field was asked for and the application
// not printed since) and the print-at-exit flag.
class RegistrationChangeRules
{
public:
    static inline const QString ProgramId = QStringLiteral("oe103");
    static inline const QString Title = QStringLiteral("公司註冊資料異動申請");
    static inline const QString PressF3First = QStringLiteral("請先按  F3 異動輸入");
    static inline const QString EditingStatus = QStringLiteral("異動輸入");
    static inline const QString InvalidLinks =
        QStringLiteral("請選擇需要同步更新的分店! 請在 Y/N 欄位輸入 Y 或 N ");
    static inline const QString NoLinkChosen = QStringLiteral("您尚未選擇需要同步更新的分店! 是否選擇?");
    static inline const QString PrintAtExit = QStringLiteral("請備妥印表機, 列印申請單?");
    static inline const QString PreviewChoice = QStringLiteral("申請表瀏覽列印");
    static inline const QString PrintChoice = QStringLiteral("申請表列印");
    static inline const QString WorkTable = QStringLiteral("oe103t1");

    // Fields above the separator: a change needs the central review.
    static const QStringList &reviewedFields();
    // Fields below it: taken over without review.
    static const QStringList &freeFields();
    // Every requested value the window lets the user type (class takes part in neither flag).
    static const QStringList &requestFields();

    static WorkWindowRules::Options options();
    // The work table of the printed application.
    static LocalTable workTable();
    // The connection of the request table: DBSP when net_selector is "1", else DBS0.
    static QString requestConnection(const QString &netSelector);

    explicit RegistrationChangeRules(const Db &db);

    // The request row of the company; nullopt when it has none (or on error).
    std::optional<QVariantMap> request(const QString &compNo, DbError *error = nullptr) const;
    // The store links of the company, for the grid.
    std::vector<SyncLink> links(const QString &compNo, DbError *error = nullptr) const;

    // "存檔(&S)" before the transaction: an entered business number that fails its check asks
    // "警告：" + the check's message + "! 是否存檔?"; false when the user says No.
    bool confirmBusinessNumber(const QVariantMap &requested) const;

    // Which flags the request sets: "Y" when a requested value is entered and differs from the
    // current one, else empty.
    struct Flags
    {
        QString type1_upd;
        QString type2_upd;
    };
    static Flags flagsFor(const QVariantMap &current, const QVariantMap &requested);

    // Writes the request (inserted or updated) with its flags, modify_time = server_now, and the
    // review results verify_ok and start_using cleared. Runs inside the caller's transaction. Sets the
    // review-change flag from type1_upd.
    bool save(const QString &compNo, const QVariantMap &current, const QVariantMap &requested,
              DbError *error);

    // A grid row posted: "y"/"n" become "Y"/"N", any other value is stored as typed. A row without
    // store or vendor is refused. Only links of `compNo` are changed. Returns the value stored.
    std::optional<QString> postLink(const QString &compNo, const QString &store, const QString &vendor,
                                    const QString &value, DbError *error = nullptr);
    // "全選": every link of the company gets "Y".
    bool selectAllLinks(const QString &compNo, DbError *error = nullptr);

    // Exit steps 1 to 3. Stay: the caller moves to the first row's "Y/N" column and stays open.
    enum class ExitCheck { Close, Stay };
    ExitCheck checkLinks(const std::vector<SyncLink> &links) const;
    // Exit step 4: when the review-change flag is set, asks whether to print now; true to print.
    bool askPrintAtExit();

    bool reviewChangePending() const { return m_reviewChange; }
    bool printAtExit() const { return m_printAtExit; }
    void setPrintAtExit(bool on) { m_printAtExit = on; }
    // After the application went to the printer.
    void applicationPrinted() { m_reviewChange = false; }

    // The one row of the printed application (current values, and the requested ones with "_1");
    // `texts` gives the code texts shown on the screen for comp_type and trade_type.
    static QVariantMap applicationRow(const QVariantMap &current, const std::optional<QVariantMap> &requested,
                                      const std::vector<CodeEntry> &compTypes,
                                      const std::vector<CodeEntry> &tradeTypes);
    // "工廠", "批發", "經銷" for "1", "2", "3".
    static QString companyClassName(const QString &code);
    // Empties the work table and writes the one row of the application into it.
    static bool fillWorkTable(const Db &local, const QVariantMap &row, DbError *error = nullptr);
    static QStringList workTableColumns();

private:
    Db m_db;
    bool m_reviewChange = false;
    bool m_printAtExit = false;
};

} // namespace ravo::company
