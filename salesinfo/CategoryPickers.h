#pragma once

#include "salesinfo/VendorItems.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ravo::salesinfo {

// "分類編號說明查詢" (im025a): the three category levels side by side, each grid following the
// current row of the one on its left. A small-category code comes back only when "選出 ->" was
// pressed during this opening.
class CategoryCodePicker : public QDialog
{
    Q_OBJECT
public:
    explicit CategoryCodePicker(const Db &central, QWidget *parent = nullptr);

    // Shows the picker modally under `title`; the chosen small category, or nothing.
    static std::optional<QString> pick(const Db &central, const QString &title, QWidget *parent = nullptr);

    std::optional<QString> chosenCode() const { return m_chosen; }
    QTableWidget *largeGrid() const { return m_large; }
    QTableWidget *middleGrid() const { return m_middle; }
    QTableWidget *smallGrid() const { return m_small; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *closeButton() const { return m_close; }

    // Reads the large categories and the levels under the first of them.
    void reload();

private:
    void largeMoved();
    void middleMoved();
    void choose();

    CategoryLookup m_lookup;
    QTableWidget *m_large = nullptr, *m_middle = nullptr, *m_small = nullptr;
    QPushButton *m_choose = nullptr, *m_close = nullptr;
    std::optional<QString> m_chosen;
};

// "分類快速查詢" (im025b): small categories found by a part of their name.
class QuickCategoryPicker : public QDialog
{
    Q_OBJECT
public:
    explicit QuickCategoryPicker(const Db &central, QWidget *parent = nullptr);

    static std::optional<QString> pick(const Db &central, const QString &title, QWidget *parent = nullptr);

    std::optional<QString> chosenCode() const { return m_chosen; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *queryButton() const { return m_query; }
    QTableWidget *resultGrid() const { return m_grid; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *navigatorButton(int index) const { return m_nav[index]; } // first, prior, next, last

    void runQuery();

private:
    void choose();
    void moveTo(int row);

    CategoryLookup m_lookup;
    QLineEdit *m_name = nullptr;
    QPushButton *m_query = nullptr, *m_choose = nullptr;
    QPushButton *m_nav[4] = {};
    QTableWidget *m_grid = nullptr;
    std::optional<QString> m_chosen;
};

} // namespace ravo::salesinfo
