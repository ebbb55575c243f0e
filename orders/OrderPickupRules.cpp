/*
 * Exports the lines of the current slip to the exchange file. The method is a chain of checks: a
 * current slip, its password, its loaded lines, a usable file name, and then the write. A step
 * that fails returns false before the later ones run, so nothing is written for a slip whose
 * password did not match.
 */
#include "orders/OrderPickupRules.h"

#include "orders/ExchangeFile.h"
#include "orders/OrderProfiles.h"
#include "platform/WinPath.h"

#include <QDir>

namespace ravo::orders {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

} // namespace

OrderPickupRules::OrderPickupRules(const Db &central, Prompter &prompter, Clock &clock, QObject *parent)
    : SlipPickupRules(orderPickupProfile(), central, prompter, clock, parent)
{}

bool OrderPickupRules::exportExchangeFile(const QString &typedPassword, QString *writtenPath)
{
    if (!hasCurrent()) {
        m_prompter.inform(QueryFirstText);
        return false;
    }
    if (!passwordMatches(headerText(s("bran_comp")), headerText(s("fcty_no")), typedPassword)) {
        m_prompter.warn(WrongPasswordText);
        Q_EMIT focusRequested(Focus::Password);
        return false;
    }
    deleteNotice();
    // The lines of this slip are shown; the export unlocks no other slip (each asks its own password).
    if (!loadLines())
        return false;

    const QString slipNo = headerText(s("slip_no"));
    const QString name = ExchangeFile::fileName(slipNo);
    // A slip number of 11 characters stops here, with the same message as a slip without lines or
    // one that gives no file name.
    if (slipNo.size() < 12 || m_lines.isEmpty() || name.isEmpty()) {
        m_prompter.inform(NothingToExportText);
        return false;
    }
    const QString path = WinPath::mapForWriting(ExchangeDir + name);
    QList<ExchangeFile::Replacement> replaced;
    QString problem;
    if (!ExchangeFile::write(path, m_lines, &replaced, &problem)) {
        m_prompter.warn(problem);
        return false;
    }
    // The file is already written at this point, so replaced characters bring a warning with one
    // row per field, but the export still returns true.
    if (!replaced.isEmpty()) {
        QStringList where;
        for (const auto &r : std::as_const(replaced))
            where << QStringLiteral("項次 %1 %2").arg(r.lineSeq).arg(r.column);
        m_prompter.warn(QStringLiteral("下列欄位有 Big5 無法表示的字, 已改為 \"?\":\n") +
                        where.join(QLatin1Char('\n')));
    }
    // Set only on success: the early returns leave the caller's text as it was.
    if (writtenPath)
        *writtenPath = path;
    // The message keeps the folder the users know; the second line says where the file really lies.
    m_prompter.inform(QStringLiteral("轉檔完畢!存放於") + ExchangeDir + name + QLatin1Char('\n') +
                      QDir::toNativeSeparators(path));
    return true;
}

} // namespace ravo::orders
