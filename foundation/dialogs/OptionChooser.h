#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QGroupBox;

namespace ravo {

// A one-question chooser: the caller fills the entries, choosing one closes the window, and
// chosenIndex() is that entry's index or -1 when the window was closed without a choice.
class OptionChooser : public QDialog
{
    Q_OBJECT
public:
    explicit OptionChooser(QWidget *parent = nullptr);

    void setOptions(const QStringList &options);
    QStringList options() const { return m_options; }
    int chosenIndex() const { return m_chosen; }

    // Shows the chooser modally and returns the chosen index (-1 without a choice).
    static int choose(const QStringList &options, QWidget *parent = nullptr);

    // Chooses entry `index` as a click would.
    void chooseIndex(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *m_group = nullptr;
    QButtonGroup *m_buttons = nullptr;
    QStringList m_options;
    int m_chosen = -1;
};

} // namespace ravo
