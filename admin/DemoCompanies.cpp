/*
 * Builds the places and people of the demo data in memory, then writes them with the fixed code
 * and system tables to the central and credentials databases. buildCompanies fills platform,
 * stores, chains, branches and suppliers; buildVendors needs these and links vendor numbers to
 * stores; buildUsers gives the companies their logins. The write methods only read these lists, so
 * the build steps come first; writeUsers also hands the logins to m_result. Lists refer to one
 * another by index, so entries must keep their positions once added. Random values come from
 * generators seeded with m_seed, a stream and mostly an entry number, which ties a value to its
 * entry.
 */
#include "admin/DemoBuilder.h"

#include "foundation/credentials/PasswordCodec.h"
#include "platform/Settings.h"

// Companies, stores, vendors, users and the system tables of the demo platform.

namespace ravo::admin::demobuild {

// The caller fixes area, city and district; road, section and a house number from 1 to 399 are
// drawn. The indexes go straight into kAreas without a check, so they must be in range.
QString DemoBuilder::address(Rng &r, int area, int city, const char *district) const
{
    const AreaDef &a = kAreas[area];
    return S(a.cities[city]) + S(district) + S(kRoads[r.below(int(std::size(kRoads)))]) +
           S(kSections[r.below(int(std::size(kSections)))]) + QString::number(r.range(1, 399)) + S("號");
}

// The part before the dash comes from the area. The eight digits after it lie between 22000000 and
// 29999999, so they start with 2.
QString DemoBuilder::phone(Rng &r, int area) const
{
    return QString::fromLatin1(kAreas[area].phone) + QLatin1Char('-') + QString::number(r.range(22000000, 29999999));
}

// An 8-digit business number that passes the published check (weights 1,2,1,2,1,2,4,1).
QString DemoBuilder::taxNumber(Rng &r) const
{
    static const int weights[] = {1, 2, 1, 2, 1, 2, 4, 1};
    for (;;) {
        // Seven digits without a leading zero are drawn and the eighth is found by trial. Its
        // weight is 1, so each step of the inner loop raises the sum by one and exactly one of the
        // ten digits brings it to a multiple of ten. The outer loop therefore returns in its first
        // round.
        QString digits = pad(r.range(1000000, 9999999), 7);
        for (int last = 0; last <= 9; ++last) {
            const QString candidate = digits + QString::number(last);
            int sum = 0;
            // A product above nine counts as the sum of its two digits. For 1234567 the parts are
            // 1, 4, 3, 8, 5, 3 (from 12) and 10 (from 28), together 34; the last digit must then
            // be 6, which gives 12345676.
            for (int i = 0; i < 8; ++i) {
                const int p = (candidate.at(i).unicode() - '0') * weights[i];
                sum += p / 10 + p % 10;
            }
            if (sum % 10 == 0)
                return candidate;
        }
    }
}

// Surname and given name are drawn independently of the names already handed out, so two users may
// share a name. Only the user id tells them apart.
QString DemoBuilder::personName(Rng &r) const
{
    return S(kSurnames[r.below(int(std::size(kSurnames)))]) +
           S(kGivenNames[r.below(int(std::size(kGivenNames)))]);
}

// 6 characters, no three alike in a row, never one of the operator's default passwords.
QString DemoBuilder::password(Rng &r) const
{
    // The letters i, l and o and the digits 0 and 1 are left out. sizeof also counts the closing
    // zero byte, so one is taken off and 31 characters remain to draw from.
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    const int n = int(sizeof(alphabet)) - 1;
    QString out;
    while (out.size() < 6) {
        const QChar c = QLatin1Char(alphabet[r.below(n)]);
        // A character that would be the third of its kind in a row is thrown away and drawn again.
        // The length does not grow in that round, so the result still has exactly six characters.
        if (out.size() >= 2 && out.at(out.size() - 1) == c && out.at(out.size() - 2) == c)
            continue;
        out += c;
    }
    return out;
}

// Fills m_platform, m_stores, m_chains, m_branches and m_suppliers. It appends without clearing,
// so a second call on the same builder would double the lists. How many chains, branches and
// suppliers there are follows from m_scale.
void DemoBuilder::buildCompanies()
{
    Rng r(m_seed, StreamPlaces);
    m_platform.code = kCentralCompany;
    m_platform.name = S("凱泓宇商流協作平台");
    m_platform.shortName = S("平台中心");
    // A company at the top of its tree names itself as parent, as the chain head offices and the
    // suppliers do below.
    m_platform.parent = kCentralCompany;
    m_platform.storeType = QStringLiteral("9");
    m_platform.compType = QStringLiteral("06");
    m_platform.tradeType = QStringLiteral("01");
    m_platform.area = QStringLiteral("01");
    m_platform.circle = QStringLiteral("0101");
    m_platform.address = address(r, 0, 0, "松山區");
    m_platform.phone = phone(r, 0);
    m_platform.fax = phone(r, 0);
    m_platform.taxNo = taxNumber(r);
    m_platform.mainBuyer = kPlatformUser;

    // Three chains at scale 1 and one more for each further 20 steps, so scale 21 gives four. The
    // size of kChains is the upper limit because c indexes that table.
    const int chainCount = std::min<int>(int(std::size(kChains)), 3 + (m_scale - 1) / 20);
    for (int c = 0; c < chainCount; ++c) {
        const ChainDef &def = kChains[c];
        Chain chain;
        chain.def = c;
        chain.companyName = S(def.name) + S("股份有限公司");
        const int base = c < int(std::size(kBaseBranches)) ? kBaseBranches[c] : 3;
        // One more branch for each 8 steps of scale on top of the base number; at scale 17 a base
        // of 3 becomes 5. The limit of 99 keeps the branch number within the two digits it has in
        // the store code.
        const int branches = std::min(99, base + (m_scale - 1) / 8);
        // Number 0 is the head office, so the loop runs up to and including the branch count and
        // makes one store more than there are branches.
        for (int b = 0; b <= branches; ++b) {
            // Each store has a generator of its own, numbered by chain and branch. A larger scale
            // adds stores without changing the address, phone or business number of the existing
            // ones. The factor 1000 leaves room for the 100 possible store numbers of a chain; the
            // suppliers start at 100000 and the outside vendors at 200000.
            Rng rs(m_seed, StreamPlaces, quint64(c) * 1000 + quint64(b) + 1);
            Store store;
            store.chain = c;
            store.head = b == 0;
            Company &co = store.company;
            co.code = S(def.code4) + pad(b, 2);
            const AreaDef &area = kAreas[def.area];
            // City and district follow from the numbers, not from the generator. Cities alternate,
            // and steps of three walk through all seven districts, so the pair comes round again
            // after 14 stores. Longer chains thus have branches of equal name, and the code is
            // what identifies a store.
            const int city = (b + c) % 2;
            const char *district = area.districts[city][(b * 3 + c) % 7];
            QString districtName = S(district);
            districtName.chop(1); // "中山區" -> "中山"
            if (store.head) {
                co.name = S(def.name) + S("總公司");
                co.shortName = S(def.shortName) + S("總部");
                co.parent = co.code;
                co.storeType = S(def.storeType);
                // buildUsers makes the same ids again from prefix and code: u0 for a head office,
                // u1 for a branch. Change both places together, or the main buyer will name a user
                // that does not exist.
                co.mainBuyer = QStringLiteral("u0") + co.code;
            } else {
                co.name = S(def.name) + districtName + S("店");
                co.shortName = S(def.shortName) + districtName;
                co.parent = S(def.code4) + QStringLiteral("00");
                // The first test wins when both fit. Branches 4, 9 and 14 get type 4, branches 6,
                // 13 and 20 get type 5, and branch 34, which meets both conditions, gets type 4.
                co.storeType = b % 5 == 4   ? QStringLiteral("4")
                               : b % 7 == 6 ? QStringLiteral("5")
                                            : QStringLiteral("3");
                co.mainBuyer = QStringLiteral("u1") + co.code;
            }
            co.compType = S(def.compType);
            co.tradeType = S(def.tradeType);
            co.area = S(area.code);
            // The remainder keeps the index inside kCircles whatever its size. Neighbouring
            // branches get successive circles, starting at a point set by the area.
            co.circle = S(kCircles[(def.area * 3 + b) % int(std::size(kCircles))].code);
            co.address = address(rs, def.area, city, district);
            co.phone = phone(rs, def.area);
            co.fax = phone(rs, def.area);
            co.taxNo = taxNumber(rs);
            store.buyer = co.mainBuyer;
            // Four digits, hour then minutes, on the full or half hour, such as 0930. The hour is
            // padded so that 9 also takes two digits.
            store.lastUpload =
                pad(rs.range(9, 17), 2) + (rs.percent(50) ? QStringLiteral("00") : QStringLiteral("30"));
            // The third group lets suppliers claim only around the turn of the month and wants the
            // invoice closed before a delivery may be claimed.
            store.claimBeforeDays = c == 2 ? 5 : 31;
            // The last branch of each group has not set its claim window yet.
            if (b == branches && b > 1)
                store.claimBeforeDays = -1;
            store.invoiceRule = c == 2 ? QStringLiteral("N") : QStringLiteral("Y");
            // The size before appending is the position the store is about to take. Chains keep
            // this index and not a pointer, because m_stores may move its entries when it grows.
            const int index = int(m_stores.size());
            m_stores << store;
            if (store.head)
                chain.head = index;
            else {
                chain.branches << index;
                m_branches << index;
            }
        }
        // The chain is stored after its stores, once the head index and the branch list are
        // complete.
        m_chains << chain;
    }

    // Two suppliers at scale 1 and one more for each further 25 steps, up to the size of
    // kSuppliers. The generator numbers below start at 100000 to stay clear of those used for
    // stores.
    const int supplierCount = std::min<int>(int(std::size(kSuppliers)), 2 + (m_scale - 1) / 25);
    for (int s = 0; s < supplierCount; ++s) {
        const SupplierDef &def = kSuppliers[s];
        Rng rs(m_seed, StreamPlaces, 100000 + quint64(s));
        Supplier sup;
        sup.def = s;
        Company &co = sup.company;
        // Codes run 200010, 200020 and so on. The pattern has one digit for the supplier, so the
        // six characters hold for up to nine suppliers.
        co.code = QStringLiteral("2000") + pad(s + 1, 1) + QStringLiteral("0");
        co.name = S(def.name);
        co.shortName = S(def.shortName);
        co.parent = co.code;
        co.storeType = QStringLiteral("0");
        co.compType = S(def.compType);
        co.tradeType = S(def.tradeType);
        co.area = S(kAreas[def.area].code);
        co.circle = S(kCircles[(def.area * 3 + s) % int(std::size(kCircles))].code);
        co.address = address(rs, def.area, def.city, kAreas[def.area].districts[def.city][s % 7]);
        co.phone = phone(rs, def.area);
        co.fax = phone(rs, def.area);
        co.taxNo = taxNumber(rs);
        co.mainBuyer = QStringLiteral("u0") + co.code;
        // These two ids are the first two of the three logins that buildUsers creates for a
        // supplier. The third one, u2, is read-only and is not listed.
        sup.pickupUsers << QStringLiteral("u0") + co.code << QStringLiteral("u1") + co.code;
        m_suppliers << sup;
    }
}

// Creates the vendor numbers of the suppliers and of the outside vendors, then decides which
// chains buy from which number. It needs the chains, stores and suppliers from buildCompanies and
// completes the vendor lists in m_suppliers and m_stores.
void DemoBuilder::buildVendors()
{
    // Three numbers per supplier and one more for each further 33 steps of scale. The limit of
    // nine keeps the serial at a single digit.
    const int perSupplier = std::min(9, 3 + (m_scale - 1) / 33);
    for (int s = 0; s < m_suppliers.size(); ++s) {
        Supplier &sup = m_suppliers[s];
        for (int v = 1; v <= perSupplier; ++v) {
            Vendor vendor;
            // The supplier code followed by the two-digit serial: supplier 200010 has 20001001,
            // 20001002 and so on. Name, address and business number are the supplier's own; only
            // the short name tells the numbers apart, with the serial added from the second one
            // on.
            vendor.number = sup.company.code + pad(v, 2);
            vendor.supplier = s;
            vendor.def = &kSuppliers[sup.def];
            vendor.serial = v;
            vendor.name = sup.company.name;
            vendor.shortName = v == 1 ? sup.company.shortName : sup.company.shortName + QString::number(v);
            vendor.address = sup.company.address;
            vendor.phone = sup.company.phone;
            vendor.fax = sup.company.fax;
            vendor.taxNo = sup.company.taxNo;
            // Taken before the append, so it is the index the vendor will have in m_vendors.
            sup.vendors << int(m_vendors.size());
            m_vendors << vendor;
        }
    }
    // One outside vendor at scale 1 and one more for each further 50 steps, limited by kOutsiders.
    const int outsiders = std::min<int>(int(std::size(kOutsiders)), 1 + (m_scale - 1) / 50);
    for (int o = 0; o < outsiders; ++o) {
        Rng r(m_seed, StreamPlaces, 200000 + quint64(o));
        const SupplierDef &def = kOutsiders[o];
        // The supplier field is not set here. The code below takes a negative supplier to mean an
        // outside vendor, so the default value of that field matters.
        Vendor vendor;
        // Eight characters, like the numbers of the members: the first outside vendor is 30001001.
        vendor.number = QStringLiteral("3000") + pad(o + 1, 1) + QStringLiteral("001");
        vendor.def = &def;
        vendor.name = S(def.name);
        vendor.shortName = S(def.shortName);
        vendor.address = address(r, def.area, def.city, kAreas[def.area].districts[def.city][o % 7]);
        vendor.phone = phone(r, def.area);
        vendor.fax = phone(r, def.area);
        vendor.taxNo = taxNumber(r);
        m_vendors << vendor;
    }

    // Which store groups buy from which vendor number: members reach about two groups in three,
    // outsiders sell to everyone.
    for (int v = 0; v < m_vendors.size(); ++v) {
        Vendor &vendor = m_vendors[v];
        Rng r(m_seed, StreamLinks, quint64(v));
        // 30 days fills two of the four places, so it should come up about twice as often as 45 or
        // 60.
        vendor.payDays = std::array<int, 4>{30, 45, 60, 30}[size_t(r.below(4))];
        // The second draw takes place only when the first fails, so it splits the remaining 20
        // percent: about 80 percent P and about 10 percent each for E and S.
        vendor.transWay = r.percent(80)   ? QStringLiteral("P")
                          : r.percent(50) ? QStringLiteral("E")
                                          : QStringLiteral("S");
        for (int c = 0; c < m_chains.size(); ++c) {
            // The last condition guarantees each vendor at least one chain. With three chains,
            // vendor 0 serves chains 0 and 1. Vendor 1 would miss chain 1, because 1 + 1 leaves 2,
            // but 1 % 3 is 1, so the last condition lets it in and it serves all three.
            const bool serves = vendor.supplier < 0 || (v + c) % 3 != 2 || c == v % m_chains.size();
            if (serves)
                vendor.chains << c;
        }
        for (int c : std::as_const(vendor.chains)) {
            const Chain &chain = m_chains[c];
            // A chain buys as a whole, so its head office and all its branches get the vendor. The
            // store lists end up in rising vendor order because v is the outer loop.
            QList<int> members{chain.head};
            members << chain.branches;
            for (int st : std::as_const(members)) {
                m_stores[st].vendors << v;
                // memberVendors is the part of the list with a supplier behind it. writeVendors
                // relies on that when it uses vendor.supplier as an index.
                if (vendor.supplier >= 0)
                    m_stores[st].memberVendors << v;
            }
        }
    }
}

// Creates the platform administrator, three users per supplier, and one user for each head office
// and branch. The order counts: a user's position is part of the seed, so adding one in the middle
// changes the names and passwords of those after it.
void DemoBuilder::buildUsers()
{
    // Returns a reference into m_users, which holds only until the next call, since appending may
    // move the entries. The callers below finish with it before adding another user.
    auto add = [this](const QString &id, const QString &company, const QString &companyName,
                      const QString &kind, const QString &level, const QString &group) -> User & {
        // Names and passwords have separate streams, so one more draw for a person leaves the
        // passwords as they are. Both use the list size before the append, which is the index of
        // the new user.
        Rng people(m_seed, StreamPeople, quint64(m_users.size()));
        Rng secrets(m_seed, StreamPasswords, quint64(m_users.size()));
        User u;
        u.id = id;
        u.company = company;
        u.companyName = companyName;
        u.kind = kind;
        u.level = level;
        u.group = group;
        u.name = personName(people);
        u.password = password(secrets);
        u.mailRegistered = !people.percent(15);
        m_users << u;
        return m_users.last();
    };
    User &admin = add(kPlatformUser, kCentralCompany, m_platform.name, QStringLiteral("store"),
                      QStringLiteral("1"), S("平台"));
    // Replaces the drawn name and mail flag so that the administrator is the same for any seed.
    // The password remains the drawn one.
    admin.name = S("平台管理員");
    admin.sa = true;
    admin.mailRegistered = true;
    for (const Supplier &sup : std::as_const(m_suppliers)) {
        const Company &co = sup.company;
        // A supplier has three levels of user: u0 at level 1 with two logins allowed, u1 at level
        // 2, and u2 at level 3, which may only read. writeSystem turns readOnly into the rights
        // per program.
        User &boss = add(QStringLiteral("u0") + co.code, co.code, co.name, QStringLiteral("supplier"),
                         QStringLiteral("1"), S("供應商"));
        boss.maxLogins = 2;
        add(QStringLiteral("u1") + co.code, co.code, co.name, QStringLiteral("supplier"), QStringLiteral("2"),
            S("供應商"));
        User &clerk = add(QStringLiteral("u2") + co.code, co.code, co.name, QStringLiteral("supplier"),
                          QStringLiteral("3"), S("供應商"));
        clerk.readOnly = true;
    }
    // Stores have one user each, and the id is the mainBuyer set in buildCompanies.
    for (const Chain &chain : std::as_const(m_chains)) {
        const Company &head = m_stores[chain.head].company;
        add(QStringLiteral("u0") + head.code, head.code, head.name, QStringLiteral("store"),
            QStringLiteral("1"), S("門市"));
        for (int b : chain.branches) {
            const Company &co = m_stores[b].company;
            add(QStringLiteral("u1") + co.code, co.code, co.name, QStringLiteral("store"),
                QStringLiteral("2"), S("門市"));
        }
    }
}

// Writes the general codes, the category tree and the replenishment coefficients. One table is
// finished with done before w is pointed at the next, and the first failure ends the method with
// false.
bool DemoBuilder::writeCodes(DbError *error)
{
    const QDateTime stamp = at(m_today.addDays(-400), QTime(9, 0));
    const QString stampDate = roc(400);
    TableWriter *w = open(m_central, QStringLiteral("imcode"));
    for (const CodeDef &c : kCodes)
        DEMO_ADD(w, {"code_type", S(c.type)}, {"code_no", S(c.code)}, {"code_desc", S(c.name)});
    for (const AreaDef &a : kAreas)
        DEMO_ADD(w, {"code_type", QStringLiteral("6")}, {"code_no", S(a.code)}, {"code_desc", S(a.name)});
    // This area is kept outside kAreas, the table from which companies take their area, so it
    // appears as a code without a company being placed through it.
    DEMO_ADD(w, {"code_type", QStringLiteral("6")}, {"code_no", S(kEastArea[0])},
             {"code_desc", S(kEastArea[1])});
    for (const CircleDef &c : kCircles)
        DEMO_ADD(w, {"code_type", QStringLiteral("7")}, {"code_no", S(c.code)}, {"code_desc", S(c.name)});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("sacomp"));
    // The three levels share one table and are told apart by compare_code. The large categories
    // are the top, so their parent code is empty.
    for (const MiddleCategory &c : kLargeCategories)
        DEMO_ADD(w, {"compare_code", QStringLiteral("03")}, {"compare_no", S(c.code)},
                 {"compare_name", S(c.name)}, {"f_compare_no", QString()}, {"replace_date", stampDate},
                 {"replace_time", stamp});
    // The parent is read off the code itself: the first two characters name the large category.
    // Codes in the table must keep that form, or the tree falls apart.
    for (const MiddleCategory &c : kMiddleCategories)
        DEMO_ADD(w, {"compare_code", QStringLiteral("04")}, {"compare_no", S(c.code)},
                 {"compare_name", S(c.name)}, {"f_compare_no", S(c.code).left(2)},
                 {"replace_date", stampDate}, {"replace_time", stamp});
    // Here the first five characters are the code of the middle category above.
    for (const SmallCategory &c : kSmallCategories)
        DEMO_ADD(w, {"compare_code", QStringLiteral("05")}, {"compare_no", S(c.code)},
                 {"compare_name", S(c.name)}, {"f_compare_no", S(c.code).left(5)},
                 {"replace_date", stampDate}, {"replace_time", stamp});
    if (!done(*w, error))
        return false;

    // Category coefficients of the replenishment table: a few numbered values, and per category the
    // numbers that apply to it.
    static const double values[] = {1.0, 1.1, 1.2, 0.9, 1.05};
    w = open(m_central, QStringLiteral("sacval"));
    // Values are numbered from 1, while the flags below are counted from 0: flag position p
    // belongs to the value with c_seq p + 1.
    for (int i = 0; i < int(std::size(values)); ++i)
        DEMO_ADD(w, {"c_seq", i + 1}, {"c_value", values[i]});
    if (!done(*w, error))
        return false;
    w = open(m_central, QStringLiteral("sacvac"));
    int n = 0;
    for (const SmallCategory &c : kSmallCategories) {
        // Only every second category gets a row, beginning with the first. The counter has already
        // moved on when it seeds the generator, so the numbers used are 1, 3, 5 and so on.
        if (n++ % 2)
            continue;
        Rng r(m_seed, StreamControl, quint64(n));
        // The field has 99 positions, all N to begin with. Only as many as there are values can
        // become Y, each with an even chance.
        QString flags(99, QLatin1Char('N'));
        for (int p = 0; p < int(std::size(values)); ++p)
            if (r.percent(50))
                flags[p] = QLatin1Char('Y');
        DEMO_ADD(w, {"class_s", S(c.code)}, {"c_ctl", flags});
    }
    return done(*w, error);
}

// Writes all companies to imbran and imfcty_ask, but only suppliers to imfcty and only stores to
// ssbran. The unchanged order is platform, suppliers, stores.
bool DemoBuilder::writeCompanies(DbError *error)
{
    // The list holds pointers into the builder's own lists, which must not grow or shrink while it
    // is in use.
    QList<const Company *> companies{&m_platform};
    for (const Supplier &s : std::as_const(m_suppliers))
        companies << &s.company;
    for (const Store &s : std::as_const(m_stores))
        companies << &s.company;

    TableWriter *w = open(m_central, QStringLiteral("imbran"));
    for (const Company *c : std::as_const(companies))
        DEMO_ADD(w, {"bran_comp", c->code}, {"bran_name", c->name}, {"bran_bname", c->shortName},
                 {"parent_comp", c->parent}, {"store_type", c->storeType}, {"comp_type", c->compType},
                 {"trade_type", c->tradeType}, {"area_code", c->area}, {"bran_addr", c->address},
                 {"bran_tel", c->phone}, {"bran_fax", c->fax}, {"main_buyer", c->mainBuyer});
    if (!done(*w, error))
        return false;

    // The portal checks the typed account against the business number kept with the company's
    // registration record; every company that has users carries one, with nothing pending.
    const QDateTime stamp = at(m_today.addDays(-200), QTime(10, 0));
    w = open(m_central, QStringLiteral("imfcty_ask"));
    for (const Company *c : std::as_const(companies)) {
        // Type 0 is what buildCompanies gives the suppliers; it serves here to recognise them in
        // the mixed list.
        const bool supplier = c->storeType == QLatin1String("0");
        DEMO_ADD(w, {"comp_no", c->code}, {"comp_class", supplier ? QStringLiteral("1") : QString()},
                 {"class", QString()}, {"fcty_name", c->name}, {"fcty_bname", c->shortName},
                 {"comp_addr", c->address}, {"comp_tel", c->phone}, {"fax_no", c->fax}, {"unit_no", c->taxNo},
                 {"comp_type", c->compType}, {"trade_type", c->tradeType}, {"ord_addr", c->address},
                 {"ord_tel", c->phone}, {"invi_addr", c->address}, {"invi_tel", c->phone},
                 {"area_code", c->area}, {"circle_code", c->circle}, {"type1_upd", QString()},
                 {"type2_upd", QString()}, {"verify_ok", QString()}, {"start_using", QString()},
                 {"modify_time", stamp}, {"tax_no", c->taxNo}, {"old_tax_no", QString()});
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("imfcty"));
    for (const Supplier &s : std::as_const(m_suppliers)) {
        const Company &c = s.company;
        const SupplierDef &def = kSuppliers[s.def];
        // Here class and large class come from the supplier table, whereas the registration record
        // above has a fixed class and an empty large class.
        DEMO_ADD(w, {"comp_no", c.code}, {"comp_class", S(def.compClass)}, {"class", S(def.largeClass)},
                 {"fcty_name", c.name}, {"fcty_bname", c.shortName}, {"comp_addr", c.address},
                 {"comp_tel", c.phone}, {"fax_no", c.fax}, {"unit_no", c.taxNo}, {"comp_type", c.compType},
                 {"trade_type", c.tradeType}, {"ord_addr", c.address}, {"ord_tel", c.phone},
                 {"invi_addr", c.address}, {"invi_tel", c.phone}, {"area_code", c.area},
                 {"circle_code", c.circle}, {"mod_date", roc(200)});
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("ssbran"));
    // A claim window of -1 means not set. Such a store gets no row at all, so whoever reads this
    // table has to expect stores without one.
    for (const Store &s : std::as_const(m_stores))
        if (s.claimBeforeDays >= 0)
            DEMO_ADD(w, {"bran_comp", s.company.code}, {"before_days", s.claimBeforeDays}, {"after_date", 5},
                     {"ctrl_by_invo_yn", s.invoiceRule});
    return done(*w, error);
}

bool DemoBuilder::writeVendors(DbError *error)
{
    // Vendor masters: the platform's reference copy and every store's own.
    TableWriter *w = open(m_central, QStringLiteral("safcty"));
    // The lambda holds w by reference and writes to whatever table w points at. It may be used
    // only until w is reopened for the next table. It returns the result of add, so the loops
    // below can stop at the first failure.
    auto vendorRow = [&](const QString &company, const Vendor &v) {
        return w->add({{"bran_comp", company},
                       {"fcty_no", v.number},
                       {"fcty_name", v.name},
                       {"fcty_bname", v.shortName},
                       {"ord_day", 7.0},
                       {"ready_day", 3.0},
                       {"comp_addr", v.address},
                       {"comp_tel", v.phone},
                       {"fax_no", v.fax},
                       {"pay_way", QStringLiteral("1")},
                       {"invi_type", QStringLiteral("2")},
                       {"trans_way", v.transWay},
                       {"pay_code", double(v.payDays)},
                       {"amt_addr", v.address + S("(會計部)")},
                       {"check_pu_dept", QString()},
                       {"obsolete", QString()}},
                      error);
    };
    for (const Vendor &v : std::as_const(m_vendors))
        if (!vendorRow(kCentralCompany, v))
            return false;
    // Stores get rows for all their vendors, outside ones included, and the data is the same as in
    // the platform's copy.
    for (const Store &s : std::as_const(m_stores))
        for (int v : s.vendors)
            if (!vendorRow(s.company.code, m_vendors[v]))
                return false;
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("fydept"));
    // Only vendors with a supplier have departments, two for each store and vendor. The second is
    // paid 15 days later: 45 days in the first become 60 in the second.
    for (const Store &s : std::as_const(m_stores))
        for (int v : s.memberVendors) {
            const Vendor &vendor = m_vendors[v];
            DEMO_ADD(w, {"bran_comp", s.company.code}, {"fcty_no", vendor.number},
                     {"dept_no", QStringLiteral("01")}, {"dept_name", vendor.shortName + S("營業一部")},
                     {"pay_code", double(vendor.payDays)});
            DEMO_ADD(w, {"bran_comp", s.company.code}, {"fcty_no", vendor.number},
                     {"dept_no", QStringLiteral("02")}, {"dept_name", vendor.shortName + S("營業二部")},
                     {"pay_code", double(vendor.payDays + 15)});
        }
    if (!done(*w, error))
        return false;

    // Store links: the pick-up password is the last four characters of the store code; the claim
    // password is the operator's default except in the second group, whose links have none.
    w = open(m_central, QStringLiteral("fctycomp"));
    const QString defaultClaimPassword = Settings::instance().value(QStringLiteral("login/default_claim_password"));
    for (int si = 0; si < m_stores.size(); ++si) {
        const Store &s = m_stores[si];
        // The link counts as created by the main buyer of the chain's head office, also for the
        // branches.
        const QString creator = m_stores[m_chains[s.chain].head].company.mainBuyer;
        for (int v : s.memberVendors) {
            const Vendor &vendor = m_vendors[v];
            // One generator per link. Steps of 1024 per store keep the numbers of different links
            // apart as long as there are no more than 1024 vendors, and the start at 1000000 keeps
            // them away from the vendor numbers that buildVendors uses in the same stream.
            Rng r(m_seed, StreamLinks, 1000000 + quint64(si) * 1024 + quint64(v));
            const bool firstGroup = s.chain == 0;
            // The first group has all three permissions, and its links draw nothing because the
            // left side already decides. In the other groups the three are drawn one by one, so a
            // link may have any mix of them.
            const bool sales = firstGroup || r.percent(85);
            const bool stock = firstGroup || r.percent(70);
            const bool mailing = firstGroup || r.percent(60);
            // The index into m_suppliers holds because memberVendors contains no outside vendors.
            // same_addr_yn starts empty; writeCompanyRequests later fills it for the second
            // supplier.
            DEMO_ADD(w, {"bran_comp", s.company.code}, {"fcty_no", vendor.number},
                     {"comp_no", m_suppliers[vendor.supplier].company.code}, {"pwd", s.company.code.right(4)},
                     {"pwd2", s.chain == 1 ? QString() : defaultClaimPassword},
                     {"create_user", creator}, {"create_date", roc(400)}, {"ctrl_code1", QString()},
                     {"ctrl_code2", QString()}, {"ctrl_code3", sales ? QStringLiteral("Y") : QString()},
                     {"ctrl_code4", stock ? QStringLiteral("Y") : QString()}, {"ctrl_code5", QString()},
                     {"ctrl_code6", QString()}, {"ctrl_code7", QString()}, {"ctrl_code8", QString()},
                     {"ctrl_code9", mailing ? QStringLiteral("Y") : QString()}, {"ctrl_code10", QString()},
                     {"same_addr_yn", QString()});
        }
    }
    if (!done(*w, error))
        return false;

    // The first member may hand its deliveries to the second.
    w = open(m_central, QStringLiteral("aldlvm"));
    // With a single supplier there is nobody to hand over to; the table is then finished without a
    // row.
    if (m_suppliers.size() >= 2)
        DEMO_ADD(w, {"supp_comp_no", m_suppliers[0].company.code},
                 {"dlv_comp_no", m_suppliers[1].company.code});
    return done(*w, error);
}

// Writes versions, limits, programs with their help texts, rights, messages and the system row.
// The rights need the list from buildUsers; the rest comes from fixed tables and literals.
bool DemoBuilder::writeSystem(DbError *error)
{
    // Version windows that admit "1.0.0" as well as the "v..." labels; nothing forced or stopped.
    TableWriter *w = open(m_central, QStringLiteral("ssproj"));
    for (const char *id : {"lobbyx", "sordeskx", "billdeskx", "lobby", "sordesk", "billdesk"})
        DEMO_ADD(w, {"proj_id", S(id)}, {"curr_ver", QStringLiteral("1.0.0")},
                 {"begin_ver", QStringLiteral("1.0.0")}, {"end_ver", QStringLiteral("v999.99.99")},
                 {"force_update", QString()}, {"stop_run", QString()});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("sstmct"));
    DEMO_ADD(w, {"stop_sec", 3600}, {"main_max_in", 10}, {"vip_max_in", 20}, {"oe_max_in", 10},
             {"ap_max_in", 5}, {"msg_sec", 30});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("ssprog"));
    for (const ProgramDef &p : kPrograms) {
        const QString title = S(p.title);
        DEMO_ADD(w, {"program_id", S(p.id)},
                 {"ctrl_amd", p.controlled ? QStringLiteral("Y") : QStringLiteral("N")},
                 {"hlp_desc", S("【") + title +
                                  S("】\r\n供應商使用說明：請先輸入查詢條件後按「查詢」，"
                                    "資料以客戶端單據為準。如有疑問請洽平台客服。")},
                 {"hlp_desc2", S("【") + title +
                                   S(" 操作說明】\r\n1. 輸入查詢條件，按 Enter 或「查詢(&Q)」。\r\n"
                                     "2. 以 F6~F9 移動資料。\r\n3. 按 F12 離開。")},
                 {"hlp_desc3", S("【店家自訂規則】\r\n請依各店家之交易規定辦理。")}, {"max_qry_cnt", 200});
    }
    static const char *const notices[][2] = {
        {"msg_voe",
         "配銷通路平台 系統異動通告：\r\n1. 訂單取單後請儘速列印出貨。\r\n2. 詢價單請於三日內回報。"},
        {"msg_vman", "主畫面 系統異動通告：\r\n本週六晚間 22:00~24:00 系統維護，暫停服務。"},
        {"msg_bdk", "請款作業 系統異動通告：\r\n每月 26 日起開放當月帳期請款，網路寄單請先申請認證碼。"},
    };
    // The notices go into the same table as the programs, under ids of their own, so they have to
    // be added before done. The same text fills both help fields.
    for (const auto &n : notices)
        DEMO_ADD(w, {"program_id", S(n[0])}, {"ctrl_amd", QStringLiteral("N")}, {"hlp_desc", S(n[1])},
                 {"hlp_desc2", S(n[1])}, {"hlp_desc3", QString()}, {"max_qry_cnt", 200});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("ssuprg"));
    // One row for each pair of user and program: 30 users and 20 programs would make 600 rows. A
    // read-only user gets N for insert, update, delete and post, but may still query and print.
    for (const User &u : std::as_const(m_users))
        for (const ProgramDef &p : kPrograms) {
            const QString write = u.readOnly ? QStringLiteral("N") : QStringLiteral("Y");
            DEMO_ADD(w, {"user_id", u.id}, {"program_id", S(p.id)}, {"insert_yn", write},
                     {"update_yn", write}, {"delete_yn", write}, {"post_yn", write},
                     {"query_yn", QStringLiteral("Y")}, {"print_yn", QStringLiteral("Y")});
        }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("msgcode"));
    static const char *const codes[][2] = {
        {"E001", "查無資料"},         {"E002", "資料已被他人鎖定"},
        {"E003", "取單密碼錯誤"},     {"E004", "單據已結案,不可異動"},
        {"W001", "尚有未取之退貨單"}, {"I001", "存檔成功"},
    };
    for (const auto &c : codes)
        DEMO_ADD(w, {"msg_code", S(c[0])}, {"msg_desc", S(c[1])});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("misctl"));
    DEMO_ADD(w, {"ctl_code", QStringLiteral("SYS")}, {"ctl_desc", S("商流協作平台")});
    return done(*w, error);
}

// Writes the user records to the central database and the logins to the credentials database.
// m_result receives the users only after all tables are finished, so a failure on the way adds
// none to it.
bool DemoBuilder::writeUsers(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("ssuser"));
    for (const User &u : std::as_const(m_users))
        DEMO_ADD(w, {"user_id", u.id}, {"user_name", u.name}, {"user_level", u.level},
                 {"sa_yn", u.sa ? QStringLiteral("Y") : QStringLiteral("N")}, {"bran_comp", u.company},
                 {"mail_box_yn", QStringLiteral("Y")}, {"max_login_cnt", u.maxLogins}, {"mail_nick", u.name},
                 {"mail_group", u.group}, {"mail_comp", u.companyName},
                 {"reg_for_mail", u.mailRegistered ? QStringLiteral("Y") : QString()},
                 {"sys_group", QString()}, {"user_acct", QString()});
    if (!done(*w, error))
        return false;

    // Credentials: passwords encoded as the password window stores them, each user with a database
    // password of its own.
    const QDateTime created = at(m_today.addDays(-30), QTime(9, 0));
    w = open(m_credentials, QStringLiteral("twd"));
    for (int i = 0; i < m_users.size(); ++i) {
        const User &u = m_users[i];
        // The database password shares a stream with the login password. The offset 0x10000, which
        // is 65536, keeps the two apart as long as there are fewer users than that.
        Rng r(m_seed, StreamPasswords, 0x10000 + quint64(i));
        QString dbPassword;
        static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";
        for (int k = 0; k < 8; ++k)
            dbPassword += QLatin1Char(alphabet[r.below(int(sizeof(alphabet)) - 1)]);
        // user_pwd holds the encoded form. The readable password from buildUsers leaves through
        // m_result at the end, so that the caller can name the demo logins.
        DEMO_ADD(w, {"user_id", u.id}, {"user_pwd", PasswordCodec::enCode(u.password)},
                 {"encode_yn", QStringLiteral("Y")}, {"use_temp_yn", QStringLiteral("N")},
                 {"dbs_pwd", dbPassword}, {"dbs_user", u.id}, {"start_yn", QStringLiteral("Y")},
                 {"create_time", created}, {"modify_time", created});
    }
    if (!done(*w, error))
        return false;

    // The control record: digits only, so no login prefix and no maintenance mark at position 80.
    w = open(m_credentials, QStringLiteral("swd"));
    DEMO_ADD(w, {"pwd_ctrl", QString(96, QLatin1Char('0'))});
    if (!done(*w, error))
        return false;

    w = open(m_credentials, QStringLiteral("dbip"));
    // All the database names lead to the local machine, with no alternatives and no stop mark.
    for (const char *name : {"dbsys", "dbsysv", "posdata", "gxpodb", "unix"})
        DEMO_ADD(w, {"db_name", S(name)}, {"db_ip", QStringLiteral("127.0.0.1")}, {"db_ip2", QString()},
                 {"db_ip3", QString()}, {"stop_yn", QString()});
    if (!done(*w, error))
        return false;

    // The portal asks for the company's business number as the account.
    QHash<QString, QString> accounts;
    // Keyed by company code, because a user knows only the code of its company. The platform is
    // not entered, so value returns an empty account for the administrator.
    for (const Supplier &sp : std::as_const(m_suppliers))
        accounts.insert(sp.company.code, sp.company.taxNo);
    for (const Store &st : std::as_const(m_stores))
        accounts.insert(st.company.code, st.company.taxNo);
    for (const User &u : std::as_const(m_users))
        m_result->users << DemoUser{u.id, u.password, u.company, u.kind, u.name, accounts.value(u.company)};
    return true;
}

} // namespace ravo::admin::demobuild
