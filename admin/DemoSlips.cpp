/*
 * Generates the demo's slips from a seed and writes them, with the notices, released slips,
 * invoices and number counters that follow from them. Slips are not kept in memory: each table
 * rewinds the generator and walks the same sequence again, so header, lines, notice and invoice of
 * one slip agree. The counters are written last, because they rely on the highest numbers left
 * behind by the slip, notice and released-slip passes.
 */
#include "admin/DemoBuilder.h"

#include "foundation/library/ImLib.h"

// Order, return, inquiry and suggestion slips, their notices, released slips and counters.

namespace ravo::admin::demobuild {

// Must run before each pass over the slips. Besides the position it rewinds the ids and the
// per-store counters; if one of them kept its value, the next table would carry other slip numbers
// than the one before.
void DemoBuilder::resetSlips()
{
    m_slipIndex = 0;
    m_slipIds.fill(0);
    m_slipCounters.assign(size_t(m_stores.size()), kSlipCounterBase);
}

// The slips of the demo, oldest first; every call of a pass yields the same sequence.
bool DemoBuilder::nextSlip(Slip &slip)
{
    // An index that finds no usable vendor is skipped, so a pass can yield fewer slips than
    // m_slipTotal. Ids and counters are taken only after the vendor is settled, so skipped indexes
    // leave no gaps in the numbering.
    for (;;) {
        if (m_slipIndex >= m_slipTotal)
            return false;
        const qint64 index = m_slipIndex++;
        // Each slip has its own generator, seeded by its index. The number of draws may therefore
        // differ from slip to slip, as it does in the branches below, without shifting the slips
        // that follow.
        Rng r(m_seed, StreamSlip, quint64(index));
        // The caller's line vector is moved out and put back empty, so its storage can be reused
        // while all other fields return to their defaults.
        std::vector<Line> lines = std::move(slip.lines);
        lines.clear();
        slip = Slip{};
        slip.lines = std::move(lines);
        slip.index = index;
        // Spreads the slips evenly over the span, oldest first. With a span of 60 days and 600
        // slips, index 0 gets age 59, index 10 gets age 58 and index 599 gets age 0, which is
        // today.
        slip.age = m_span - 1 - int(index * m_span / m_slipTotal);
        slip.date = m_today.addDays(-slip.age);
        slip.time = QTime(8, 0).addSecs(r.below(11 * 3600));
        slip.store = m_branches[r.below(int(m_branches.size()))];
        const Store &store = m_stores[slip.store];
        const int roll = r.below(100);
        // Out of 100 slips about 55 are orders, 15 returns, 15 inquiries and 15 suggestions. The
        // slot number, not the letter, drives most of the choices below and also indexes the
        // counters.
        slip.codeSlot = roll < 55 ? 0 : roll < 70 ? 1 : roll < 85 ? 2 : 3;
        slip.code = QLatin1Char(kSlipCodes[slip.codeSlot]);
        // Suggestion slips come from suppliers, so only from members of the platform.
        const QList<int> &candidates = slip.code == QLatin1Char('S') ? store.memberVendors : store.vendors;
        if (candidates.isEmpty())
            continue;
        // Starts at a random vendor and walks on, wrapping round, until one has items in this
        // store. With four candidates and a start at 3 the order is 3, 0, 1, 2, so each is tried
        // once.
        int pick = r.below(int(candidates.size()));
        int vendorSlot = -1;
        for (int tries = 0; tries < candidates.size(); ++tries) {
            const int v = candidates.at((pick + tries) % candidates.size());
            // vendorItems runs parallel to store.vendors, not to memberVendors, so the position
            // has to be looked up there. This needs every member vendor to be listed in
            // store.vendors as well.
            const int slot = int(store.vendors.indexOf(v));
            if (!store.vendorItems.at(slot).isEmpty()) {
                vendorSlot = slot;
                break;
            }
        }
        if (vendorSlot < 0)
            continue;
        slip.vendor = store.vendors.at(vendorSlot);
        const Vendor &vendor = m_vendors[slip.vendor];
        const bool member = vendor.supplier >= 0;

        // Two numberings advance here: the id counts per slip code across all stores, the counter
        // per store and slip code. The slip number joins the store's company code and the counter
        // padded to six places.
        slip.id = ++m_slipIds[size_t(slip.codeSlot)];
        slip.counter = ++m_slipCounters[size_t(slip.store)][size_t(slip.codeSlot)];
        slip.number = store.company.code + pad(slip.counter, 6);
        // Only an order asks for a delivery day after its own date. For a recent order that day
        // can lie beyond today.
        slip.wanted = slip.code == QLatin1Char('P') ? slip.date.addDays(r.range(2, 5)) : slip.date;
        slip.buyer = store.buyer;
        slip.department = r.range(1, 2);

        // Lines: a few distinct items of this vendor that the store carries.
        const QList<int> &items = store.vendorItems.at(vendorSlot);
        int wanted = 0;
        switch (slip.codeSlot) {
        case 0:
            wanted = r.range(8, 14);
            break;
        case 1:
            wanted = r.range(3, 9);
            break;
        case 2:
            wanted = r.range(6, 12);
            break;
        default:
            wanted = r.range(8, 14);
            break;
        }
        const int available = int(items.size());
        // A vendor with few items in the store simply gives a shorter slip. The largest count
        // drawn above is 14, well under the 32 places of the array below, so that array never
        // limits the number of lines.
        wanted = std::min(wanted, available);
        std::array<int, 32> chosen{};
        const int pool = std::min<int>(available, int(chosen.size()));
        for (int j = 0; j < pool; ++j)
            chosen[size_t(j)] = items.at(j);
        // A partial shuffle: each step swaps a random item from the not yet used part into place
        // j, so no item appears twice on a slip. With a pool of 5 and j = 1, r.below(4) picks one
        // of the places 1 to 4.
        for (int j = 0; j < wanted && j < pool; ++j)
            std::swap(chosen[size_t(j)], chosen[size_t(j + r.below(pool - j))]);
        for (int j = 0; j < wanted && j < pool; ++j) {
            const int it = chosen[size_t(j)];
            const Item &item = m_items[it];
            const StoreItem si = storeItem(slip.store, it);
            Line line;
            line.item = it;
            switch (slip.codeSlot) {
            case 0:
                // Most orders are in whole packs, the rest in loose units up to one pack. The
                // max() keeps the upper bound at 1 or more when the pack size is below one.
                line.qty =
                    r.percent(70) ? item.pack * r.range(1, 3) : r.range(1, std::max(1, int(item.pack)));
                line.price = si.cost;
                line.discount = si.discount;
                // The occasional reduction is 2 percent of quantity times cost, taken before the
                // discount: 100 pieces at 50 give 100.
                line.reduction = r.percent(3) ? round0(line.qty * si.cost * 0.02) : 0;
                line.gift = r.percent(5) ? r.range(1, 6) : 0;
                break;
            case 1:
                line.qty = r.range(1, 12);
                line.price = si.cost;
                break;
            case 2:
                line.qty = r.range(1, 5) * 10;
                line.price = si.cost;
                // The supplier's counter-offer lies between 97 and 105 percent of the cost, so a
                // cost of 50 gives 48.50 to 52.50. It is drawn for every inquiry line, but the
                // line table shows it only when the slip was answered.
                line.answerPrice = round2(si.cost * (97 + r.below(9)) / 100.0);
                break;
            default:
                line.qty = si.baseOrder * r.range(1, 6);
                break;
            }
            // Only orders and returns are given an amount. For 24 pieces at 10 with a discount
            // factor of 0.95 and no reduction it is 228; the factor multiplies the price, so 1
            // means no discount.
            if (slip.codeSlot <= 1)
                line.amount = round0(line.qty * line.price * line.discount - line.reduction);
            slip.net += line.amount;
            slip.lines.push_back(line);
        }
        // Now and then an order carries a free-goods line of another item.
        if (slip.codeSlot == 0 && wanted < pool && r.percent(3)) {
            Line gift;
            gift.item = chosen[size_t(wanted)];
            gift.giftLine = true;
            gift.gift = r.range(1, 12);
            gift.price = storeItem(slip.store, gift.item).cost;
            slip.lines.push_back(gift);
        }
        if (slip.codeSlot <= 1) {
            // Tax is 5 percent of the net, rounded once for the whole slip: a net of 228 gives 11
            // tax and a total of 239.
            slip.tax = round0(slip.net * 0.05);
            slip.total = slip.net + slip.tax;
        }

        // What has happened to the slip since.
        const int age = slip.age;
        if (slip.codeSlot <= 2) {
            if (member) {
                // The older the slip, the likelier its supplier has collected it: 50 percent from
                // 14 days, 30 from 5, 5 from 1 day, and none on the day itself.
                const int chance = age >= 14 ? 50 : age >= 5 ? 30 : age >= 1 ? 5 : 0;
                slip.picked = r.percent(chance);
                if (slip.picked) {
                    // The delay is capped by the slip's age, so a pick-up never falls after today.
                    // A slip from yesterday can be collected at most one day later.
                    const int delay = r.range(0, std::min(age, 3));
                    slip.pickDate = slip.date.addDays(delay);
                    slip.pickTime = delay == 0 ? slip.time.addSecs(r.range(600, 3600))
                                               : QTime(9, 0).addSecs(r.below(8 * 3600));
                    // QTime::addSecs wraps at midnight. A same-day pick-up that came out earlier
                    // than the slip itself is held at 23:59 so that the order of events stays
                    // right.
                    if (slip.pickTime < slip.time && delay == 0)
                        slip.pickTime = QTime(23, 59, 0);
                    slip.printed = r.percent(slip.codeSlot == 2 ? 60 : 80);
                    const Supplier &sup = m_suppliers[vendor.supplier];
                    // The supplier needs at least one pick-up user, since the index is drawn from
                    // the size of that list.
                    slip.pickUser = sup.pickupUsers.at(r.below(int(sup.pickupUsers.size())));
                    if (slip.codeSlot == 0) {
                        // The states depend on each other by slip code. A closed order always
                        // counts as received; a return can be closed only once received, and an
                        // inquiry only once answered.
                        slip.closed = age >= 10 && r.percent(50);
                        slip.received = slip.closed || (age >= 3 && r.percent(75));
                    } else if (slip.codeSlot == 1) {
                        slip.received = age >= 3 && r.percent(70);
                        slip.closed = slip.received && age >= 10 && r.percent(40);
                    } else {
                        slip.answered = r.percent(60);
                        slip.closed = slip.answered && age >= 10 && r.percent(50);
                    }
                } else {
                    // A store sometimes receives an order before the supplier took it, and now and then
                    // closes one that nobody collected.
                    slip.received = slip.codeSlot == 0 && age >= 7 && r.percent(5);
                    // Without a pick-up, received and closed exclude each other: an order taken in
                    // this way stays open.
                    slip.closed = !slip.received && age >= 10 && r.percent(2);
                }
                // Marks slips that still wait for their supplier, and writeNotices sends a notice
                // for just these. An order received without pick-up stays marked, because the
                // supplier has still not collected it.
                slip.notified = !slip.picked && !slip.closed;
            } else {
                // Vendors outside the platform have no pick-up, answer or receipt; their slips
                // just close after a week or more. Since they are never received, they do not
                // reach the released slips or the invoices either.
                slip.closed = age >= 7 && r.percent(70);
            }
            if (slip.received) {
                // Goods arrive on the pick-up day or up to two days after it; without a pick-up
                // the count starts on the day after the slip. The result is cut off at today, so a
                // pick-up today always means a receipt today.
                const QDate from = slip.picked ? slip.pickDate : slip.date.addDays(1);
                slip.receiptDate = std::min(from.addDays(r.range(0, 2)), m_today);
            }
            // The distributor is the first of the second supplier's vendors that this store is
            // linked to. If there is no such link, the order stays an ordinary one.
            if (slip.codeSlot == 0 && vendor.supplier == 0 && m_suppliers.size() >= 2 && r.percent(5)) {
                // A joint purchase: the second member delivers it and collects it through its own link.
                for (int dv : m_suppliers.at(1).vendors)
                    if (store.memberVendors.contains(dv)) {
                        slip.distributor = dv;
                        break;
                    }
            }
            if (slip.codeSlot == 0 && r.percent(20))
                slip.remark = S(kOrderRemarks[r.below(int(std::size(kOrderRemarks)))]);
            else if (slip.codeSlot == 1)
                slip.remark = S(kReturnRemarks[r.below(int(std::size(kReturnRemarks)))]);
            else if (slip.codeSlot == 2 && r.percent(60))
                slip.remark = S(kInquiryRemarks[r.below(int(std::size(kInquiryRemarks)))]);
            if (r.percent(10))
                slip.remark2 = S("聯絡人：") + store.company.phone;
        } else {
            // For a suggestion the supplier is the sender, so the buyer field holds one of its
            // pick-up users. Turned and cancelled exclude each other, and only slips of at least
            // five days can be turned.
            const Supplier &sup = m_suppliers[vendor.supplier];
            slip.buyer = sup.pickupUsers.at(r.below(int(sup.pickupUsers.size())));
            slip.notified = r.percent(60); // msg_yn: the supplier told the store
            slip.turned = age >= 5 && r.percent(40);
            slip.cancelled = !slip.turned && r.percent(3);
        }
        return true;
    }
}

// Writes the headers in one pass and the lines in a second one. The first table is finished with
// done() before the second is opened.
bool DemoBuilder::writeSlips(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("epuslpm"));
    Slip slip;
    resetSlips();
    while (nextSlip(slip)) {
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        const bool order = slip.codeSlot == 0, ret = slip.codeSlot == 1, suggestion = slip.codeSlot == 3;
        const QString date = rocDate(slip.date);
        const QVariant none;
        // Both delivery columns stay empty unless the order is a joint purchase; then they name
        // the second supplier's company and the vendor number it has in this link.
        const QString dlvComp = slip.distributor >= 0
                                    ? m_suppliers[m_vendors[slip.distributor].supplier].company.code
                                    : QString();
        const QString dlvVendor = slip.distributor >= 0 ? m_vendors[slip.distributor].number : QString();
        // The pick-up columns are null until the slip is collected, while the yes/no columns use
        // an empty string for no. Suggestions leave department, accounting month and verification
        // empty, and inquiries have no accounting month.
        DEMO_ADD(
            w, {"bran_comp", store.company.code}, {"slip_code", QString(slip.code)}, {"slip_id", slip.id},
            {"slip_no", slip.number}, {"slip_date", date}, {"req_date", rocDate(slip.wanted)},
            {"fcty_no", vendor.number}, {"fcty_bname", vendor.shortName},
            {"bran_bname", store.company.shortName},
            {"fcty_dept_no", suggestion ? QString() : pad(slip.department, 2)},
            {"app_yymm", order || ret ? rocYearMonth(slip.date) : QString()}, {"remark", slip.remark},
            {"remark2", slip.remark2}, {"dlv_comp_no", dlvComp}, {"dlv_fcty_no", dlvVendor},
            {"nde_amt", slip.net}, {"de_pct", 0.0}, {"de_amt", 0.0}, {"com_price", 0.0}, {"allow_amt", 0.0},
            {"tax_amt", slip.tax}, {"total_amt", slip.total}, {"cut_amt", 0.0},
            {"print_ok", slip.printed ? QStringLiteral("Y") : QString()},
            {"get_date", slip.picked ? QVariant(rocDate(slip.pickDate)) : none},
            {"get_user", slip.picked ? QVariant(slip.pickUser) : none},
            {"get_time", slip.picked ? QVariant(at(slip.pickDate, slip.pickTime)) : none},
            {"close_yn", slip.closed ? QStringLiteral("Y") : QString()}, {"buyer", slip.buyer},
            {"turn_ok", slip.turned ? QStringLiteral("Y") : QString()},
            {"cancel_yn", slip.cancelled ? QStringLiteral("Y") : QString()},
            {"recv_addr", store.company.address}, {"verify_ok", suggestion ? QString() : QStringLiteral("Y")},
            {"verify_user", suggestion ? QString() : slip.buyer},
            {"verify_date", suggestion ? QString() : date}, {"trans_yn", QString()}, {"old_no", QString()},
            {"special_yn", QString()}, {"reprint_cnt", slip.printed && slip.index % 7 == 0 ? 1 : 0},
            {"pay_day", suggestion ? 0 : vendor.payDays}, {"invi_type", QStringLiteral("2")},
            {"ally_yn", slip.distributor >= 0 ? QStringLiteral("Y") : QString()},
            {"msg_yn", suggestion && slip.notified ? QStringLiteral("Y") : QString()});
    }
    // Kept for writeCounters, because the next resetSlips() puts the running values back to their
    // start. The loop above has to reach its end first, or the highest numbers would be too low.
    m_lastSlipIds = m_slipIds;
    m_lastSlipCounters = m_slipCounters;
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("epuslip"));
    resetSlips();
    while (nextSlip(slip)) {
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        const QString date = rocDate(slip.date);
        const QString code(slip.code);
        const bool inquiry = slip.codeSlot == 2, suggestion = slip.codeSlot == 3;
        const QVariant none;
        // Line numbers start at 1 on every slip. A free-goods line was appended last, so it gets
        // the highest number.
        int seq = 0;
        for (const Line &line : slip.lines) {
            const Item &item = m_items[line.item];
            // The unit cost after discount, from which the gross margin in percent is taken: a
            // price of 100 and a net cost of 80 give 20. Items without a positive price get a
            // margin of 0, which avoids dividing by zero.
            const double net = round2(line.price * line.discount);
            // An answered inquiry shows quantity times the answered price, such as 20 at 48.50 for
            // 970, and fills the three answer columns. On all other lines these columns are null.
            const bool answered = inquiry && slip.answered;
            DEMO_ADD(w, {"bran_comp", store.company.code}, {"slip_code", code}, {"slip_id", slip.id},
                     {"slip_seq", ++seq}, {"slip_no", slip.number}, {"slip_date", date},
                     {"src_yy", QString()}, {"src_slip_no", QString()}, {"src_slip_seq", 0},
                     {"fcty_no", vendor.number}, {"item_no", item.number}, {"item_name", item.name},
                     {"item_bname", item.shortName}, {"item_nbname", item.longShort},
                     {"item_spec", item.spec}, {"unit_1", item.unit}, {"pack_qty1", item.pack},
                     {"class", item.category}, {"fcty_item", item.vendorArticle}, {"sug_qty", line.qty},
                     {"in_amt", suggestion ? 0.0 : line.price}, {"dist", suggestion ? 1.0 : line.discount},
                     {"down_price", line.reduction},
                     {"sub_amt", answered ? round0(line.qty * line.answerPrice) : line.amount},
                     {"act_qty", slip.received ? line.qty : 0.0}, {"sent_qty", line.gift},
                     {"retr_qty", slip.codeSlot == 1 ? line.qty : 0.0}, {"pric", item.price},
                     {"cost", suggestion ? 0.0 : net},
                     {"gross",
                      suggestion || item.price <= 0 ? 0.0 : round2((item.price - net) / item.price * 100)},
                     {"recv_date", slip.codeSlot == 0 ? rocDate(slip.wanted) : QString()},
                     {"print_yn", slip.printed ? QStringLiteral("Y") : QString()}, {"buyer", slip.buyer},
                     {"sent_yn", line.giftLine ? QStringLiteral("Y") : QString()}, {"old_no", QString()},
                     {"turnd_ok", slip.turned ? QStringLiteral("Y") : QString()}, {"promotion_yn", QString()},
                     {"item_spec_2", inquiry ? item.spec + S("裝") : QString()},
                     {"unit_m", inquiry ? item.inquiryUnit : QString()},
                     {"new_in_amt", answered ? QVariant(line.answerPrice) : none},
                     {"issue_qty", answered ? QVariant(line.qty) : none},
                     {"new_unit_m", answered ? QVariant(item.inquiryUnit) : none});
        }
    }
    return done(*w, error);
}

// Writes the notices and then the bodies of the welcome mails. It also leaves the last mail number
// in m_mailCounter for writeCounters.
bool DemoBuilder::writeNotices(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("msg"));
    Slip slip;
    resetSlips();
    // The stores' notices of slips still waiting for their supplier.
    while (nextSlip(slip)) {
        // Suggestions use the same flag for a different fact, which goes into msg_yn of the slip
        // header, so they are left out here. For the other codes the flag is set only on members'
        // slips, so the supplier index used below is valid.
        if (!slip.notified || slip.codeSlot > 2)
            continue;
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        const QString code(slip.code);
        const QDateTime when = at(slip.date, slip.time);
        DEMO_ADD(w, {"msg_type", code}, {"msg_key", slip.number},
                 {"recv_bran_comp", m_suppliers[vendor.supplier].company.code}, {"recv_user_id", QString()},
                 {"create_time", when}, {"end_time", when}, {"create_date", rocDate(slip.date)},
                 {"msg_desc", demo::noticeSubject(store.company.shortName, code, slip.number)},
                 {"msg_memo",
                  demo::noticeBody(store.company.code, store.company.shortName, code, slip.number,
                                   rocDate(slip.date), vendor.number, int(slip.lines.size()), slip.total)},
                 {"issue_user_id", slip.buyer}, {"issue_bran_comp", store.company.code},
                 {"read_ok", QString()}, {"recv_code", QString()}, {"recv_time", QVariant()},
                 {"delete_code", QString()}, {"cancel_yn", QString()}, {"src_msg_key", QString()},
                 {"ftp_filename", QString()});
    }
    // A welcome mail from the platform to every user, and an announcement for the suppliers' users.
    const QDateTime morning = at(m_today, QTime(8, 0));
    // Starts again at zero, so the first mail gets number 1. The keys are collected because the
    // bodies go into another table, which is written after this one is finished.
    m_mailCounter = 0;
    QStringList keys;
    for (const User &u : std::as_const(m_users)) {
        if (u.id == kPlatformUser)
            continue;
        const QString key = kCentralCompany + pad(++m_mailCounter, 6);
        keys << key;
        DEMO_ADD(w, {"msg_type", QStringLiteral("I")}, {"msg_key", key}, {"recv_bran_comp", u.company},
                 {"recv_user_id", u.id}, {"create_time", morning}, {"end_time", morning},
                 {"create_date", roc(0)}, {"msg_desc", S("歡迎使用商流協作平台公務信箱")},
                 {"msg_memo", QVariant()}, {"issue_user_id", kPlatformUser},
                 {"issue_bran_comp", kCentralCompany}, {"read_ok", QString()}, {"recv_code", QString()},
                 {"recv_time", QVariant()}, {"delete_code", QString()}, {"cancel_yn", QString()},
                 {"src_msg_key", QStringLiteral("I") + key}, {"ftp_filename", QString()});
    }
    int announcement = 0;
    for (const User &u : std::as_const(m_users)) {
        if (u.kind != QLatin1String("supplier"))
            continue;
        // The key holds the day and a number that counts up over all supplier users, so each of
        // them gets a row of their own. This count is local and gets no row among the counters.
        const QString key = QStringLiteral("T") + roc(0) + pad(++announcement, 4);
        DEMO_ADD(w, {"msg_type", QStringLiteral("T")}, {"msg_key", key}, {"recv_bran_comp", u.company},
                 {"recv_user_id", u.id}, {"create_time", morning}, {"end_time", morning},
                 {"create_date", roc(0)}, {"msg_desc", S("系統通告：本週六晚間系統維護")},
                 {"msg_memo", S("親愛的會員您好：\r\n本平台將於本週六 22:00 至 24:00 進行系統維護，"
                                "維護期間暫停取單及請款作業，造成不便敬請見諒。\r\n平台中心 敬上")},
                 {"issue_user_id", kPlatformUser}, {"issue_bran_comp", kCentralCompany},
                 {"read_ok", QString()}, {"recv_code", QString()}, {"recv_time", QVariant()},
                 {"delete_code", QString()}, {"cancel_yn", QString()}, {"src_msg_key", QString()},
                 {"ftp_filename", QString()});
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("mailmsg"));
    int i = 0;
    // Must walk the users in the same order and with the same exception as the welcome mails
    // above, because keys are matched by position. A different filter would give users each
    // other's text or run past the list.
    for (const User &u : std::as_const(m_users)) {
        if (u.id == kPlatformUser)
            continue;
        DEMO_ADD(
            w, {"src_msg_key", QStringLiteral("I") + keys.at(i++)},
            {"msg_memo",
             u.name + S(" 您好：\r\n歡迎加入商流協作平台。請先於主畫面「變更密碼/我的帳號」設定您的個人密碼，"
                        "並詳閱公務信箱使用規範。\r\n平台中心 敬上")});
    }
    return done(*w, error);
}

bool DemoBuilder::writeReleasedSlips(DbError *error)
{
    // Purchase and return slips the stores released for claiming, with their deductions and
    // supplements; purchase slips carry the order's number.
    TableWriter *w = open(m_central, QStringLiteral("apsale"));
    Slip slip;
    resetSlips();
    while (nextSlip(slip)) {
        // Only orders and returns that the store has received are released. Month and date come
        // from the receipt, so a slip written late in one month can count towards the next.
        if (!slip.received || slip.codeSlot > 1)
            continue;
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        const bool purchase = slip.codeSlot == 0;
        // A purchase keeps net and tax apart, while a return puts the total including tax into
        // return_amt and leaves tax at 0. With a net of 228 that is 228 and 11 for a purchase, and
        // 239 for a return.
        DEMO_ADD(w, {"bran_comp", store.company.code},
                 {"slip_code", purchase ? QStringLiteral("1") : QStringLiteral("4")},
                 {"slip_no", slip.number}, {"fcty_no", vendor.number},
                 {"slip_date", rocDate(slip.receiptDate)}, {"app_yymm", rocYearMonth(slip.receiptDate)},
                 {"pay_day", vendor.payDays}, {"close_yn", QStringLiteral("P")},
                 {"in_amt", purchase ? slip.net : 0.0}, {"return_amt", purchase ? 0.0 : slip.total},
                 {"de_amt", 0.0}, {"allow_amt", 0.0}, {"cut_amt", 0.0}, {"com_price", 0.0},
                 {"tax_amt", purchase ? slip.tax : 0.0}, {"modify_user", slip.buyer},
                 {"modify_pc", QStringLiteral("pos-") + store.company.code},
                 {"modify_time", at(slip.receiptDate, QTime(18, 0))});
    }
    // Sets one counter per store for each of the two kinds. writeCounters reads both lists for
    // every store, so this method has to run before it.
    m_deductionCounters.assign(size_t(m_stores.size()), kDeductionBase);
    m_supplementCounters.assign(size_t(m_stores.size()), kSupplementBase);
    // Goes back from the first of this month by the span less one day; the loop then starts on the
    // first of the month reached. In May with a span of 31 days that is 1 April.
    const QDate firstMonth = QDate(m_today.year(), m_today.month(), 1).addDays(-(m_span - 1));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (int v : store.memberVendors) {
            const Vendor &vendor = m_vendors[v];
            int month = 0;
            for (QDate m(firstMonth.year(), firstMonth.month(), 1); m <= m_today;
                 m = m.addMonths(1), ++month) {
                // Store, vendor and month are packed into one number as the seed. They stay
                // distinct as long as there are fewer than 4096 vendors and 256 months, since 4096
                // times 256 is the store's step of 1048576.
                Rng r(m_seed, StreamDeductions, quint64(s) * 1048576 + quint64(v) * 256 + quint64(month));
                // The entry is dated the 20th, or today if the current month has not got that far:
                // on the 8th it is dated the 8th.
                const QDate day = std::min(m.addDays(19), m_today);
                // About one month in four gets a deduction, in steps of 100 from 500 to 3000. The
                // counter is raised before use, so a store's first number is the base plus one.
                if (r.percent(25)) {
                    const int n = ++m_deductionCounters[size_t(s)];
                    DEMO_ADD(w, {"bran_comp", store.company.code}, {"slip_code", QStringLiteral("K")},
                             {"slip_no", store.company.code + pad(n, 6)}, {"fcty_no", vendor.number},
                             {"slip_date", rocDate(day)}, {"app_yymm", rocYearMonth(day)},
                             {"pay_day", vendor.payDays}, {"close_yn", QStringLiteral("P")}, {"in_amt", 0.0},
                             {"return_amt", 0.0}, {"de_amt", 0.0}, {"allow_amt", 0.0},
                             {"cut_amt", double(r.range(5, 30) * 100)}, {"com_price", 0.0}, {"tax_amt", 0.0},
                             {"modify_user", store.buyer},
                             {"modify_pc", QStringLiteral("pos-") + store.company.code},
                             {"modify_time", at(day, QTime(17, 0))});
                }
                // Drawn apart from the deduction, so a month can have both, either or none. The
                // amount goes into com_price instead of cut_amt, and the numbers come from the
                // supplement's own range.
                if (r.percent(15)) {
                    const int n = ++m_supplementCounters[size_t(s)];
                    DEMO_ADD(w, {"bran_comp", store.company.code}, {"slip_code", QStringLiteral("J")},
                             {"slip_no", store.company.code + pad(n, 6)}, {"fcty_no", vendor.number},
                             {"slip_date", rocDate(day)}, {"app_yymm", rocYearMonth(day)},
                             {"pay_day", vendor.payDays}, {"close_yn", QStringLiteral("P")}, {"in_amt", 0.0},
                             {"return_amt", 0.0}, {"de_amt", 0.0}, {"allow_amt", 0.0}, {"cut_amt", 0.0},
                             {"com_price", double(r.range(1, 10) * 100)}, {"tax_amt", 0.0},
                             {"modify_user", store.buyer},
                             {"modify_pc", QStringLiteral("pos-") + store.company.code},
                             {"modify_time", at(day, QTime(17, 0))});
                }
            }
        }
    }
    if (!done(*w, error))
        return false;

    // Invoice records of the purchase slips; about one in seven still waits for its invoice.
    w = open(m_central, QStringLiteral("ivmast"));
    static const char *const series[] = {"AB", "CD", "EF", "GH", "JK", "LM"};
    resetSlips();
    while (nextSlip(slip)) {
        if (!slip.received || slip.codeSlot != 0)
            continue;
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        // The invoice has its own random stream, keyed by the slip's index, so these draws leave
        // the slip sequence untouched. The index also stays the same whichever slips the filter
        // above drops.
        Rng r(m_seed, StreamInvoices, quint64(slip.index));
        const bool issued = r.percent(85);
        const QDate invoiceDate = std::min(slip.receiptDate.addDays(r.range(0, 3)), m_today);
        // The letters follow the invoice month: July gives 7 % 6 = 1 and so CD, followed by eight
        // digits. Slips still waiting share one fixed text as their number and have no invoice
        // date, though their amounts and month are filled in.
        const QString number = issued ? QString::fromLatin1(series[invoiceDate.month() % 6]) +
                                            pad(r.range(10000000, 99999999), 8)
                                      : S("未開");
        DEMO_ADD(w, {"bran_comp", store.company.code}, {"inv_no", number}, {"slip_code", QStringLiteral("1")},
                 {"slip_no", slip.number}, {"fcty_no", vendor.number}, {"inv_own", QString()},
                 {"inv_amt", slip.total}, {"inv_ym", rocYearMonth(invoiceDate)},
                 {"inv_close_yn", issued ? QStringLiteral("Y") : QString()},
                 {"create_date", rocDate(slip.receiptDate)}, {"create_user", slip.buyer},
                 {"inv_title", m_chains[store.chain].companyName}, {"tax_code", QStringLiteral("Y")},
                 {"invi_type", r.percent(10) ? QStringLiteral("1") : QStringLiteral("2")},
                 {"remark", issued ? QString() : S("發票未到")},
                 {"inv_date", issued ? rocDate(invoiceDate) : QString()},
                 {"recv_bran_comp", store.company.code}, {"share_amt", slip.total},
                 {"tax_title", vendor.name}, {"tax_no", vendor.taxNo}, {"inv_net_amt", slip.net},
                 {"inv_tax_amt", slip.tax}, {"modify_time", at(slip.receiptDate, QTime(18, 30))},
                 {"modify_user", slip.buyer}, {"trans_yn", QString()}, {"cancel_yn", QString()});
    }
    return done(*w, error);
}

// Counters stand at the highest number handed out, so numbering continues after the demo's rows.
bool DemoBuilder::writeCounters(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("ssidno"));
    int highestStore = 0;
    for (const Chain &c : std::as_const(m_chains)) {
        // Store numbers come from the first four digits of each chain's head company. Numbers
        // outside 5000 to 7999 are passed over, and if none fits the counter stays at 0.
        const int prefix = m_stores[c.head].company.code.left(4).toInt();
        if (prefix >= 5000 && prefix <= 7999)
            highestStore = std::max(highestStore, prefix);
    }
    int highestSupplier = 0;
    for (const Supplier &s : std::as_const(m_suppliers))
        highestSupplier = std::max(highestSupplier, s.company.code.left(5).toInt());
    for (const char *t = kIdTypes; *t; ++t) {
        const QChar id = QLatin1Char(*t);
        // Id types that are neither a slip code nor one of the two company types are still
        // written, with 0 as their current number.
        qint64 current = 0;
        for (int k = 0; k < 4; ++k)
            if (id == QLatin1Char(kSlipCodes[k]))
                current = m_lastSlipIds[size_t(k)];
        if (id == QLatin1Char('*'))
            current = highestStore;
        if (id == QLatin1Char('+'))
            current = highestSupplier;
        DEMO_ADD(w, {"id_type", QString(id)}, {"type_desc", ImLib::idTypeDescription(QString(id))},
                 {"curr_no", current});
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("sactrl"));
    for (int s = 0; s < m_stores.size(); ++s) {
        const QString lead = m_stores[s].company.code;
        // Every store gets its four slip counters, even at the start of a range, so a store's next
        // return or inquiry continues in its own range instead of starting over at 1.
        for (int k = 0; k < 4; ++k) {
            const int n = m_lastSlipCounters[size_t(s)][size_t(k)];
            // Stores flagged as head are left out of the slip counters. For the others a counter
            // still at its base is written too.
            if (!m_stores[s].head)
                DEMO_ADD(w, {"ctrl_code", QString(QLatin1Char(kSlipCodes[k]))}, {"lead_code", lead},
                         {"ctrl_name", counterName(QLatin1Char(kSlipCodes[k]))}, {"curr_no", n});
        }
        // Unlike the slip counters, these two get a row only if the store has handed out at least
        // one number, which shows in a value above the base.
        if (m_deductionCounters[size_t(s)] > kDeductionBase)
            DEMO_ADD(w, {"ctrl_code", QStringLiteral("K")}, {"lead_code", lead},
                     {"ctrl_name", counterName(QLatin1Char('K'))},
                     {"curr_no", m_deductionCounters[size_t(s)]});
        if (m_supplementCounters[size_t(s)] > kSupplementBase)
            DEMO_ADD(w, {"ctrl_code", QStringLiteral("J")}, {"lead_code", lead}, {"ctrl_name", QString()},
                     {"curr_no", m_supplementCounters[size_t(s)]});
    }
    // The mail counter belongs to the central company, not to a store, and is left out when no
    // welcome mail was written.
    if (m_mailCounter > 0)
        DEMO_ADD(w, {"ctrl_code", QStringLiteral("I")}, {"lead_code", kCentralCompany},
                 {"ctrl_name", QString()}, {"curr_no", m_mailCounter});
    return done(*w, error);
}

} // namespace ravo::admin::demobuild
