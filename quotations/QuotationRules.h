#pragma once

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/workwindow/EditableRowsModel.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace ravo::quotations {

// The quotation entry window's rules without widgets (oe040): the supplier's item records in
// imitem_sup (registration, take-over from the platform catalogue, correction, deletion) and the
// quotation lines of the current item in imprice_sup (entry, save, sending). Messages go through the
// prompter; the window follows the signals.
class QuotationRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString ProgramId = QStringLiteral("oe040");
    static inline const QString Title = QStringLiteral("客戶單品報價輸入");
    static inline const QString Version = QStringLiteral("v.098.01.19");
    static inline const QString CatalogueCompany = QStringLiteral("100000");
    static inline const QString UnclassifiedCategory = QStringLiteral("99999998");

    enum class Choice { Unapproved, Approved, All };
    // Where the cursor goes after a refusal or a step.
    enum class Focus {
        None,
        BarcodeQuery,
        VendorQuery,
        Barcode,
        Class,
        Name,
        ShortName,
        Unit,
        PackQty,
        Lines
    };
    Q_ENUM(Focus)
    enum class BarcodeOutcome {
        Refused,   // message shown, cursor stays
        Existing,  // the supplier's approved item loaded for new lines
        TakenOver, // saved from the catalogue as approved; a line is being added
        NewItem,   // unknown to the platform: fill in the item and register it
    };

    // The item columns the user types while adding or correcting.
    static const QStringList &itemEntryFields();
    // The line columns the user types; the others are shown only.
    static const QStringList &lineEntryFields();

    QuotationRules(const Db &central, Prompter &prompter, Clock &clock, QObject *parent = nullptr);

    // --- Item -----------------------------------------------------------------------------------
    // Barcodes and codes of the supplier's items sent back for correction ("N"), for the panel shown
    // at opening.
    QList<std::pair<QString, QString>> itemsToCorrect(DbError *error = nullptr) const;

    // Runs the query; false when nothing was found (message shown) or on error.
    bool query(const QString &barcode, const QString &vendor, const QString &store, Choice choice);
    QStringList result() const { return m_result; }
    int currentIndex() const { return m_index; }
    void moveTo(int index);

    QString mode() const { return m_mode; }         // "0", "Q", "A", "E"
    QString lineMode() const { return m_lineMode; } // "Q", "A", "E"
    bool takenOver() const { return m_takenOver; }
    bool quotationPanelVisible() const { return m_panelVisible; }
    bool hasItem() const { return !m_item.isEmpty(); }
    QVariant itemValue(const QString &field) const { return m_item.value(field); }
    QString itemText(const QString &field) const { return Db::text(m_item.value(field)); }
    void setItemValue(const QString &field, const QVariant &value);
    QString className(const QString &code) const;

    void startNew();
    BarcodeOutcome barcodeLeft(const QString &barcode);
    // Leaving 分類編號, 單品名稱, 每箱數量 while adding or editing.
    bool classLeft();
    void nameLeft();
    void packQtyLeft();
    // 登錄 / 更正.
    bool saveItem();
    bool beginModify();
    bool removeItem();
    void cancel();

    // --- Quotation lines ------------------------------------------------------------------------
    EditableRowsModel *lines() { return &m_lines; }
    bool addLine();
    bool editLine(int row);
    // The check when the cursor leaves `field` of the line being added or edited.
    bool lineFieldLeft(int row, const QString &field);
    bool postLine(int row);
    bool saveLines();
    void cancelLines();
    bool deleteLine(int row);
    bool send(int row);
    // 資料列印: whether the printing window may open for the item.
    bool mayPrint() const;
    // After the printing window closed: offers to mark the unsent lines of the row's vendor number.
    void afterPrint(int row);
    // The close button: true when the window may close.
    bool closeRequested();

Q_SIGNALS:
    void modeChanged();
    void itemChanged();
    void statusChanged(const QString &text);
    void hintChanged(const QString &text);
    void focusRequested(QuotationRules::Focus focus, const QString &lineField);

private:
    void setMode(const QString &mode);
    void setLineMode(const QString &mode);
    bool loadItem(const QString &barcode);
    bool loadLines();
    bool refuse(const QString &text, Focus focus, const QString &lineField = QString());
    bool dbFailed(const DbError &error, const QString &text);
    bool itemChecks(bool newRecord, bool askUnclassified);
    bool writeItem(bool newRecord, DbError *error);
    bool subCategoryExists(const QString &code) const;
    bool vendorLinked(const QString &vendor) const;
    bool storeHasVendor(const QString &store, const QString &vendor) const;
    bool writeLines(bool withItem, DbError *error, int *failedRow);
    int unsentCount(bool oneVendor, const QString &vendor) const;
    bool markUnsent(bool oneVendor, const QString &vendor, bool stamp);
    QString today() const;
    QString lineText(int row, const QString &field) const { return Db::text(m_lines.value(row, field)); }

    Db m_db;
    Prompter &m_prompter;
    Clock &m_clock;
    QStringList m_result;
    int m_index = -1;
    QString m_vendorFilter, m_storeFilter;
    QString m_mode = QStringLiteral("0");
    QString m_lineMode = QStringLiteral("Q");
    int m_lineRow = -1;
    bool m_takenOver = false;
    bool m_panelVisible = true;
    bool m_vendorChecked = false;
    QVariantMap m_item;
    bool m_itemIsNew = false;
    EditableRowsModel m_lines;
};

} // namespace ravo::quotations
