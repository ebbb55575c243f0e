#pragma once

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/workwindow/LocalTables.h"
#include "replenishment/SuggestionGenerator.h"

#include <QObject>
#include <QString>

#include <optional>

namespace ravo::replenishment {

// The replenishment suggestion table's rules without widgets (oe030): the store and vendor look-ups
// and the access check, the generation into the local work table oe030t2, the quantities keyed in the
// work table and the save as a suggestion slip ("S"). Messages go through the prompter; progress texts
// for the message field come out as signals.
class SuggestionTableRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString ProgramId = QStringLiteral("oe030");
    static inline const QString Title = QStringLiteral("補貨建議表");
    static inline const QString WorkTableName = QStringLiteral("oe030t2");
    static inline const QString SlipCode = QStringLiteral("S");
    static inline const QString Remark = QStringLiteral("※備    註 : 本單補貨量建議值,收貨者保有增減之權利");

    static inline const QString UnknownStoreText = QStringLiteral("店碼輸入錯誤 請重新輸入");
    static inline const QString UnknownVendorText = QStringLiteral("廠商編號輸入錯誤 請重新輸入");
    static inline const QString NoLinkText = QStringLiteral("廠商編號輸入錯誤,請重新輸入");
    static inline const QString BusyText = QStringLiteral("執行中請稍後 . . . .");
    static inline const QString NeedStoreText = QStringLiteral("請輸入店碼");
    static inline const QString NeedVendorText = QStringLiteral("請輸入廠商編號");
    static inline const QString NeedSafetyText = QStringLiteral("請輸入採購量安全係數資料");
    static inline const QString StaleSalesText = QStringLiteral("銷售資料太舊,是否繼續產生補貨建議資料");
    static inline const QString GeneratingText = QStringLiteral("產生補貨建議資料中.... ");
    static inline const QString FinishedText = QStringLiteral("執行結束 !");
    static inline const QString NothingText = QStringLiteral("對不起,無補貨建議資料可產生");
    static inline const QString GenerateFirstText = QStringLiteral("請先產生補貨資料");
    static inline const QString EnterFirstText = QStringLiteral("請先執行「輸入補貨量」後,再執行存檔");
    static inline const QString NeedQuantityText = QStringLiteral("請輸入補貨量再存檔");
    static inline const QString SavingText = QStringLiteral("存檔中....請稍後!");
    static inline const QString SavedText = QStringLiteral("存檔成功!");

    static constexpr int SalesWeeks = 4;
    // Items whose terms have not changed for this many days are not suggested any more.
    static constexpr int ChangeCutoffDays = 601;

    // "您未被授權讀取[ " + store + " ]此店家之銷售或庫存資料"
    static QString notGrantedText(const QString &store);
    // "有效天數計:" + days + "天"
    static QString validDaysText(int days);
    // "存檔成功! 此單據號碼為「" + slip number + "」是否列印?"
    static QString printQuestion(const QString &slipNo);

    static LocalTable workTable(const SqlDialect &localDialect);

    struct Conditions
    {
        QString store;
        QString vendor;
        QString safety = QStringLiteral("1");
        QString itemFrom, itemTo;
        QString classFrom, classTo;
        QString readyDays;
    };

    struct Vendor
    {
        QString shortName;
        double orderCycle = 0;
        double readyDays = 0;
    };

    // The sales window: N days ending three days before today.
    struct SalesWindow
    {
        QString start, end;
        int days = 0;
    };

    enum class Field { Store, Vendor };
    enum class Outcome { Refused, Stopped, Failed, Empty, Generated };
    enum class SaveOutcome { NothingEntered, NoQuantity, Failed, Saved };

    struct SaveResult
    {
        SaveOutcome outcome = SaveOutcome::Failed;
        QString slipNo;
        bool printWanted = false;
    };

    SuggestionTableRules(const Db &central, const Db &local, Prompter &prompter, Clock &clock,
                         QObject *parent = nullptr);

    // The store's short name; an unknown store is told and gives nullopt.
    std::optional<QString> lookUpStore(const QString &store);
    // The vendor number a new store code pre-fills: the company's link to that store, else the
    // company's first.
    QString defaultVendor(const QString &store) const;
    // The store's vendor master; an unknown vendor is told and gives nullopt. Then the access check.
    std::optional<Vendor> lookUpVendor(const QString &store, const QString &vendor);
    // The company's link to the store under the vendor number, with both grants; tells why not.
    bool checkAccess(const QString &store, const QString &vendor);

    SalesWindow salesWindow();

    // Fills the work table (emptied first) and tells the outcome; empty "to" values in `c` are filled.
    Outcome generate(Conditions &c);
    const GenerationResult &lastResult() const { return m_result; }

    int workRowCount(DbError *error = nullptr) const;
    // Work rows whose keyed quantity, as stored, is above 0.
    int enteredCount(DbError *error = nullptr) const;
    // A quantity keyed in the grid, written to its work row.
    bool setQuantity(const QString &itemNo, double quantity, DbError *error = nullptr);
    // "輸入補貨量": false (told) while the work table is empty.
    bool beginEntry();
    void clearWork();

    // Writes the header and the lines of the keyed quantities as one slip. `pendingCommitted` is called
    // between the two checks, so a quantity still being typed counts.
    SaveResult save(const std::function<void()> &commitPending = {});

Q_SIGNALS:
    void messageChanged(const QString &text);
    void focusRequested(SuggestionTableRules::Field field);

private:
    bool writeWorkRows(const Conditions &c, const SalesWindow &window, DbError *error);
    void setMessage(const QString &text);
    void touch();
    void showDbError(const DbError &error) const;

    Db m_central;
    Db m_local;
    Prompter &m_prompter;
    Clock &m_clock;
    GenerationResult m_result;
};

} // namespace ravo::replenishment
