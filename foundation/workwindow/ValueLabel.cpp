/*
 * Makes a label report its live text to assistive tools. The constructor registers a factory with
 * QAccessible, and the interface that factory builds asks the label for spokenText() at each
 * request, so a text change needs no extra bookkeeping.
 */
#include "foundation/workwindow/ValueLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace ravo {

namespace {

class ValueLabelAccessible : public QAccessibleWidget
{
public:
    explicit ValueLabelAccessible(ValueLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        auto *label = static_cast<ValueLabel *>(widget());
        if (t == QAccessible::Name)
            return label->spokenText();
        if (t == QAccessible::Value)
            return label->text();
        return QAccessibleWidget::text(t);
    }
};

// Qt offers each class name to the installed factories; a null result lets it go on to the others.
QAccessibleInterface *valueLabelFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ravo::ValueLabel") && object && object->isWidgetType())
        return new ValueLabelAccessible(static_cast<ValueLabel *>(object));
    return nullptr;
}

} // namespace

ValueLabel::ValueLabel(const QString &caption, QWidget *parent) : QLabel(parent), m_caption(caption)
{
    // A function-local static runs its initialiser once, so many labels still install a single
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(caption);
    // Texts come from messages and database rows: never read as markup.
    setTextFormat(Qt::PlainText);
}

QString ValueLabel::spokenText() const
{
    // Line breaks and runs of spaces become single spaces, and a text of blanks alone counts as
    // empty.
    const QString value = text().simplified();
    if (value.isEmpty())
        return m_caption;
    if (m_caption.isEmpty())
        return value;
    return m_caption + QLatin1Char(' ') + value;
}

} // namespace ravo
