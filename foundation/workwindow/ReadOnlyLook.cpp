/*
 * Colours text fields and spin boxes by their read-only state and keeps the colour in step with
 * it. follow() walks the widgets under a root, applies the look once and installs one shared
 * ReadOnlyWatcher on the fields it recognises; the watcher calls apply() again at each
 * ReadOnlyChange event. Which look a field shows now is kept in a dynamic property on the field
 * itself, which both apply() and shown() read.
 */
#include "foundation/workwindow/ReadOnlyLook.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace ravo {

namespace {

const char *const kShownProperty = "readOnlyLook";

// `known` tells an editable field from a widget that is none of these types, such as a check box:
// the result is false for both.
bool isReadOnly(const QWidget *field, bool *known)
{
    *known = true;
    if (auto *e = qobject_cast<const QLineEdit *>(field))
        return e->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(field))
        return t->isReadOnly();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(field))
        return p->isReadOnly();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(field))
        return s->isReadOnly();
    *known = false;
    return false;
}

class ReadOnlyWatcher : public QObject
{
public:
    explicit ReadOnlyWatcher(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("readOnlyWatcher"));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ReadOnlyChange && watched->isWidgetType()) {
            auto *field = static_cast<QWidget *>(watched);
            bool known = false;
            const bool readOnly = isReadOnly(field, &known);
            if (known)
                ReadOnlyLook::apply(field, readOnly);
        }
        // False lets the event travel on to the field; the watcher only observes it.
        return false;
    }
};

} // namespace

void ReadOnlyLook::apply(QWidget *field, bool readOnly)
{
    if (!field)
        return;
    // An unset property reads as false, so an editable field that was never styled returns here
    // and keeps its own palette.
    if (field->property(kShownProperty).toBool() == readOnly)
        return;
    field->setProperty(kShownProperty, readOnly);
    QPalette palette = field->palette();
    // The colours are taken from the parent because the field's own palette may already hold the
    // read-only Base, which could not lead back to the entry colour.
    const QPalette standard = field->parentWidget() ? field->parentWidget()->palette() : QPalette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base,
                         readOnly ? standard.color(group, QPalette::Window)
                                  : standard.color(group, QPalette::Base));
    }
    field->setPalette(palette);
    if (auto *edit = qobject_cast<QTextEdit *>(field))
        edit->viewport()->setPalette(palette);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->viewport()->setPalette(palette);
}

bool ReadOnlyLook::shown(const QWidget *field)
{
    return field && field->property(kShownProperty).toBool();
}

void ReadOnlyLook::follow(QWidget *root)
{
    if (!root)
        return;
    // The watcher has no meta-object of its own: it is found by its name.
    QObject *watcher =
        root->findChild<QObject *>(QStringLiteral("readOnlyWatcher"), Qt::FindDirectChildrenOnly);
    // The root owns the watcher, and a second call reuses it, so fields created later can be
    // picked up by calling follow() again.
    if (!watcher)
        watcher = new ReadOnlyWatcher(root);
    const QList<QWidget *> fields = root->findChildren<QWidget *>();
    for (QWidget *field : fields) {
        bool known = false;
        const bool readOnly = isReadOnly(field, &known);
        if (!known)
            continue;
        // A spin box's own line edit follows its box.
        if (qobject_cast<QLineEdit *>(field) && qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
            continue;
        field->removeEventFilter(watcher);
        field->installEventFilter(watcher);
        apply(field, readOnly);
    }
}

} // namespace ravo
