/*
 * Asks the user to pick one entry from a list of radio buttons and reports its index. setOptions
 * builds a button per text with the list index as its id, a click carries that id to chooseIndex,
 * and accepting ends the modal loop that choose() waits in. Entries must be set before the window
 * is shown, since showing it clears the last answer.
 */
#include "foundation/dialogs/OptionChooser.h"

#include "foundation/workwindow/WindowPlacement.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ravo {

OptionChooser::OptionChooser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("optionChooser"));
    WindowPlacement::manage(this, objectName());
    setWindowTitle(QStringLiteral("功能項選擇"));
    setModal(true);
    m_group = new QGroupBox(QStringLiteral("功能項選擇"), this);
    m_group->setObjectName(QStringLiteral("optionGroup"));
    m_group->setAccessibleName(m_group->title());
    new QVBoxLayout(m_group);
    m_buttons = new QButtonGroup(this);
    connect(m_buttons, &QButtonGroup::idClicked, this, &OptionChooser::chooseIndex);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
}

void OptionChooser::setOptions(const QStringList &options)
{
    // buttons() returns a list of its own, so taking buttons out of the group and deleting them
    // does not disturb this loop. Deleting a radio also takes it out of the layout.
    for (QAbstractButton *b : m_buttons->buttons()) {
        m_buttons->removeButton(b);
        delete b;
    }
    m_options = options;
    for (int i = 0; i < options.size(); ++i) {
        auto *radio = new QRadioButton(options.at(i), m_group);
        radio->setObjectName(QStringLiteral("option%1").arg(i));
        radio->setAccessibleName(options.at(i));
        m_group->layout()->addWidget(radio);
        m_buttons->addButton(radio, i);
    }
    m_chosen = -1;
}

void OptionChooser::chooseIndex(int index)
{
    if (index < 0 || index >= m_options.size())
        return;
    m_chosen = index;
    accept();
}

void OptionChooser::showEvent(QShowEvent *event)
{
    // Every opening asks afresh: no entry is pre-selected and nothing is chosen yet.
    m_chosen = -1;
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the marks are cleared.
    m_buttons->setExclusive(false);
    for (QAbstractButton *b : m_buttons->buttons())
        b->setChecked(false);
    m_buttons->setExclusive(true);
    QDialog::showEvent(event);
}

int OptionChooser::choose(const QStringList &options, QWidget *parent)
{
    OptionChooser chooser(parent);
    chooser.setOptions(options);
    chooser.exec();
    return chooser.chosenIndex();
}

} // namespace ravo
