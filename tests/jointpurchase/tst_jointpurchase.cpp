// The joint-purchase sign-off on both engines: the query's conditions, the header checks in their
// order, departments and pay days, the totals and unit price, sign-off, withdrawal and void, the
// delivery companies and the notices sent at close.

#include "JointFixture.h"

#include <QTest>

using namespace ravo;
using namespace ravo::jointpurchase;
using test::JointFixture;
using test::OrdersFixture;
using test::s;

namespace {

void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

} // namespace

// The static calculations are tested on plain maps without a database. The other tests build a
// JointFixture for each engine row, write slips with it, let the rules act on them and read the
// tables back. Each fixture has its own tag.
class TestJointPurchase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void totals_data()
    {
        QTest::addColumn<QVariantList>("amounts");
        QTest::addColumn<QVariantMap>("header");
        QTest::addColumn<double>("nde");
        QTest::addColumn<double>("de");
        QTest::addColumn<double>("total");
        // 160.4 + 100.3 is 260.7, rounded to 261. 5% of that is 13.05, rounded to 13. In the total
        // the 13 of discount and the 13 of tax cancel out, and so do the 1 and 2 against the 3,
        // which leaves 261.
        QTest::newRow("sum rounded, 5% off, every term") << QVariantList{160.4, 100.3}
                                                         << QVariantMap{{s("de_pct"), 5},
                                                                        {s("allow_amt"), 1},
                                                                        {s("cut_amt"), 2},
                                                                        {s("com_price"), 3},
                                                                        {s("tax_amt"), 13}}
                                                         << 261.0 << 13.0 << 261.0;
        // 99.5 rounds up to 100. The header has none of the terms, and the missing ones count as 0
        // in the total.
        QTest::newRow("empty terms become 0") << QVariantList{99.5} << QVariantMap{} << 100.0 << 0.0 << 100.0;
        // 3% of 250 is 7.5, which becomes 8, so 242 remains.
        QTest::newRow("half a dollar off rounds up")
            << QVariantList{250.0} << QVariantMap{{s("de_pct"), 3}} << 250.0 << 8.0 << 242.0;
        // The percentage may have decimals: 2.5% of 1234 is 30.85, rounded to 31, and 1234 - 31 +
        // 61 is 1264.
        QTest::newRow("discount below a half")
            << QVariantList{1234.0} << QVariantMap{{s("de_pct"), 2.5}, {s("tax_amt"), 61}} << 1234.0 << 31.0
            << 1264.0;
    }
    void totals()
    {
        QFETCH(QVariantList, amounts);
        QFETCH(QVariantMap, header);
        QFETCH(double, nde);
        QFETCH(double, de);
        QFETCH(double, total);
        std::vector<QVariantMap> lines;
        // The totals need nothing from a line but its amount.
        for (const QVariant &a : amounts)
            lines.push_back({{s("sub_amt"), a}});
        // The results are written into the header map that is passed in, next to the terms they
        // come from.
        JointPurchaseRules::computeTotals(header, lines);
        QCOMPARE(header.value(s("nde_amt")).toDouble(), nde);
        QCOMPARE(header.value(s("de_amt")).toDouble(), de);
        QCOMPARE(header.value(s("total_amt")).toDouble(), total);
    }

    void unitPrice_data()
    {
        QTest::addColumn<QVariantMap>("line");
        QTest::addColumn<QString>("price");
        auto line = [](double sug, double sent, double in, double dist, double down, double sub) {
            return QVariantMap{{s("sug_qty"), sug}, {s("sent_qty"), sent},   {s("in_amt"), in},
                               {s("dist"), dist},   {s("down_price"), down}, {s("sub_amt"), sub}};
        };
        // The amount is spread over ordered and free goods together: 160.5 / (10 + 2) is 13.375.
        // The text has three decimals.
        QTest::newRow("free goods spread the price") << line(10, 2, 18.5, 0.9, 6, 160.5) << "13.375";
        QTest::newRow("no free goods") << line(4, 0, 25, 1, 0, 100) << "25.000";
        // With a quantity of 0 there is nothing to divide by, and the price is left blank. The
        // next row shows the same for an amount of 0.
        QTest::newRow("no quantity") << line(0, 0, 25, 1, 0, 100) << "";
        QTest::newRow("no amount") << line(4, 0, 25, 1, 0, 0) << "";
    }
    void unitPrice()
    {
        QFETCH(QVariantMap, line);
        QFETCH(QString, price);
        QCOMPARE(JointPurchaseRules::unitPriceText(line), price);
    }

    // Several rows break two fields at once, and the message shows which check comes first. With
    // no store and a period of 1, the store is asked for. With an unknown store and the period
    // 11511, the period is refused, so periods are compared before the store is looked up.
    void headerChecksInOrder_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<QString>("message");
        for (const QString &e : test::engines()) {
            // Returns a pointer because a lambda with a deduced return type would turn the
            // reference from newRow into a copy. The callers dereference it and stream the columns
            // in.
            auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QString::fromUtf8(name)));
            };
            *row("all pass") << e << QVariantMap{} << "";
            *row("no store") << e << QVariantMap{{s("bran_comp"), ""}, {s("app_yymm"), "1"}}
                             << "請輸入分店碼";
            *row("no vendor before the period")
                << e << QVariantMap{{s("fcty_no"), ""}, {s("app_yymm"), "1"}} << "請輸入供應商編號";
            *row("period of 4") << e << QVariantMap{{s("app_yymm"), "1151"}, {s("pay_day"), ""}}
                                << "請輸入帳期5碼";
            *row("no pay days") << e << QVariantMap{{s("pay_day"), ""}, {s("invi_type"), ""}} << "請輸入票期";
            *row("no invoice type") << e << QVariantMap{{s("invi_type"), ""}, {s("app_yymm"), "11501"}}
                                    << "請輸入 發票類別";
            *row("an earlier period")
                << e << QVariantMap{{s("app_yymm"), "11511"}, {s("bran_comp"), "999999"}}
                << "您輸入帳期 不可小於 11512";
            *row("unknown store") << e << QVariantMap{{s("bran_comp"), "999999"}}
                                  << "[ 店別碼 ] 錯誤 : 此店碼不存在";
            *row("unknown vendor") << e << QVariantMap{{s("fcty_no"), "29999999"}}
                                   << "[ 供應商編號 ] 錯誤 : 無此家供應商";
            *row("pay days 0") << e << QVariantMap{{s("pay_day"), 0}} << "票期 錯誤 : 請輸入 1 ~ 999";
            *row("pay days 1000") << e << QVariantMap{{s("pay_day"), 1000}} << "票期 錯誤 : 請輸入 1 ~ 999";
            *row("a later period") << e << QVariantMap{{s("app_yymm"), "11601"}} << "";
        }
    }
    void headerChecksInOrder()
    {
        QFETCH(QString, engine);
        QFETCH(QVariantMap, change);
        QFETCH(QString, message);
        JointFixture f(engine, s("jp-check"));
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"));
        QVariantMap h = f.header(OrdersFixture::StoreA, 1);
        // Six digits here, so that the check has to pad the year: 981210 becomes 0981210.
        h.insert(s("slip_date"), s("981210"));
        // The change is laid over a header that passes, so the fields not named in the row stay
        // valid.
        for (auto it = change.cbegin(); it != change.cend(); ++it)
            h.insert(it.key(), it.value());
        QCOMPARE(f.rules().checkHeader(h, s("u0200010")), message);
        // checkHeader changes the header it is given, even when it refuses it: the buyer becomes
        // the user and the date is padded in each row of the table.
        QCOMPARE(h.value(s("buyer")).toString(), s("u0200010"));
        QCOMPARE(h.value(s("slip_date")).toString(), s("0981210"));
        // The slip was written with an empty department. When the checks pass, it has become 00.
        if (message.isEmpty())
            QCOMPARE(h.value(s("fcty_dept_no")).toString(), s("00"));
    }

    void obsoleteVendorRefused_data() { engineRows(); }
    void obsoleteVendorRefused()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jp-obs"));
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"));
        // The update has no condition, so whichever vendor the slip names is marked obsolete.
        f.exec(f.owner(), s("update safcty set obsolete = 'Y'"));
        QVariantMap h = f.header(OrdersFixture::StoreA, 1);
        QCOMPARE(f.rules().checkHeader(h, s("u0200010")), QStringLiteral("呆滯管制廠商無法輸入訂單!"));
    }

    // The header starts with 30 pay days and the vendor's default is 45, so the number found
    // afterwards tells where it came from: 30 means untouched, 45 the default and 60 the
    // department's own.
    void departmentSetsPayDays_data()
    {
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<double>("payDay");
        QTest::addColumn<QString>("message");
        QTest::newRow("no department: default") << ""
                                                << "Y" << 45.0 << "";
        QTest::newRow("00: default") << "00"
                                     << "" << 45.0 << "";
        QTest::newRow("listed, its own days") << "02"
                                              << "Y" << 60.0 << "";
        // Department 03 is listed with 0 days, which counts as none given, so the vendor's 45
        // applies.
        QTest::newRow("listed without days: default") << "03"
                                                      << "Y" << 45.0 << "";
        // The flag Y makes a listed department compulsory. The refusal leaves the pay days at 30,
        // and so does the same department without the flag, which passes in silence.
        QTest::newRow("not listed, required")
            << "09"
            << "Y" << 30.0 << "輸入錯誤 --> 該廠商已被設定強制部門名稱!\r而且廠商營運部門代號 錯誤!";
        QTest::newRow("not listed, not required") << "09"
                                                  << "" << 30.0 << "";
    }
    void departmentSetsPayDays()
    {
        QFETCH(QString, dept);
        QFETCH(QString, flag);
        QFETCH(double, payDay);
        QFETCH(QString, message);
        const std::vector<Department> depts{{s("01"), QStringLiteral("營業一部"), 30},
                                            {s("02"), QStringLiteral("營業二部"), 60},
                                            {s("03"), QStringLiteral("營業三部"), 0}};
        QVariantMap h{{s("fcty_dept_no"), dept}, {s("pay_day"), 30.0}};
        QCOMPARE(JointPurchaseRules::leaveDepartment(h, depts, VendorSettings{flag, 45}), message);
        QCOMPARE(h.value(s("pay_day")).toDouble(), payDay);
    }

    void query_data() { engineRows(); }
    void query()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jp-query"));
        // Five slips that differ in one respect each: 1 is plain, 2 is signed, 3 is signed and
        // turned into an order, 4 is marked special and 5 belongs to another vendor.
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"));
        f.slip(OrdersFixture::StoreB, 2, s("JP0000000002"), s("11512"), 0.9, s("u0200010"));
        f.slip(OrdersFixture::StoreB, 3, s("JP0000000003"), s("11512"), 0.9, s("u0200010"));
        f.exec(f.owner(), s("update alslpm set turn_ok = 'Y' where slip_id = 3"));
        f.slip(OrdersFixture::StoreA, 4, s("JP0000000004"));
        f.exec(f.owner(), s("update alslpm set special_yn = 'Y' where slip_id = 4"));
        f.slip(OrdersFixture::StoreA, 5, s("JP0000000005"));
        f.exec(f.owner(), s("update alslpm set fcty_no = '20002001' where slip_id = 5"));
        const JointPurchaseRules r = f.rules();
        // Keeps just the slip ids. A refused query would show here as an empty list, so the
        // refusal is checked separately below.
        auto ids = [&](const SlipConditions &c) {
            QList<int> out;
            for (const QVariantMap &h : r.find(c, OrdersFixture::Supplier).headers)
                out << h.value(s("slip_id")).toInt();
            return out;
        };
        // No condition at all is accepted while turned slips are not asked for. Slip 1 alone is
        // left, since signed, turned, special and foreign slips drop out.
        QCOMPARE(ids({}), QList<int>{1});
        // The values are given by position, so this depends on the order of the members in
        // SlipConditions. The final true asks for signed slips and finds 2, while 3 stays out
        // because it is turned.
        QCOMPARE(ids({QString(), QString(), QString(), QString(), false, true}), QList<int>{2});
        SlipConditions turned;
        turned.turned = true;
        // Asking for turned slips needs at least one other condition beside it.
        QCOMPARE(r.find(turned, OrdersFixture::Supplier).refusal, QStringLiteral("請輸入任一條件查詢"));
        // The wildcard covers stores 110101 and 110102, and slip 3 of store 110102 is the turned
        // one.
        turned.store = s("1101%");
        QCOMPARE(ids(turned), QList<int>{3});
        // The other slips share this date and the JP prefix, so the usual exclusions must still
        // apply beside the conditions.
        SlipConditions dated;
        dated.slipDate = s("1151210");
        dated.slipNo = s("JP%");
        QCOMPARE(ids(dated), QList<int>{1});
    }

    // Signs three slips of two store groups and then sends the notices. The sign-offs are
    // remembered by the rules until sendNotices, so signing comes first.
    void signOffAndNotices_data() { engineRows(); }
    void signOffAndNotices()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jp-sign"));
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"), s("11511"));
        f.slip(OrdersFixture::StoreB, 2, s("JP0000000002"));
        f.slip(s("120201"), 3, s("JP0000000003"));
        JointPurchaseRules r = f.rules();
        const QString user = s("u0200010");

        // An earlier period cannot be signed until it is set to the current month or later.
        QVariantMap h = f.header(OrdersFixture::StoreA, 1);
        std::vector<QVariantMap> l = f.lines(OrdersFixture::StoreA, 1);
        // Two messages come back: the reason first and then the failure of the save. The signature
        // in the table stays empty.
        QCOMPARE(r.signOff(h, l, user),
                 (QStringList{QStringLiteral("您輸入帳期 不可小於 11512"), QStringLiteral("存檔失敗!")}));
        QCOMPARE(f.text(s("select fcty_sign from alslpm where slip_id = 1")), QString());
        // The same header and lines are corrected and tried again, as after a refusal on screen.
        h.insert(s("app_yymm"), s("11512"));
        h.insert(s("dlv_comp_no"), OrdersFixture::Supplier);
        h.insert(s("dlv_fcty_no"), OrdersFixture::Vendor);
        QCOMPARE(r.signOff(h, l, user), QStringList{});
        QCOMPARE(f.text(s("select fcty_sign from alslpm where slip_id = 1")), user);
        QCOMPARE(f.text(s("select buyer from alslpm where slip_id = 1")), user);
        QCOMPARE(f.text(s("select app_yymm from alslpm where slip_id = 1")), s("11512"));
        QCOMPARE(f.text(s("select dlv_comp_no from alslpm where slip_id = 1")), OrdersFixture::Supplier);
        // The lines take the header's number, date, vendor and its buyer from before the save.
        QCOMPARE(f.text(s("select slip_no from alslip where slip_id = 1 and slip_seq = 2")),
                 s("JP0000000001"));
        QCOMPARE(f.text(s("select buyer from alslip where slip_id = 1 and slip_seq = 2")), s("u1110101"));

        // Store 110102 belongs to the same head office as the slip signed above, 120201 to the
        // other one, which makes two groups.
        for (const auto &[store, id] : {std::pair{OrdersFixture::StoreB, 2}, std::pair{s("120201"), 3}}) {
            QVariantMap h2 = f.header(store, id);
            std::vector<QVariantMap> l2 = f.lines(store, id);
            QCOMPARE(r.signOff(h2, l2, user), QStringList{});
        }
        // Taken just before sending, because the fixture's clock must move on by one second for
        // each of the four notices.
        const QDateTime before = f.clock.pcNow();
        DbError error;
        // Two groups times two receivers: the group's head office and 890000.
        QCOMPARE(r.sendNotices(user, OrdersFixture::Supplier, &error), 4);
        QVERIFY2(!error, qPrintable(error.detail()));
        QCOMPARE(before.secsTo(f.clock.pcNow()), 4);

        // Sorted by end time and then by receiver, which gives the order expected below: the first
        // group's two notices, then the second group's. The text comes from mailmsg through the
        // common message key.
        const auto rows = f.owner().records(
            s("select m.recv_bran_comp, m.recv_user_id, m.msg_desc, m.issue_user_id, m.issue_bran_comp, "
              "m.create_date,"
              " m.msg_type, b.msg_memo from msg m join mailmsg b on (b.src_msg_key = m.src_msg_key)"
              " order by m.end_time, m.recv_bran_comp"));
        QCOMPARE(int(rows.size()), 4);
        // Slips of one group share a text, one line for each slip, with \r as the line break. Both
        // receivers of a group get the same text.
        const QString first = QStringLiteral(
            "配送建議單簽認 : \r\r店碼:110101    單號:JP0000000001\r店碼:110102    單號:JP0000000002");
        const QString second = QStringLiteral("配送建議單簽認 : \r\r店碼:120201    單號:JP0000000003");
        const QList<QStringList> expected{{s("110100"), s("u1110100"), first},
                                          {s("890000"), s("u0890000"), first},
                                          {s("120200"), s("u1120200"), second},
                                          {s("890000"), s("u0890000"), second}};
        for (int i = 0; i < 4; ++i) {
            const QSqlRecord &m = rows[size_t(i)];
            QCOMPARE(Db::text(m.value(0)), expected[i][0]);
            QCOMPARE(Db::text(m.value(1)), expected[i][1]);
            QCOMPARE(Db::text(m.value(2)), QStringLiteral("聯合採購-配送建議單簽認(通知)"));
            QCOMPARE(Db::text(m.value(3)), user);
            QCOMPARE(Db::text(m.value(4)), OrdersFixture::Supplier);
            QCOMPARE(Db::text(m.value(5)), OrdersFixture::ServerToday);
            QCOMPARE(Db::text(m.value(6)), s("I"));
            QCOMPARE(Db::text(m.value(7)), expected[i][2]);
        }
        // The four messages remain in the local mailtmp, while oe628mailt has been emptied by the
        // sending.
        QCOMPARE(f.local().scalar(s("select count(*) from mailtmp")).toInt(), 4);
        QCOMPARE(f.local().scalar(s("select count(*) from oe628mailt")).toInt(), 0);
    }

    // Signing a slip a second time is accepted, and the notice names it twice; entries are not
    // merged.
    void sameSlipTwiceListedTwice_data() { engineRows(); }
    void sameSlipTwiceListedTwice()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jp-twice"));
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"));
        JointPurchaseRules r = f.rules();
        for (int i = 0; i < 2; ++i) {
            // The header and lines are read again for each round, so the second sign-off starts
            // from the slip as the first one stored it.
            QVariantMap h = f.header(OrdersFixture::StoreA, 1);
            std::vector<QVariantMap> l = f.lines(OrdersFixture::StoreA, 1);
            QCOMPARE(r.signOff(h, l, s("u0200010")), QStringList{});
        }
        // One group, so two notices, however often its slip was signed.
        QCOMPARE(r.sendNotices(s("u0200010"), OrdersFixture::Supplier), 2);
        // The inner query picks the message to head office 110100, so that one text comes back and
        // not one for each receiver.
        QCOMPARE(
            f.text(s("select msg_memo from mailmsg where src_msg_key = (select min(src_msg_key) from msg"
                     " where recv_bran_comp = '110100')")),
            QStringLiteral(
                "配送建議單簽認 : \r\r店碼:110101    單號:JP0000000001\r店碼:110101    單號:JP0000000001"));
    }

    // A discount rate has to lie above 0 and not over 1; the other tests use 0.9.
    void badLineBlocksTheSignOff_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<double>("dist");
        for (const QString &e : test::engines()) {
            QTest::newRow(qPrintable(e + s(": discount over 1"))) << e << 1.2;
            QTest::newRow(qPrintable(e + s(": discount 0"))) << e << 0.0;
        }
    }
    void badLineBlocksTheSignOff()
    {
        QFETCH(QString, engine);
        QFETCH(double, dist);
        JointFixture f(engine, s("jp-bad"));
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"), s("11512"), dist);
        QVariantMap h = f.header(OrdersFixture::StoreA, 1);
        std::vector<QVariantMap> l = f.lines(OrdersFixture::StoreA, 1);
        JointPurchaseRules r = f.rules();
        // The line check refuses the whole sign-off. The table must be untouched in both places:
        // no signature in the header and no slip number copied to the lines.
        QCOMPARE(r.signOff(h, l, s("u0200010")),
                 QStringList{QStringLiteral("[進價] 或 [折扣率] 錯誤! 無法存檔!")});
        QCOMPARE(f.text(s("select fcty_sign from alslpm")), QString());
        QCOMPARE(f.text(s("select slip_no from alslip where slip_seq = 1")), QString());
        // A refused sign-off is not remembered, so there is nothing to notify.
        QCOMPARE(r.sendNotices(s("u0200010"), OrdersFixture::Supplier), 0);
        // An empty set of lines is refused with a message of its own.
        std::vector<QVariantMap> none;
        QCOMPARE(r.signOff(h, none, s("u0200010")), QStringList{QStringLiteral("沒有明細資料,無法存檔")});
    }

    void withdrawAndVoid_data() { engineRows(); }
    void withdrawAndVoid()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jp-undo"));
        // The slip starts out signed, and the next statement gives it a delivery company, so the
        // withdrawal has three columns to clear.
        f.slip(OrdersFixture::StoreA, 1, s("JP0000000001"), s("11512"), 0.9, s("u0200010"));
        f.exec(f.owner(), s("update alslpm set dlv_comp_no = '200010', dlv_fcty_no = '20001001'"));
        JointPurchaseRules r = f.rules();
        QVariantMap h = f.header(OrdersFixture::StoreA, 1);
        // A signature alone does not bar editing; being void or turned into an order does, as the
        // checks below show.
        QCOMPARE(JointPurchaseRules::editRefusal(h), QString());
        QCOMPARE(r.withdraw(h, s("u0200010")), QStringList{});
        for (const char *c : {"fcty_sign", "dlv_comp_no", "dlv_fcty_no"})
            QCOMPARE(f.text(s("select %1 from alslpm").arg(s(c))), QString());
        // The key joins store and slip id, so equal ids in two stores do not block each other.
        QCOMPARE(JointPurchaseRules::lockKey(h), s("110101;1"));

        QVERIFY(r.voidSlip(h));
        QCOMPARE(f.text(s("select cancel_yn from alslpm")), s("Y"));
        // A second void reports false, since the slip is already void.
        QVERIFY(!r.voidSlip(h));
        QCOMPARE(JointPurchaseRules::editRefusal(f.header(OrdersFixture::StoreA, 1)),
                 QStringLiteral("此單據已經作廢 , 無法修改!"));
        QCOMPARE(JointPurchaseRules::editRefusal(std::nullopt), QStringLiteral("無資料可修改!"));
        // Takes the void mark away again, so that the refusal that follows can come from the
        // turned mark alone.
        f.exec(f.owner(), s("update alslpm set cancel_yn = '', turn_ok = 'Y'"));
        QCOMPARE(JointPurchaseRules::editRefusal(f.header(OrdersFixture::StoreA, 1)),
                 QStringLiteral("此單據已轉訂購單! 無法修改!"));
        // A slip turned into an order meanwhile is not written over.
        QVariantMap stale = h;
        // The header in hand was read before the mark was set, so the refusal has to come from the
        // row as it now stands in the table.
        QCOMPARE(r.withdraw(stale, s("u0200010")), QStringList{QStringLiteral("取消簽認 失敗!")});
    }

    // Two companies are set up, the supplier itself and a carrier. Both are linked to store A, but
    // an area is given to the supplier alone.
    void deliveryCompanies_data() { engineRows(); }
    void deliveryCompanies()
    {
        QFETCH(QString, engine);
        JointFixture f(engine, s("jp-dlv"));
        f.store(s("300010"), QStringLiteral("快捷物流"));
        f.store(OrdersFixture::Supplier, QStringLiteral("大同食品"));
        f.vendorMaster(OrdersFixture::StoreA, s("30001001"), QStringLiteral("快捷運輸公司"));
        f.exec(f.owner(),
               QStringLiteral(
                   "insert into imcode (code_type, code_no, code_desc) values ('6', '10', '台北區')"));
        f.exec(f.owner(), s("update imbran set area_code = '10' where bran_comp = '200010'"));
        // The link gives the carrier its vendor number at the store. By itself it does not put the
        // carrier on the list.
        f.link(OrdersFixture::StoreA, s("30001001"), s("300010"), s("x"));
        JointPurchaseRules r = f.rules();
        // Joins company, vendor number, name and area with slashes, so one comparison covers the
        // four fields and the order of the entries.
        auto names = [&] {
            QStringList out;
            for (const DeliveryCompany &d :
                 r.deliveryCompanies(OrdersFixture::StoreA, OrdersFixture::Supplier))
                out << d.comp_no + QLatin1Char('/') + d.fcty_no + QLatin1Char('/') + d.name +
                           QLatin1Char('/') + d.area;
            return out;
        };
        // Without aldlvm rows only the supplier's own links to the store.
        QCOMPARE(names(), QStringList{QStringLiteral("200010/20001001/大同食品/台北區")});
        // This row ties the carrier to the supplier; together with the link above it brings the
        // carrier into the list.
        f.exec(f.owner(), s("insert into aldlvm (supp_comp_no, dlv_comp_no) values ('200010', '300010')"));
        // The carrier's company name is followed by its vendor name in brackets, without the last
        // two characters and with a blank before the closing bracket. The supplier's own entry has
        // no brackets. The carrier has no area, so its text ends with the slash.
        QCOMPARE(names(), (QStringList{QStringLiteral("200010/20001001/大同食品/台北區"),
                                       QStringLiteral("300010/30001001/快捷物流 (快捷運輸 )/")}));
    }
};

QTEST_MAIN(TestJointPurchase)
#include "tst_jointpurchase.moc"
