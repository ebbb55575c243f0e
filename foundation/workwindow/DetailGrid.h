#pragma once

#include <QTableView>

namespace ravo {

class EditableRowsModel;

// The grid of a window's detail lines. Esc on a line added and left blank takes the line away again;
// Esc on a line that was changed keeps the change (the cell being typed in included), so a stray Esc
// never loses what was typed. The change is still only held by the window until it saves.
class DetailGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DetailGrid(QWidget *parent = nullptr);

    EditableRowsModel *rowsModel() const;

public Q_SLOTS:
    void escapeLine();
    // Commits the cell being typed in; the line stays held by the window.
    void postLine();

Q_SIGNALS:
    void lineCancelled(int row);
    void linePosted(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ravo
