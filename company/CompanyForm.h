#pragma once

#include "company/CompanyLookup.h"
#include "foundation/Prompter.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

#include <functional>
#include <vector>

namespace ravo::company {

// Small pieces the company windows build their forms from.
namespace form {

// Read-only fields are shown yellow, as the users know them.
inline const QString ReadOnlyStyle =
    QStringLiteral("QLineEdit[readOnly=\"true\"] { background-color: #ffff99; }");

inline QLineEdit *lineEdit(QWidget *parent, const QString &objectName, const QString &accessibleName,
                           int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setAccessibleName(accessibleName);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

inline QLabel *label(QWidget *parent, const QString &text, QWidget *buddy = nullptr,
                     const QString &objectName = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName.isEmpty()
                         ? QStringLiteral("label%1").arg(parent->findChildren<QLabel *>().size())
                         : objectName);
    l->setAccessibleName(text.simplified().isEmpty() ? QStringLiteral("標籤") : text.simplified());
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// A code list: picking an entry writes its code into `target`.
inline QComboBox *codeList(QWidget *parent, const QString &objectName, const QString &accessibleName,
                           const std::vector<CodeEntry> &entries, QLineEdit *target)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    box->addItem(QString(), QString());
    for (const CodeEntry &e : entries)
        box->addItem(e.code + QLatin1Char(' ') + e.text, e.code);
    QObject::connect(box, &QComboBox::activated, target, [box, target](int index) {
        if (!target->isReadOnly())
            target->setText(box->itemData(index).toString());
    });
    QObject::connect(target, &QLineEdit::textChanged, box, [box](const QString &code) {
        const int i = box->findData(code.trimmed());
        box->setCurrentIndex(i < 0 ? 0 : i);
    });
    return box;
}

// Typing into a field that is not open for an edit is refused with `message` (the fields are
// read-only then; the message tells the user which key opens them).
class TypingGuard : public QObject
{
public:
    TypingGuard(QObject *parent, std::function<bool()> editing, QString message)
        : QObject(parent), m_editing(std::move(editing)), m_message(std::move(message))
    {}
    void watch(QWidget *field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && !m_editing()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
                Prompter::current().inform(m_message);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_editing;
    QString m_message;
};

} // namespace form

} // namespace ravo::company
