/*
 * Holds one inquiry slip's lines in memory while a reply is typed, under a central record lock,
 * and writes them back in one transaction. begin() takes the lock and copies the lines, editLine()
 * opens one line at a time, and postLine() or cancelLine() closes it. save() and cancel() both end
 * in finish(), which releases the lock and empties the held state; a failed save skips it, so the
 * typed values survive for another try. The signals let a window redraw from lines() after each of
 * these steps.
 */
#include "inquiries/InquiryReplyRules.h"

#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "inquiries/InquiryProfiles.h"

#include <cmath>

namespace ravo::inquiries {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// Zero is not blank, since its text is "0": a discount rate of 0 stays 0 when a line is posted,
// while a missing one becomes 1.
bool blank(const QVariant &v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

QStringList InquiryReplyRules::offeredUnits()
{
    return {QStringLiteral("公斤"), QStringLiteral("台斤"), QStringLiteral("隻"), QStringLiteral("尾"),
            QStringLiteral("箱"),   QStringLiteral("盒"),   QStringLiteral("包"), QStringLiteral("罐")};
}

double InquiryReplyRules::lineAmount(double issueQty, double newPrice)
{
    // std::round takes halves away from zero; the small nudge keeps 0.5-steps that binary fractions
    // store a hair low (3 × 0.5 is exact, 1.15 × 10 is not) on the side the user reads.
    const double x = issueQty * newPrice;
    // With 100 × 1.005 the product is stored as 100.49999999999999, which would round to 100; the
    // nudge lifts it past the half and gives 101. A negative product is nudged down, so -2.5
    // becomes -3.
    return std::round(x + (x >= 0 ? 1e-9 : -1e-9));
}

InquiryReplyRules::InquiryReplyRules(slips::SlipPickupRules &pickup, const Db &central, Prompter &prompter,
                                     QObject *parent)
    : QObject(parent), m_pickup(pickup), m_db(central), m_prompter(prompter)
{}

InquiryReplyRules::~InquiryReplyRules()
{
    // A window closed in reply mode leaves no lock behind.
    if (m_replying)
        ImLib::instance().unlockRecordCentral(slips::SlipPickupRules::LockTable, m_lockKey);
}

bool InquiryReplyRules::begin()
{
    // These two refusals are silent; only a lock that can't be had is told to the user.
    if (m_replying || !m_pickup.hasCurrent())
        return false;
    const QString key = m_pickup.lockKey();
    const slips::PickupProfile &profile = m_pickup.profile();
    if (!ImLib::instance().lockRecordCentral(slips::SlipPickupRules::LockTable, key, profile.lockRemark,
                                             profile.programId, SessionContext::current().user_id)) {
        m_prompter.warn(LockedText);
        return false;
    }
    // The key is kept because the release has to name the slip that was locked, whatever slip the
    // pick-up rules stand on by then.
    m_lockKey = key;
    // No password here: the lines open for the reply as they stand in the database now.
    m_pickup.reloadLines();
    // The lines are read after the lock is taken, so that the copy is not older than the lock.
    // m_saved stays untouched as the yardstick by which save() finds the changed lines.
    m_lines = m_pickup.lines();
    m_saved = m_lines;
    m_editRow = -1;
    m_replying = true;
    Q_EMIT replyingChanged(true);
    Q_EMIT linesChanged();
    return true;
}

bool InquiryReplyRules::editLine(int row, const QString &field, const QVariant &value)
{
    if (!m_replying || row < 0 || row >= m_lines.size() || !ReplyFields.contains(field))
        return false;
    // The first change to a line keeps a copy of it for cancelLine(). Further changes to the same
    // line leave that copy alone, so a cancel undoes them together.
    if (m_editRow != row) {
        postLine();
        m_editRow = row;
        m_beforeEdit = m_lines.at(row);
        Q_EMIT lineEditing(true);
    }
    QVariant v = value;
    if (field == QLatin1String("new_unit_m"))
        v = value.toString().trimmed().left(4);
    else if (blank(value))
        v = QVariant();
    else {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        // Text that is no number, such as "1,200" with its comma, is stored as null just like an
        // empty cell, and postLine() then counts it as 0 in the amount.
        v = ok ? QVariant(d) : QVariant();
    }
    m_lines[row].insert(field, v);
    return true;
}

void InquiryReplyRules::postLine()
{
    if (m_editRow < 0)
        return;
    QVariantMap &line = m_lines[m_editRow];
    if (blank(line.value(s("dist"))))
        line.insert(s("dist"), 1.0);
    // Quantity 3 at price 2.5 gives 7.5 and is stored as 8. The discount rate does not enter the
    // amount.
    line.insert(s("sub_amt"),
                lineAmount(line.value(s("issue_qty")).toDouble(), line.value(s("new_in_amt")).toDouble()));
    // Cleared before the signals go out, so a slot that calls back into postLine() finds nothing
    // left to post.
    m_editRow = -1;
    Q_EMIT lineEditing(false);
    Q_EMIT linesChanged();
}

void InquiryReplyRules::cancelLine()
{
    if (m_editRow < 0)
        return;
    m_lines[m_editRow] = m_beforeEdit;
    m_editRow = -1;
    Q_EMIT lineEditing(false);
    Q_EMIT linesChanged();
}

bool InquiryReplyRules::save()
{
    if (!m_replying)
        return false;
    if (m_editRow >= 0) {
        // An open line with an item number has to be posted or cancelled by the user first; one
        // without an item number is dropped back to its earlier state and the save goes on.
        if (!blank(m_lines.at(m_editRow).value(s("item_no")))) {
            m_prompter.warn(LineInEditText);
            return false;
        }
        cancelLine();
    }
    const QVariantMap header = m_pickup.header();
    DbError error;
    bool written = false;
    {
        Transaction tx(m_db);
        written = tx.isActive();
        for (int i = 0; written && i < m_lines.size(); ++i) {
            const QVariantMap &line = m_lines.at(i);
            // Both lists keep the same order and length during a reply, so the index pairs each
            // line with its state at F3. Unchanged lines cost no update.
            if (line == m_saved.value(i))
                continue;
            written = m_db.run(QStringLiteral("update epuslip set new_unit_m = :new_unit_m, issue_qty = :issue_qty,"
                                              " new_in_amt = :new_in_amt, sub_amt = :sub_amt, dist = :dist"
                                              " where bran_comp = :bran_comp and slip_code = :slip_code"
                                              " and slip_id = :slip_id and slip_seq = :slip_seq"),
                               {{s("new_unit_m"), line.value(s("new_unit_m"))},
                                {s("issue_qty"), line.value(s("issue_qty"))},
                                {s("new_in_amt"), line.value(s("new_in_amt"))},
                                {s("sub_amt"), line.value(s("sub_amt"))},
                                {s("dist"), line.value(s("dist"))},
                                {s("bran_comp"), header.value(s("bran_comp"))},
                                {s("slip_code"), InquirySlipCode},
                                {s("slip_id"), header.value(s("slip_id"))},
                                {s("slip_seq"), line.value(s("slip_seq"))}},
                               &error, "oe065 reply line");
        }
        // The header goes with its lines, unchanged: a slip another PC removed meanwhile fails the
        // whole reply instead of leaving lines without a header.
        if (written)
            written = m_db.affected(QStringLiteral("update epuslpm set slip_no = slip_no where bran_comp = :bran_comp"
                                                   " and slip_code = :slip_code and slip_id = :slip_id"),
                                    {{s("bran_comp"), header.value(s("bran_comp"))},
                                     {s("slip_code"), InquirySlipCode},
                                     {s("slip_id"), header.value(s("slip_id"))}},
                                    &error, "oe065 reply header") == 1;
        // Once a step fails, the remaining updates and the commit are skipped.
        written = written && tx.commit();
    }
    if (!written) {
        m_prompter.warn(SaveFailedText);
        return false;
    }
    // Reply mode ends before the reload, so the pick-up rules' freshly read lines take the place
    // of the held ones.
    finish();
    m_pickup.reloadLines();
    return true;
}

void InquiryReplyRules::cancel()
{
    if (!m_replying)
        return;
    finish();
    m_pickup.reloadLines();
}

void InquiryReplyRules::finish()
{
    ImLib::instance().unlockRecordCentral(slips::SlipPickupRules::LockTable, m_lockKey);
    m_lockKey.clear();
    m_replying = false;
    m_editRow = -1;
    m_lines.clear();
    m_saved.clear();
    // All state is reset by now, so slots that ask isReplying() or lines() see the reply as over.
    // With m_replying false the destructor doesn't release the lock a second time.
    Q_EMIT lineEditing(false);
    Q_EMIT replyingChanged(false);
    Q_EMIT linesChanged();
}

} // namespace ravo::inquiries
