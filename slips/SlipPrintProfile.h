#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace ravo::slips {

// The three papers a slip prints on.
enum class Paper { A4, A5, MidCut };

// "A4", "A5", "中一刀".
QString paperName(Paper paper);

// One column of the line table on paper, left to right.
struct SlipColumn
{
    enum class Shows { Field, Quantity, GiftMark, Nothing };
    QString caption; // "\n" breaks a two-line caption where the forms break it
    double width;    // mm
    Shows shows = Shows::Nothing;
    QString field;
};

// What one kind of slip document changes in the shared printing engine (window, work table, layouts,
// marking): the texts, the vendor master it describes the vendor with, which columns it prints and
// when a print counts as the supplier's copy.
struct SlipPrintProfile
{
    QString programId;
    QString title;
    QString functionName; // help names the window by its print function
    QString workTable;
    QString layoutPrefix; // print jobs and PDFs are named after it: prefix, prefix + "a", prefix + "b"
    Paper defaultPaper = Paper::A4;

    // Document title by document type; `otherTitle` for any type not listed.
    QHash<QString, QString> titles;
    QString otherTitle;
    // What the 中一刀 form prints after "單據別:", likewise.
    QHash<QString, QString> midCutNames;
    QString otherMidCutName;

    // The vendor block comes from this company's vendor master; empty: from the slip's own store.
    QString vendorMasterCompany;
    // The printed specification and unit prefer these line columns when they hold text.
    QString preferredSpecColumn;
    QString preferredUnitColumn;
    int specWidth = 6;
    int unitWidth = 2;

    // A run with more lines than the program's max_qry_cnt is refused.
    bool limitsLines = true;
    // A print from inside the preview marks the slips as a direct print does.
    bool previewPrintMarks = false;
    // Only slips of these types are marked printed and picked up.
    QStringList markedTypes;

    QList<SlipColumn> sheetColumns;  // A4 and A5
    QList<SlipColumn> midCutColumns; // 中一刀
    // The 中一刀 page sum stays empty when it is zero (nothing priced yet).
    bool blankZeroMidCutSum = false;

    QString documentTitle(const QString &slipCode) const { return titles.value(slipCode, otherTitle); }
    QString midCutName(const QString &slipCode) const { return midCutNames.value(slipCode, otherMidCutName); }
    QString layoutName(Paper paper) const;
};

} // namespace ravo::slips
