/*
 * Generates the item catalogue, decides which items each store carries, then writes their masters,
 * cost terms, stock and sales figures. buildItems() fills m_items and buildStoreItems() chooses
 * from it, so they run in that order and before the write methods. Random figures come from
 * generators keyed by seed, stream and position, not from one running sequence, so storeItem() can
 * be called again for each table and gives the same answer. The write methods load one table at a
 * time: open(), rows, done(), then the next open().
 */
#include "admin/DemoBuilder.h"

// The item catalogue, the stores' items and their sales and stock figures.

namespace ravo::admin::demobuild {

void DemoBuilder::buildItems()
{
    static const int kItemsPerVendor = 16;
    for (int v = 0; v < m_vendors.size(); ++v) {
        Vendor &vendor = m_vendors[v];
        int categories = 0;
        // Counts the used entries, which end at a null pointer or at six. A vendor needs at least
        // one, because the count is a divisor below.
        while (categories < 6 && vendor.def->categories[categories])
            ++categories;
        const QString brand = S(vendor.def->brand);
        const QString brandLong = vendor.shortName.left(4);
        for (int k = 0; k < kItemsPerVendor; ++k) {
            // Each item has its own generator, so an extra draw changes later figures of that item
            // but of no other. The factor 64 leaves room for the item position and must stay above
            // kItemsPerVendor.
            Rng r(m_seed, StreamItems, quint64(v) * 64 + quint64(k));
            Item item;
            item.vendor = v;
            // Three, four and five digits make the twelve that the check digit needs. Vendor 12,
            // item 3 gives 1001 + 84 = 1085 and 111 + 100 + 6000 = 6211. The steps of 7 keep
            // vendors apart and the steps of 37 keep the items of one vendor apart.
            const QString twelve =
                QStringLiteral("471") + pad(1001 + v * 7, 4) + pad(k * 37 + 100 + (v % 10) * 3000, 5);
            item.number = twelve + QString::number(demo::ean13CheckDigit(twelve));
            item.vendorArticle =
                S(vendor.def->letters) + QLatin1Char('-') + pad(vendor.serial, 1) + pad(100 + k, 3);
            item.popularity = r.range(1, 20);
            if (k == kItemsPerVendor - 1 && !vendor.items.isEmpty()) {
                // The last item of every vendor number is a three-pack of its first.
                const int component = vendor.items.first();
                // The reference points into m_items and stays good because the new item is
                // appended only after this branch.
                const Item &c = m_items[component];
                item.bundleOf = component;
                item.category = c.category;
                item.inquiryUnit = c.inquiryUnit;
                item.shortName = (c.shortName.left(12) + S("3入組"));
                item.longShort = (c.longShort.left(16) + S("3入組"));
                item.name = c.name.left(24) + S(" 3入組");
                item.spec = S("3入");
                item.unit = S("組");
                item.pack = 8;
                // The pack is cheaper than three singles, with a slightly thinner margin: a single
                // at 100 costing 70 makes a pack at 270 costing 193.2, so 28.4% instead of 30%.
                item.price = round0(c.price * 3 * 0.9);
                item.cost = round2(c.cost * 3 * 0.92);
            } else {
                // Neighbouring items rotate through the vendor's categories, and the product moves
                // on after each full round. With four categories and serial 1, items 0 and 4 both
                // use category 1 but products 1 and 2. A code missing from the table falls back to
                // the first small category.
                const SmallCategory &cat = [&]() -> const SmallCategory & {
                    const QString code = S(vendor.def->categories[(k + vendor.serial) % categories]);
                    for (const SmallCategory &sc : kSmallCategories)
                        if (code == QLatin1String(sc.code))
                            return sc;
                    return kSmallCategories[0];
                }();
                const QString product = S(cat.products[(k / categories + vendor.serial) % 6]);
                item.spec = S(cat.specs[(k + v) % 3]);
                item.category = S(cat.code);
                item.unit = S(cat.unit);
                item.inquiryUnit = S(cat.inquiryUnit);
                item.pack = cat.pack;
                item.shortName = brand + product;
                item.longShort = brandLong + product;
                item.name = brandLong + product + QLatin1Char(' ') + item.spec;
                item.price = r.range(cat.priceLow, cat.priceHigh);
                item.cost = round2(item.price * (62 + r.below(19)) / 100.0);
            }
            // Vendors hold positions in m_items, so the size is taken before the append and items
            // must not be reordered or removed later.
            vendor.items << int(m_items.size());
            m_items << item;
        }
    }
    // In-store codes (bags, service charges) are sold but never stocked.
    m_nonStockCodes << QStringLiteral("2000000000015") << QStringLiteral("2000000000022");
    // Position 14 is the last ordinary item before the three-pack. Making it a non-stock code
    // means that stores carrying it get a master row with stok_yn "N", so the case also occurs
    // among real items.
    if (!m_vendors.isEmpty() && m_vendors.first().items.size() > 14)
        m_nonStockCodes << m_items[m_vendors.first().items.at(14)].number;
}

// Fills vendorItems in step with vendors: the list at position i holds the items of the vendor at
// position i. A list is added even when it is empty, since a gap would shift the later ones.
void DemoBuilder::buildStoreItems()
{
    for (int s : std::as_const(m_branches)) {
        Store &store = m_stores[s];
        for (int v : std::as_const(store.vendors)) {
            QList<int> carried;
            for (int it : std::as_const(m_vendors[v].items)) {
                const Item &item = m_items[it];
                Rng r(m_seed, StreamCarry, quint64(s) * 65536 + quint64(it));
                bool carry = r.percent(85);
                // A three-pack is carried only where its component is. This works because the
                // component is the vendor's first item and so has been decided already.
                if (item.bundleOf >= 0)
                    carry = carry && carried.contains(item.bundleOf);
                if (carry)
                    carried << it;
            }
            store.vendorItems << carried;
        }
    }
    // Head stores get one empty list per vendor, so a position in vendors is valid in vendorItems
    // for them too, while no items are written.
    for (int s = 0; s < m_stores.size(); ++s)
        if (m_stores[s].head)
            for (int i = 0; i < m_stores[s].vendors.size(); ++i)
                m_stores[s].vendorItems << QList<int>();
}

// Works the figures out afresh from a generator keyed by store and item, so the tables agree
// without anything being stored. The order of the draws is part of the result. Popularity 10 with
// a draw of 50 sells 10 a day, and stock then starts from three days of that, 30, plus up to three
// packs.
StoreItem DemoBuilder::storeItem(int store, int item) const
{
    Rng r(m_seed, StreamStoreItem, quint64(store) * 65536 + quint64(item));
    const Item &it = m_items[item];
    StoreItem si;
    si.cost = round2(it.cost * (97 + r.below(6)) / 100.0);
    si.discount = r.percent(10) ? 0.95 : 1.0;
    // Either a full pack, or half of one when the pack holds 12 or more, or else a single piece:
    // 24 gives 24 or 12, and 8 gives 8 or 1.
    si.baseOrder = r.percent(50) ? it.pack : it.pack >= 12 ? it.pack / 2 : 1;
    si.dailySales = it.popularity * (50 + r.below(101)) / 100.0;
    si.stock = round0(r.range(0, int(3 * it.pack)) + si.dailySales * 3);
    si.onTheWay = r.percent(20) ? it.pack : 0;
    // One item in ten has not changed for years, so the replenishment table passes it over.
    if (r.percent(10)) {
        si.changedDaysAgo = r.range(700, 900);
    } else {
        // The two ranges do not overlap, so the earlier change lies before the latest one. Where
        // it is not set, writeStoreItems() takes a negative value as no change and writes an empty
        // date.
        si.changedDaysAgo = r.range(1, 400);
        if (r.percent(50))
            si.earlierChangeDaysAgo = r.range(401, 800);
    }
    return si;
}

bool DemoBuilder::writeCatalogue(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("imitem"));
    const QString created = roc(500);
    for (const Item &item : std::as_const(m_items))
        DEMO_ADD(w, {"bran_comp", kCentralCompany}, {"item_no", item.number}, {"class", item.category},
                 {"ct_class", item.category}, {"item_name", item.name}, {"item_bname", item.shortName},
                 {"item_nbname", item.longShort}, {"item_spec", item.spec}, {"unit_1", item.unit},
                 {"pack_qty1", item.pack}, {"pric", item.price}, {"stok_yn", QStringLiteral("Y")},
                 {"mod_date", created}, {"dist_yn", QStringLiteral("Y")}, {"tax_yn", QStringLiteral("Y")});
    // The stores' own masters of the items they carry.
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                const Item &item = m_items[it];
                const bool stocked = !m_nonStockCodes.contains(item.number);
                // Central and store rows go through one writer, so both must name the same columns
                // in the same order or add() refuses the row.
                DEMO_ADD(
                    w, {"bran_comp", store.company.code}, {"item_no", item.number}, {"class", item.category},
                    {"ct_class", item.category}, {"item_name", item.name}, {"item_bname", item.shortName},
                    {"item_nbname", item.longShort}, {"item_spec", item.spec}, {"unit_1", item.unit},
                    {"pack_qty1", item.pack}, {"pric", item.price},
                    {"stok_yn", stocked ? QStringLiteral("Y") : QStringLiteral("N")}, {"mod_date", created},
                    {"dist_yn", QStringLiteral("Y")}, {"tax_yn", QStringLiteral("Y")});
            }
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("saupcf"));
    for (const QString &code : std::as_const(m_nonStockCodes))
        DEMO_ADD(w, {"pos_no", code});
    return done(*w, error);
}

bool DemoBuilder::writeStoreItems(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("saitfc"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        // Walks by slot because the vendor number comes from vendors and the items from
        // vendorItems at the same position.
        for (int slot = 0; slot < store.vendors.size(); ++slot)
            for (int it : store.vendorItems.at(slot)) {
                const Item &item = m_items[it];
                const StoreItem si = storeItem(s, it);
                const double net = si.cost * si.discount;
                // The margin is measured on the price after the discount is taken off the cost:
                // price 100, cost 70 and discount 0.95 give 66.5 net and 33.5 gross. A zero price
                // gives 0 instead of a division by zero.
                DEMO_ADD(
                    w, {"bran_comp", store.company.code}, {"item_no", item.number},
                    {"fcty_no", m_vendors[store.vendors.at(slot)].number}, {"fcty_item", item.vendorArticle},
                    {"cost", si.cost}, {"dist", si.discount},
                    {"gross", item.price > 0 ? round2((item.price - net) / item.price * 100) : 0.0},
                    {"base_ord", si.baseOrder}, {"mod_date_1", roc(si.changedDaysAgo)},
                    {"mod_date_2", si.earlierChangeDaysAgo < 0 ? QString() : roc(si.earlierChangeDaysAgo)},
                    {"mod_date_3", QString()});
            }
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("imbaln"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                // The same call as for saitfc, so stock here and cost there belong to one
                // consistent set of figures.
                const StoreItem si = storeItem(s, it);
                DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", m_items[it].number},
                         {"way_qty", si.onTheWay}, {"baln_qty", si.stock}, {"on_hand_qty", si.stock});
            }
    }
    return done(*w, error);
}

bool DemoBuilder::writeSales(DbError *error)
{
    const QString periodStart = roc(28);
    const QString periodEnd = roc(1);

    // 28-day sales with the ranks and scores the stores compute among their own items.
    TableWriter *w = open(m_central, QStringLiteral("powrsa"));
    struct Figures
    {
        int item;
        int vendor;
        double qty, amount, turnover, gross, grow, grossAmount, cross, saleScore, totalScore;
        int rQty, rAmount, rTurnover, rGross, rGrow, rGrossAmount, rCross, rSale, rTotal;
    };
    std::vector<Figures> figures;
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        // Cleared for each store, so ranks and scores compare only items of the same store.
        figures.clear();
        for (int slot = 0; slot < store.vendors.size(); ++slot)
            for (int it : store.vendorItems.at(slot)) {
                const Item &item = m_items[it];
                const StoreItem si = storeItem(s, it);
                // The added constant moves the key away from the one storeItem() uses in the same
                // stream, so these draws do not repeat its draws. The loops below use constants of
                // their own for the same reason.
                Rng r(m_seed, StreamStoreItem, 0x5A1E5000000ull + quint64(s) * 65536 + quint64(it));
                Figures f{};
                f.item = it;
                f.vendor = store.vendors.at(slot);
                f.qty = round0(si.dailySales * 28 * (80 + r.below(41)) / 100.0);
                f.amount = round0(f.qty * item.price);
                const double unitCost = si.cost * si.discount;
                f.gross = item.price > 0 ? round2((item.price - unitCost) / item.price * 100) : 0;
                f.grossAmount = round0(f.qty * (item.price - unitCost));
                // The added 1 keeps the division defined when stock is zero.
                f.turnover = round2(f.qty / (si.stock + 1));
                f.grow = round2((r.range(-300, 500)) / 10.0);
                f.cross = round2(f.gross * f.turnover / 100);
                figures.push_back(f);
            }
        const int n = int(figures.size());
        // Sorts a list of positions, largest value first, and hands out ranks 1 to n through
        // setRank, leaving figures itself in place. Equal values are ordered by item number, so no
        // rank is shared and the result is repeatable: amounts 500, 900 and 500 get 2, 1 and 3 if
        // the first has the lower number.
        auto rankBy = [&](auto value, auto setRank) {
            std::vector<int> order(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                order[size_t(i)] = i;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const double va = value(figures[size_t(a)]), vb = value(figures[size_t(b)]);
                if (va != vb)
                    return va > vb;
                return m_items[figures[size_t(a)].item].number < m_items[figures[size_t(b)].item].number;
            });
            for (int rank = 0; rank < n; ++rank)
                setRank(figures[size_t(order[size_t(rank)])], rank + 1);
        };
        rankBy([](const Figures &f) { return f.qty; }, [](Figures &f, int r) { f.rQty = r; });
        rankBy([](const Figures &f) { return f.amount; }, [](Figures &f, int r) { f.rAmount = r; });
        rankBy([](const Figures &f) { return f.turnover; }, [](Figures &f, int r) { f.rTurnover = r; });
        rankBy([](const Figures &f) { return f.gross; }, [](Figures &f, int r) { f.rGross = r; });
        rankBy([](const Figures &f) { return f.grow; }, [](Figures &f, int r) { f.rGrow = r; });
        rankBy([](const Figures &f) { return f.grossAmount; }, [](Figures &f, int r) { f.rGrossAmount = r; });
        rankBy([](const Figures &f) { return f.cross; }, [](Figures &f, int r) { f.rCross = r; });
        // Scores: 100 for the best, falling evenly to the last; the total weighs sales, margin and turnover.
        auto score = [n](int rank) { return n <= 1 ? 100.0 : round2(100.0 * (n - rank) / (n - 1)); };
        // Needs the ranks set above. Among five items rank 1 scores 100, rank 2 scores 75 and rank
        // 5 scores 0, so ranks 2, 1 and 5 in amount, gross amount and turnover total 30 + 30 + 0 =
        // 60.
        for (Figures &f : figures) {
            f.saleScore = score(f.rAmount);
            f.totalScore =
                round2(0.4 * score(f.rAmount) + 0.3 * score(f.rGrossAmount) + 0.3 * score(f.rTurnover));
        }
        // The score ranks can be set only now, after the loop has filled in both scores.
        rankBy([](const Figures &f) { return f.saleScore; }, [](Figures &f, int r) { f.rSale = r; });
        rankBy([](const Figures &f) { return f.totalScore; }, [](Figures &f, int r) { f.rTotal = r; });
        for (const Figures &f : figures)
            DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", m_items[f.item].number},
                     {"fcty_no", m_vendors[f.vendor].number}, {"start_date", periodStart},
                     {"end_date", periodEnd}, {"sale_qty", f.qty}, {"s_sale_qty", f.rQty},
                     {"sale_amt", f.amount}, {"s_sale_amt", f.rAmount}, {"turnover", f.turnover},
                     {"s_turnover", f.rTurnover}, {"gross", f.gross}, {"s_gross", f.rGross},
                     {"sale_grow", f.grow}, {"s_sale_grow", f.rGrow}, {"gross_amt", f.grossAmount},
                     {"s_gross_amt", f.rGrossAmount}, {"cross_pct", f.cross}, {"s_cross_pct", f.rCross},
                     {"sale_expt", f.saleScore}, {"s_sale_expt", f.rSale}, {"total_expt", f.totalScore},
                     {"s_total_expt", f.rTotal});
    }
    if (!done(*w, error))
        return false;

    // Monthly sales of the six months before this one.
    w = open(m_central, QStringLiteral("powrsb"));
    // Counting from the first of the month avoids trouble with short months, and addMonths()
    // crosses the year by itself: in March, six months back is September of the previous year.
    const QDate thisMonth(m_today.year(), m_today.month(), 1);
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (int slot = 0; slot < store.vendors.size(); ++slot)
            for (int it : store.vendorItems.at(slot)) {
                const StoreItem si = storeItem(s, it);
                Rng r(m_seed, StreamStoreItem, 0x3E55000000ull + quint64(s) * 65536 + quint64(it));
                for (int m = 6; m >= 1; --m) {
                    const QDate first = thisMonth.addMonths(-m);
                    const QDate last = first.addDays(first.daysInMonth() - 1);
                    const double qty =
                        round0(si.dailySales * first.daysInMonth() * (75 + r.below(51)) / 100.0);
                    DEMO_ADD(w, {"sale_ym", rocYearMonth(first)}, {"bran_comp", store.company.code},
                             {"item_no", m_items[it].number},
                             {"fcty_no", m_vendors[store.vendors.at(slot)].number},
                             {"start_date", rocDate(first)}, {"end_date", rocDate(last)}, {"sale_qty", qty});
                }
            }
    }
    if (!done(*w, error))
        return false;

    // Receipts per item: the latest has no next receipt date yet.
    w = open(m_central, QStringLiteral("chsabal"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                Rng r(m_seed, StreamStoreItem, 0xC45A000000ull + quint64(s) * 65536 + quint64(it));
                const Item &item = m_items[it];
                // The earlier receipt lies 7 to 20 days before the latest. Its row names the
                // latest as the next receipt, so the two rows form a chain.
                const int latest = r.range(1, 10);
                const int earlier = latest + r.range(7, 20);
                DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", item.number},
                         {"n_in_date", roc(latest)}, {"in_qty", item.pack * r.range(1, 4)},
                         {"slip_date", roc(earlier)});
                // Half of the latest rows carry NULL and half an empty text as the next date, so
                // readers of the table must accept both. The invalid QVariant stays NULL in
                // TableWriter::fit(), while the null QString becomes ''.
                DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", item.number},
                         {"n_in_date", r.percent(50) ? QVariant() : QVariant(QString())},
                         {"in_qty", item.pack * r.range(1, 4)}, {"slip_date", roc(latest)});
            }
    }
    if (!done(*w, error))
        return false;

    // Today's uploads up to each store's last upload time.
    w = open(m_central, QStringLiteral("saonli"));
    const QString today = roc(0);
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                Rng r(m_seed, StreamStoreItem, 0x0471000000ull + quint64(s) * 65536 + quint64(it));
                if (!r.percent(60))
                    continue;
                const StoreItem si = storeItem(s, it);
                // The quantity is bounded by about 60% of a day's sales plus one, so an item
                // selling 10 a day gets 1 to 7. Items that fail the draw above have no row at all.
                DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", m_items[it].number},
                         {"datx", today}, {"last_hhmm", store.lastUpload},
                         {"sale_qty", double(r.range(1, std::max(1, int(si.dailySales * 0.6 + 1))))},
                         {"ctrl_num", 1});
            }
    }
    if (!done(*w, error))
        return false;

    // Bundles and their daily sales.
    w = open(m_central, QStringLiteral("sagift"));
    // Each row links a component to its three-pack, and the quantity 3 matches how buildItems()
    // made it. The component is among the store's items too, because buildStoreItems() ties the
    // pack to it.
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items)
                if (m_items[it].bundleOf >= 0)
                    DEMO_ADD(w, {"bran_comp", store.company.code},
                             {"item_no", m_items[m_items[it].bundleOf].number},
                             {"new_item", m_items[it].number}, {"qty", 3.0});
    }
    if (!done(*w, error))
        return false;
    w = open(m_central, QStringLiteral("sasagi"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                if (m_items[it].bundleOf < 0)
                    continue;
                Rng r(m_seed, StreamBundleSales, quint64(s) * 65536 + quint64(it));
                // Covers the same 28 days as the powrsa period, oldest first. A day that fails the
                // draw gets no row, not a row with zero.
                for (int d = 28; d >= 1; --d)
                    if (r.percent(60))
                        DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", m_items[it].number},
                                 {"datx", roc(d)}, {"qty", double(r.range(1, 4))}, {"ctrl_num", 1});
            }
    }
    return done(*w, error);
}

} // namespace ravo::admin::demobuild
