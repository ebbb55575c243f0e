#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTableView;

namespace ravo {

// The column look every grid of the programs shares: each column as wide as its header and its
// content (a 13-digit bar code shows whole, "進價" never shrinks to "1…"), the name column taking
// what is left of the grid's width, and every width the user drags kept per grid in the window
// state and used again the next time the grid fills.
class GridColumns : public QObject
{
    Q_OBJECT
public:
    // Attach after the view has its model. `key` names the grid in the window state ("oe021.linesGrid");
    // `stretchCaption` is the header of the column that takes the spare width (empty: none).
    static GridColumns *attach(QTableView *view, const QString &key,
                               const QString &stretchCaption = QString());
    static GridColumns *of(const QTableView *view);

    QString key() const { return m_key; }

public Q_SLOTS:
    // Sizes the columns again (the grid's rows changed).
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GridColumns(QTableView *view, const QString &key, const QString &stretchCaption);
    void watchModel();
    void scheduleFit();
    void giveSpareWidth();
    int stretchColumn() const;
    int contentWidth(int column) const;
    QString captionOf(int column) const;

    QPointer<QTableView> m_view;
    QString m_key;
    QString m_stretchCaption;
    QObject *m_watchedModel = nullptr;
    bool m_fitting = false;
    bool m_fitQueued = false;
};

} // namespace ravo
