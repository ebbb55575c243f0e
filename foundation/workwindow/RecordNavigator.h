#pragma once

#include <QWidget>

#include <array>

class QPushButton;

namespace ravo {

class DetailGrid;

// The record navigator of the grid windows: ten buttons acting on a detail grid's lines, captioned
// as the windows show them, with hints read from "c:\ravo\pub\proj\Dbnavi.txt" (one a line).
class RecordNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

    explicit RecordNavigator(QWidget *parent = nullptr);

    void setGrid(DetailGrid *grid);
    DetailGrid *grid() const { return m_grid; }
    QPushButton *button(Button b) const { return m_buttons[size_t(b)]; }

    // Missing file or lines leave the hints as they are.
    void loadHints(const QString &windowsPath = QStringLiteral("c:\\ravo\\pub\\proj\\Dbnavi.txt"));
    static QStringList captions();

public Q_SLOTS:
    void updateStates();

Q_SIGNALS:
    void refreshRequested();

private:
    void act(Button b);

    std::array<QPushButton *, ButtonCount> m_buttons{};
    DetailGrid *m_grid = nullptr;
};

} // namespace ravo
