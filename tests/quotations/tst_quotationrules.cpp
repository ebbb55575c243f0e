// The quotation entry rules on both engines: barcode and class refusals, take-over from the platform
// catalogue, registration and correction, modify/delete by verification state, the line checks, the
// duplicate refused by the table key, sending and resending, closing with unsent lines; and the check
// digit compared with python-stdnum.

#include "quotations/QuotationRules.h"
#include "tests/quotations/QuotationsFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace ravo;
using namespace ravo::quotations;
using test::QuotationsFixture;

namespace {

// Messages are compared whole, so blanks, full-width brackets and half-width commas in them all
// count.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

using Outcome = QuotationRules::BarcodeOutcome;

// For tests that vary nothing but the engine. A table with more columns declares them itself and
// goes through perEngine().
void engineRows()
{
    QTest::addColumn<QString>("engine");
    ravo::test::addEngineRows();
}

// Engine rows times the cases a table adds through `cases`.
template <typename F> void perEngine(F cases)
{
    // The columns must be declared before this runs. Each callback puts the engine into its row
    // names, which keeps the same case on two engines apart in the results.
    for (const QString &engine : test::engines())
        cases(engine);
}

} // namespace

// Has to stand at global scope, outside the unnamed namespace, because it specialises a Qt
// template.
Q_DECLARE_METATYPE(QuotationRules::BarcodeOutcome)

class TestQuotationRules : public QObject
{
    Q_OBJECT

    struct Session
    {
        // The order of these two members matters. `rules` is built from the connection, prompter
        // and clock of `f`, so `f` must come first; on the way out `rules` goes first, before the
        // fixture closes the connections.
        QuotationsFixture f;
        QuotationRules rules;
        Session(const QString &engine, const QString &tag)
            : f(engine, tag), rules(f.central(), f.prompter, f.clock)
        {}
        // Counts over all stores and vendors, so a line written past the rules object, as by
        // another user, is included.
        int countLines(const QString &item) const
        {
            return f
                .value(QStringLiteral("select count(*) from imprice_sup where item_no = :i"),
                       {{QStringLiteral("i"), item}})
                .toInt();
        }
        // Reads the mark from the database and not from the lines on display. Empty means unsent,
        // and "R" is what sending leaves behind.
        QString sent(const QString &store, const QString &vendor, const QString &item) const
        {
            return f.text(
                QStringLiteral("select ctrl_code2 from imprice_sup where bran_comp = :s and fcty_no = :v"
                               " and item_no = :i"),
                {{QStringLiteral("s"), store}, {QStringLiteral("v"), vendor}, {QStringLiteral("i"), item}});
        }
        // The approved item shown, with a new line filled as `values` says.
        int newLine(const QVariantMap &values)
        {
            // Lines belong to the item on display, so the query has to come first. Lines already
            // stored are loaded with it, and the new one follows them.
            rules.query(QuotationsFixture::Approved, QString(), QString(), QuotationRules::Choice::All);
            if (!rules.addLine())
                return -1;
            // addLine() appends, so the last row is the new one. Its index is returned for the
            // caller; -1 means that no line could be added.
            const int row = rules.lines()->rowCount() - 1;
            const QVariantMap defaults{{QStringLiteral("bran_comp"), QuotationsFixture::StoreA},
                                       {QStringLiteral("fcty_no"), QuotationsFixture::Vendor},
                                       {QStringLiteral("base_ord"), QStringLiteral("1")},
                                       {QStringLiteral("price"), QStringLiteral("10")},
                                       {QStringLiteral("dist"), QStringLiteral("1")},
                                       {QStringLiteral("trans_way"), QStringLiteral("P")},
                                       {QStringLiteral("sent_bas"), QStringLiteral("0")},
                                       {QStringLiteral("sent_qty"), QStringLiteral("0")},
                                       {QStringLiteral("quot_type"), s("一般報價")}};
            // Only the names listed in the defaults are written; any other name in `values` has no
            // effect. contains() decides, not the value, so an explicitly empty text replaces its
            // default and lets a test leave a field blank. No column check runs here, which leaves
            // the verdict to saveLines().
            for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
                rules.lines()->setValue(row, it.key(),
                                        values.contains(it.key()) ? values.value(it.key()) : it.value());
            return row;
        }
    };

private Q_SLOTS:
    void barcodeRefusals_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("message");
        perEngine([](const QString &e) {
            // Each code is meant to fail for one reason. 0000123456784 and 2000000000015 carry
            // correct check digits: for the second, 2 + 1 × 3 = 5, and 5 more makes 10. They are
            // refused for how they begin.
            const auto row = [&e](const char *name, const char *code, const char *message) {
                QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)))
                    << e << QString::fromLatin1(code) << s(message);
            };
            row("12 digits", "471234500001", "條碼輸入錯誤 , 新增時請輸入國際條碼( 為8碼 或 13碼 ) !!");
            row("13 digits starting 0000", "0000123456784", "異常之條碼 ,請重新輸入 !!");
            // For 471234500001 the digits weighted 1, 3, 1, 3 and so on add up to 55, so the check
            // digit must be 5, as in the waiting item. Here it is 0.
            row("wrong check digit", "4712345000010", "檢查碼錯誤 : 此單品的條碼與<條碼規則>不符 !");
            row("in-house code not in catalogue", "2000000000015", "條碼輸入錯誤 , 新增時無法輸入店內碼 !!");
            row("own item waiting", "4712345000015", "尚未審核過 , 無法再輸入報價資料!");
            row("own item sent back", "4712345000022", "審核失敗 , 無法再輸入報價資料!");
        });
    }
    void barcodeRefusals()
    {
        QFETCH(QString, engine);
        QFETCH(QString, barcode);
        QFETCH(QString, message);
        Session t(engine, QStringLiteral("oe040bar"));
        // Connected before startNew(), so that no request is missed. Requests made on the way are
        // recorded too, so the test looks at the last one.
        QSignalSpy focus(&t.rules, &QuotationRules::focusRequested);
        t.rules.startNew();
        QCOMPARE(t.rules.barcodeLeft(barcode), Outcome::Refused);
        QCOMPARE(t.f.prompter.texts, QStringList{message});
        QCOMPARE(focus.last().at(0).value<QuotationRules::Focus>(), QuotationRules::Focus::Barcode);
        // After a refusal the entry stays in new-item mode and another barcode can be typed. The
        // count shows that nothing was stored beside the four seeded items.
        QCOMPARE(t.rules.mode(), QStringLiteral("A"));
        QCOMPARE(t.f.value(QStringLiteral("select count(*) from imitem_sup")).toInt(), 4);
    }

    void catalogueItemTakenOverAtOnce_data() { engineRows(); }
    void catalogueItemTakenOverAtOnce()
    {
        QFETCH(QString, engine);
        Session t(engine, QStringLiteral("oe040cat"));
        t.rules.startNew();
        QCOMPARE(t.rules.barcodeLeft(QuotationsFixture::Catalogued), Outcome::TakenOver);
        // Take-over happens without a question or a notice; if there was one, its text appears in
        // the failure message.
        QVERIFY2(t.f.prompter.texts.isEmpty(), qPrintable(t.f.prompter.texts.join(QLatin1Char('|'))));
        // Read back from the table and not from the rules object, so the test sees what was really
        // stored.
        const auto rows = t.f.central().records(
            QStringLiteral(
                "select verify_ok, class, ct_class, item_name, item_nbname, item_bname, unit_1, pack_qty1,"
                " pric, in_cost, ws_pric, dist_rate, safe_qty, pack_amt, dist_yn, tax_yn, sup_code,"
                " ins_date, mod_date, create_user_id from imitem_sup where item_no = :i"),
            {{QStringLiteral("i"), QuotationsFixture::Catalogued}});
        QCOMPARE(int(rows.size()), 1);
        const QSqlRecord &r = rows.front();
        const auto v = [&r](const char *f) { return Db::text(r.value(QLatin1String(f))); };
        // An item from the catalogue counts as approved at once, unlike a newly registered one,
        // whose verify_ok starts empty.
        QCOMPARE(v("verify_ok"), QStringLiteral("Y"));
        QCOMPARE(v("class"), QStringLiteral("01010101"));
        // The catalogue row has an empty ct_class; the copy carries the class code in both
        // columns.
        QCOMPARE(v("ct_class"), QStringLiteral("01010101"));
        QCOMPARE(v("item_nbname"), s("蘇打餅"));
        QCOMPARE(v("item_bname"), s("蘇打餅"));
        QCOMPARE(r.value(QStringLiteral("pack_qty1")).toDouble(), 12.0);
        // The catalogue holds a single price, 45, and it is expected in both of these columns.
        QCOMPARE(r.value(QStringLiteral("in_cost")).toDouble(), 45.0);
        QCOMPARE(r.value(QStringLiteral("ws_pric")).toDouble(), 45.0);
        QCOMPARE(r.value(QStringLiteral("dist_rate")).toDouble(), 1.0);
        QCOMPARE(r.value(QStringLiteral("safe_qty")).toDouble(), 1.0);
        QCOMPARE(r.value(QStringLiteral("pack_amt")).toDouble(), 0.0);
        QCOMPARE(v("dist_yn"), QStringLiteral("Y"));
        QCOMPARE(v("sup_code"), QStringLiteral("P"));
        // The two dates have different sources: the insert date is the clock's day, while the
        // modification date is the catalogue's own 1151101.
        QCOMPARE(v("ins_date"), QStringLiteral("1151214"));
        QCOMPARE(v("mod_date"), QStringLiteral("1151101"));
        QCOMPARE(v("create_user_id"), QStringLiteral("u0200010"));
        // The quotation lines open at once, a line being added.
        QCOMPARE(t.rules.lineMode(), QStringLiteral("A"));
        QVERIFY(t.rules.takenOver());
    }

    void registration_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("saved");
        perEngine([](const QString &e) {
            // The base case from which the others depart by one field. The case quantity is blank
            // on purpose: blank is accepted and stored as 1, whereas an entered 0 is refused.
            const QVariantMap ok{{QStringLiteral("class"), QStringLiteral("01010101")},
                                 {QStringLiteral("item_name"), s("新口味洋芋片家庭號")},
                                 {QStringLiteral("item_nbname"), s("洋芋片")},
                                 {QStringLiteral("unit_1"), s("包")},
                                 {QStringLiteral("pack_qty1"), QString()}};
            // Works on a copy, so one row's change does not leak into the next.
            const auto with = [&ok](const char *field, const QVariant &v) {
                QVariantMap m = ok;
                m.insert(QLatin1String(field), v);
                return m;
            };
            // A pointer for the same reason as in any such helper: the row belongs to the test
            // table and cannot be copied. Fields, answer, messages and saved follow in that order.
            const auto row = [&e](const char *name) {
                return &(QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))) << e);
            };
            *row("complete") << ok << int(Prompter::Yes) << QStringList{s("存檔成功!")} << true;
            *row("class ending 99, yes")
                << with("class", QStringLiteral("01010199")) << int(Prompter::Yes)
                << QStringList{s("未確實分類,此筆資料可能無法審核通過且加以導入,是否確定存檔?"),
                               s("存檔成功!")}
                << true;
            *row("class ending 99, no")
                << with("class", QStringLiteral("01010199")) << int(Prompter::No)
                << QStringList{s("未確實分類,此筆資料可能無法審核通過且加以導入,是否確定存檔?")} << false;
            *row("class 99999999") << with("class", QStringLiteral("99999999")) << int(Prompter::Yes)
                                   << QStringList{s("【分類碼 】 輸入錯誤!")} << false;
            *row("class unknown") << with("class", QStringLiteral("01020304")) << int(Prompter::Yes)
                                  << QStringList{s("【分類碼 】 輸入錯誤!")} << false;
            *row("no name") << with("item_name", QString()) << int(Prompter::Yes)
                            << QStringList{s("請輸入【單品名稱】")} << false;
            *row("no unit") << with("unit_1", QString()) << int(Prompter::Yes)
                            << QStringList{s("請輸入【單位】")} << false;
            *row("case of 0") << with("pack_qty1", QStringLiteral("0")) << int(Prompter::Yes)
                              << QStringList{s("[ 箱包裝量 ] 不可 <= 0 , 請重新輸入")} << false;
        });
    }
    void registration()
    {
        QFETCH(QString, engine);
        QFETCH(QVariantMap, fields);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, saved);
        Session t(engine, QStringLiteral("oe040reg"));
        // Its check digit is right (the weighted sum is 101, so 9), and it is neither in the
        // catalogue nor among the supplier's items. That makes it a new item and not a take-over
        // or a refusal.
        const QString code = QStringLiteral("4719999000019");
        t.rules.startNew();
        QCOMPARE(t.rules.barcodeLeft(code), Outcome::NewItem);
        // An item not yet saved cannot be quoted, so the panel for the lines stays hidden.
        QVERIFY(!t.rules.quotationPanelVisible());
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            t.rules.setItemValue(it.key(), it.value());
        // Queued beforehand because the question comes up inside saveItem(). Only the rows with a
        // class ending in 99 ask one.
        t.f.prompter.answerNext(Prompter::Answer(answer));
        QCOMPARE(t.rules.saveItem(), saved);
        QCOMPARE(t.f.prompter.texts, messages);
        // Runs after a refusal as well, to show that nothing was written.
        const auto rows = t.f.central().records(
            QStringLiteral("select verify_ok, ct_class, sup_code, item_bname, pack_qty1 from imitem_sup where"
                           " item_no = :i"),
            {{QStringLiteral("i"), code}});
        QCOMPARE(int(rows.size()), saved ? 1 : 0);
        if (saved) {
            // Besides the entered fields, saving supplies the rest: an empty verify_ok, so the
            // item waits for approval, 99999998 as ct_class, "P" as sup_code, the short name
            // copied into item_bname, and 1 for the blank case quantity.
            QCOMPARE(Db::text(rows.front().value(0)), QString());
            QCOMPARE(Db::text(rows.front().value(1)), QStringLiteral("99999998"));
            QCOMPARE(Db::text(rows.front().value(2)), QStringLiteral("P"));
            QCOMPARE(Db::text(rows.front().value(3)), s("洋芋片"));
            QCOMPARE(rows.front().value(4).toDouble(), 1.0);
            // A successful save leaves new-item mode and returns to query mode.
            QCOMPARE(t.rules.mode(), QStringLiteral("Q"));
        }
    }

    void classLeaving_data()
    {
        // An empty message stands for an accepted code. For 99999999 the text on leaving the field
        // differs from the one saveItem() gives, so the two checks need separate expectations.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("99999999") << QStringLiteral("99999999") << s("請輸入明確的分類編號!");
        QTest::newRow("unknown") << QStringLiteral("01020304") << s("【分類碼 】 輸入錯誤!");
        QTest::newRow("known") << QStringLiteral("01010101") << QString();
    }
    void classLeaving()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        Session t(QStringLiteral("sqlite"), QStringLiteral("oe040cls"));
        t.rules.startNew();
        t.rules.setItemValue(QStringLiteral("class"), code);
        // The return value and the prompt have to agree: true exactly when nothing was said.
        QCOMPARE(t.rules.classLeft(), message.isEmpty());
        QCOMPARE(t.f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void modifyAndDeleteByState_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("modifyMessage");
        QTest::addColumn<QString>("deleteMessage");
        // Approved and refused items are both locked, but each state has its own wording for
        // modifying and for deleting.
        perEngine([](const QString &e) {
            QTest::newRow(qPrintable(e + QStringLiteral(": approved")))
                << e << QuotationsFixture::Approved << s("資料已審核通過 , 無法修改 !")
                << s("資料已審核通過 , 不可刪除 !");
            QTest::newRow(qPrintable(e + QStringLiteral(": refused")))
                << e << QuotationsFixture::Refused << s("拒絕登錄單品 , 無法修改 !")
                << s("拒絕登錄單品 , 不可刪除 !");
        });
    }
    void modifyAndDeleteByState()
    {
        QFETCH(QString, engine);
        QFETCH(QString, item);
        QFETCH(QString, modifyMessage);
        QFETCH(QString, deleteMessage);
        Session t(engine, QStringLiteral("oe040state"));
        // Both attempts run in one session, so the prompter collects two messages in call order.
        // No answer is queued, as a locked item is turned down before any confirmation, and the
        // mode must still be query.
        QVERIFY(t.rules.query(item, QString(), QString(), QuotationRules::Choice::All));
        QVERIFY(!t.rules.beginModify());
        QVERIFY(!t.rules.removeItem());
        QCOMPARE(t.f.prompter.texts, (QStringList{modifyMessage, deleteMessage}));
        QCOMPARE(t.rules.mode(), QStringLiteral("Q"));
    }

    void correctionWaitsAgain_data() { engineRows(); }
    void correctionWaitsAgain()
    {
        QFETCH(QString, engine);
        Session t(engine, QStringLiteral("oe040fix"));
        // The seeded join_ok is empty already; setting it to "Y" makes it visible that the
        // correction clears it.
        t.f.exec(QStringLiteral("update imitem_sup set join_ok = 'Y' where item_no = :i"),
                 {{QStringLiteral("i"), QuotationsFixture::SentBack}});
        // Only "N" is offered for correction. The waiting item and the one refused with "D" are
        // left out.
        QCOMPARE(t.rules.itemsToCorrect(),
                 (QList<std::pair<QString, QString>>{{QuotationsFixture::SentBack, QStringLiteral("N")}}));
        // With no barcode the choice alone selects, and again it yields just the item sent back.
        // beginModify() then works on the item the query put on display.
        QVERIFY(t.rules.query(QString(), QString(), QString(), QuotationRules::Choice::Unapproved));
        QCOMPARE(t.rules.result(), QStringList{QuotationsFixture::SentBack});
        QVERIFY(t.rules.beginModify());
        t.rules.setItemValue(QStringLiteral("item_name"), s("大同餅乾(修正)"));
        QVERIFY(t.rules.saveItem());
        const auto r = t.f.central().records(
            QStringLiteral(
                "select verify_ok, join_ok, item_name, mod_date from imitem_sup where item_no = :i"),
            {{QStringLiteral("i"), QuotationsFixture::SentBack}});
        // Saving a correction empties verify_ok and join_ok, which puts the item back among the
        // waiting ones, and stamps the clock's day as modification date.
        QCOMPARE(Db::text(r.front().value(0)), QString());
        QCOMPARE(Db::text(r.front().value(1)), QString());
        QCOMPARE(Db::text(r.front().value(2)), s("大同餅乾(修正)"));
        QCOMPARE(Db::text(r.front().value(3)), QStringLiteral("1151214"));
    }

    void deleteOnlyMarks_data() { engineRows(); }
    void deleteOnlyMarks()
    {
        QFETCH(QString, engine);
        Session t(engine, QStringLiteral("oe040del"));
        QVERIFY(t.rules.query(QuotationsFixture::Waiting, QString(), QString(), QuotationRules::Choice::All));
        // The confirmation is asked inside removeItem(), so the answer must be waiting before the
        // call.
        t.f.prompter.answerNext(Prompter::Yes);
        QVERIFY(t.rules.removeItem());
        QCOMPARE(t.f.prompter.texts, QStringList{s("您確定要刪除嗎 ?")});
        // The row stays in the table and gets a "D" in delete_cod. This is a different column from
        // verify_ok, where "D" means refused.
        QCOMPARE(t.f.text(QStringLiteral("select delete_cod from imitem_sup where item_no = :i"),
                          {{QStringLiteral("i"), QuotationsFixture::Waiting}}),
                 QStringLiteral("D"));
        // A second deletion stops with a notice before any confirmation, so no further answer is
        // queued. Only the last message is compared from here on, because the list keeps growing.
        QVERIFY(!t.rules.removeItem());
        QCOMPARE(t.f.prompter.texts.last(), s("該單據已經刪除!"));
        // The item is still waiting for approval as well, but the message about the deletion is
        // the one that must appear.
        QVERIFY(!t.rules.addLine());
        QCOMPARE(t.f.prompter.texts.last(),
                 s("此為刪除項單品,無法再新增報價明細!\r\n(若要繼續報價,請先修改單品後,才可新增明細)"));
        // 修改 reopens it.
        QVERIFY(t.rules.beginModify());
        // The mark is checked after the save, so modifying and saving together are what bring the
        // item back, even with no field changed.
        QVERIFY(t.rules.saveItem());
        QCOMPARE(t.f.text(QStringLiteral("select delete_cod from imitem_sup where item_no = :i"),
                          {{QStringLiteral("i"), QuotationsFixture::Waiting}}),
                 QString());
    }

    void lineChecks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedField");
        QTest::addColumn<QVariant>("stored");
        perEngine([](const QString &e) {
            // A null message means that the save must succeed, and then `field` and `stored` say
            // what to read back. For a refusal these two stay empty.
            const auto row = [&e](const char *name, const QVariantMap &v, const char *message,
                                  const char *field, const QVariant &stored) {
                QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)))
                    << e << v << (message ? s(message) : QString()) << QString::fromLatin1(field) << stored;
            };
            const auto m = [](const char *field, const QVariant &v) {
                return QVariantMap{{QLatin1String(field), v}};
            };
            // Gifts may not exceed the base: 1 on 24 passes, 25 on 24 does not.
            row("buy 24 get 1",
                {{QStringLiteral("sent_bas"), QStringLiteral("24")},
                 {QStringLiteral("sent_qty"), QStringLiteral("1")}},
                nullptr, "sent_qty", 1.0);
            row("buy 24 get 25",
                {{QStringLiteral("sent_bas"), QStringLiteral("24")},
                 {QStringLiteral("sent_qty"), QStringLiteral("25")}},
                "【搭贈量】 > 【搭贈基準數】,請重新輸入!", "", QVariant());
            row("discount 0.05", m("dist", QStringLiteral("0.05")), "[ 折扣率 ] 請輸入 0.10 ~ 1.00 之間", "",
                QVariant());
            row("discount 1.2", m("dist", QStringLiteral("1.2")), "[ 折扣率 ] 請輸入 0.10 ~ 1.00 之間", "",
                QVariant());
            // The lower bound belongs to the range, so 0.1 is stored as entered. A blank discount
            // is not an error either: it becomes 1, meaning no reduction.
            row("discount 0.1", m("dist", QStringLiteral("0.1")), nullptr, "dist", 0.1);
            row("discount empty", m("dist", QString()), nullptr, "dist", 1.0);
            // Letter case is forgiven and the capital is stored; a letter outside P, E and S is
            // not.
            row("terms e", m("trans_way", QStringLiteral("e")), nullptr, "trans_way", QStringLiteral("E"));
            row("terms X", m("trans_way", QStringLiteral("x")), "[ 交易方式 ]的值需為 P:買斷  E:可退  S:寄售",
                "", QVariant());
            row("minimum 0", m("base_ord", QStringLiteral("0")), "[ 最低訂量 ] 不可低於 0 , 或者等於 0", "",
                QVariant());
            row("price below 0", m("price", QStringLiteral("-1")), "[ 單價 ] 不可 <  0 , 請重新輸入", "",
                QVariant());
            row("no store", m("bran_comp", QString()), nullptr, "", QVariant()); // dropped at save
            row("no vendor", m("fcty_no", QString()), "請輸入【廠商編號】!", "", QVariant());
            row("no price", m("price", QString()), "請輸入【單價】!", "", QVariant());
            // The vendor is linked to the supplier, so that check passes and the missing vendor
            // record at StoreB is what stops the line.
            row("vendor unknown to store",
                {{QStringLiteral("bran_comp"), QuotationsFixture::StoreB},
                 {QStringLiteral("fcty_no"), QuotationsFixture::OtherVendor}},
                "【廠商編號】錯誤 --> 無此廠編!", "", QVariant());
            // This number is missing from both the link table and the vendor table; the message
            // about the link is the one expected.
            row("vendor not linked", m("fcty_no", QStringLiteral("30003003")),
                "【廠商-->公司碼對照檔】尚未建立 , 請與資訊公司聯絡!", "", QVariant());
            row("no quotation type", m("quot_type", QString()), "請輸入 報價型別!", "", QVariant());
        });
    }
    void lineChecks()
    {
        QFETCH(QString, engine);
        QFETCH(QVariantMap, values);
        QFETCH(QString, message);
        QFETCH(QString, storedField);
        QFETCH(QVariant, stored);
        Session t(engine, QStringLiteral("oe040line"));
        QVERIFY(t.newLine(values) >= 0);
        const bool ok = t.rules.saveLines();
        // The fallback "x" keeps out the rows that do not mention the store, so only an explicitly
        // empty one enters here. Such a line is dropped without complaint of its own, and the save
        // then fails because no line is left.
        if (values.value(QStringLiteral("bran_comp"), QStringLiteral("x")).toString().isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(t.f.prompter.texts, QStringList{s("沒有【明細】資料 , 無法存檔")});
            QCOMPARE(t.countLines(QuotationsFixture::Approved), 0);
            return;
        }
        if (!message.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(t.f.prompter.texts, QStringList{message});
            // After a refusal the line is still being added, so the user can correct it and save
            // again; nothing has reached the table.
            QCOMPARE(t.rules.lineMode(), QStringLiteral("A"));
            QCOMPARE(t.countLines(QuotationsFixture::Approved), 0);
            return;
        }
        QVERIFY2(ok, qPrintable(t.f.prompter.texts.join(QLatin1Char('|'))));
        QCOMPARE(t.f.prompter.texts, QStringList{s("存檔成功! 請記得將報價送出 --> 按<報價送出>!")});
        // A column name cannot be bound as a parameter, so it is joined into the statement. It
        // comes from the table of cases above.
        const QVariant v = t.f.value(QStringLiteral("select ") + storedField +
                                         QStringLiteral(" from imprice_sup where item_no = :i"),
                                     {{QStringLiteral("i"), QuotationsFixture::Approved}});
        // Numbers are compared as numbers, with a tolerance for 0.1; their text form can differ
        // with the column type.
        if (stored.typeId() == QMetaType::Double)
            QVERIFY2(qAbs(v.toDouble() - stored.toDouble()) < 1e-9, qPrintable(v.toString()));
        else
            QCOMPARE(Db::text(v), stored.toString());
        // Saving alone does not send. The line is stored unsent, which is why the success message
        // reminds the user to send it.
        QCOMPARE(t.sent(QuotationsFixture::StoreA, QuotationsFixture::Vendor, QuotationsFixture::Approved),
                 QString());
    }

    // These are the checks on leaving a single cell, with texts of their own: the gift message
    // here differs in its blanks and punctuation from the one at save. An invalid `after` means
    // that the value left in the cell is not examined.
    void columnChecks_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("after");
        QTest::newRow("store of an unapproved item")
            << QuotationsFixture::Waiting << QStringLiteral("bran_comp")
            << QVariant(QuotationsFixture::StoreA) << s("新增之單品尚未審核通過,無法輸入報價資料!")
            << QVariant();
        QTest::newRow("store unknown")
            << QuotationsFixture::Approved << QStringLiteral("bran_comp")
            << QVariant(QStringLiteral("999900")) << s("【客戶店碼】輸入錯誤!") << QVariant();
        // OtherVendor is refused because the test first puts StoreB into the line; StoreA has this
        // vendor.
        QTest::newRow("vendor not at store") << QuotationsFixture::Approved << QStringLiteral("fcty_no")
                                             << QVariant(QuotationsFixture::OtherVendor)
                                             << s("【廠商編號】錯誤 --> 此家店無此廠商編號!") << QVariant();
        QTest::newRow("terms e") << QuotationsFixture::Approved << QStringLiteral("trans_way")
                                 << QVariant(QStringLiteral("e")) << QString()
                                 << QVariant(QStringLiteral("E"));
        QTest::newRow("discount empty") << QuotationsFixture::Approved << QStringLiteral("dist")
                                        << QVariant(QString()) << QString() << QVariant(1.0);
        QTest::newRow("gifts over base")
            << QuotationsFixture::Approved << QStringLiteral("sent_qty") << QVariant(QStringLiteral("25"))
            << s("【搭贈量】 > 【搭贈基準數】, 請重新輸入 !") << QVariant();
    }
    void columnChecks()
    {
        QFETCH(QString, item);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        QFETCH(QVariant, after);
        Session t(QStringLiteral("sqlite"), QStringLiteral("oe040col"));
        QVERIFY(t.rules.query(item, QString(), QString(), QuotationRules::Choice::All));
        QVERIFY(t.rules.addLine());
        const int row = t.rules.lines()->rowCount() - 1;
        // The store column of the line comes first, as the cursor goes.
        t.rules.lines()->setValue(row, QStringLiteral("bran_comp"), QuotationsFixture::StoreB);
        // Provides the base that the gift case is measured against: 25 free on 24 is too many. The
        // cell under test is written last, so in the cases about the store it replaces StoreB.
        t.rules.lines()->setValue(row, QStringLiteral("sent_bas"), QStringLiteral("24"));
        t.rules.lines()->setValue(row, field, value);
        QCOMPARE(t.rules.lineFieldLeft(row, field), message.isEmpty());
        QCOMPARE(t.f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
        // Leaving a cell may also rewrite it: "e" becomes "E" and a blank discount becomes 1,
        // already before the save.
        if (after.isValid())
            QCOMPARE(t.rules.lines()->value(row, field).toString(), after.toString());
    }

    void duplicateRefusedByTheKey_data() { engineRows(); }
    void duplicateRefusedByTheKey()
    {
        QFETCH(QString, engine);
        Session t(engine, QStringLiteral("oe040dup"));
        // This line is complete and free of conflict. It stays unsaved, so that the save below has
        // one good line and one bad one.
        QVERIFY(t.newLine({{QStringLiteral("bran_comp"), QuotationsFixture::StoreB}}) >= 0);
        QVERIFY(t.rules.addLine());
        const int row = t.rules.lines()->rowCount() - 1;
        // Minimum, price, terms and quotation type all differ from the line stored next, and it
        // still counts as a duplicate: same supplier, item, store and vendor are enough.
        for (const auto &[f, v] :
             {std::pair{"bran_comp", QuotationsFixture::StoreA},
              std::pair{"fcty_no", QuotationsFixture::Vendor}, std::pair{"base_ord", QStringLiteral("6")},
              std::pair{"price", QStringLiteral("20")}, std::pair{"trans_way", QStringLiteral("S")},
              std::pair{"quot_type", s("回應詢價")}})
            t.rules.lines()->setValue(row, QLatin1String(f), v);
        // Another user of the company saves the same line meanwhile.
        t.f.line(QuotationsFixture::Approved, QuotationsFixture::StoreA, QuotationsFixture::Vendor, QString(),
                 99);
        // The rules object loaded its lines before the other one was stored, so it cannot find the
        // clash in what it shows. It comes to light only when the database refuses the insert.
        QVERIFY(!t.rules.saveLines());
        QCOMPARE(t.f.prompter.texts, QStringList{s("此筆報價資料已經重複!")});
        // One transaction: the store B line of the same save is not there either, the other user's is intact.
        QCOMPARE(t.countLines(QuotationsFixture::Approved), 1);
        QCOMPARE(t.f.value(QStringLiteral("select price from imprice_sup where item_no = :i"),
                           {{QStringLiteral("i"), QuotationsFixture::Approved}})
                     .toDouble(),
                 99.0);
        // Both entered lines remain on display after the failed save, so no typing is lost.
        QCOMPARE(t.rules.lines()->rowCount(), 2);
    }

    void sendingMarksTheVendorsUnsentLines_data() { engineRows(); }
    void sendingMarksTheVendorsUnsentLines()
    {
        QFETCH(QString, engine);
        Session t(engine, QStringLiteral("oe040send"));
        // Four lines that differ from the one to be sent in one respect each: the line itself,
        // already marked "S", another store, another vendor, another item. Only the first two may
        // be marked afterwards.
        t.f.line(QuotationsFixture::Approved, QuotationsFixture::StoreA, QuotationsFixture::Vendor,
                 QStringLiteral("S"));
        t.f.line(QuotationsFixture::Approved, QuotationsFixture::StoreB, QuotationsFixture::Vendor,
                 QString());
        t.f.line(QuotationsFixture::Approved, QuotationsFixture::StoreA, QuotationsFixture::OtherVendor,
                 QString());
        t.f.line(QuotationsFixture::Catalogued, QuotationsFixture::StoreA, QuotationsFixture::Vendor,
                 QString());
        QVERIFY(
            t.rules.query(QuotationsFixture::Approved, QString(), QString(), QuotationRules::Choice::All));
        QCOMPARE(t.rules.lines()->rowCount(), 3);
        // The line is found by its mark, so the test does not rely on the order in which lines are
        // loaded. trimmed() allows for a column padded with blanks.
        int row = -1;
        for (int r = 0; r < 3; ++r)
            if (t.rules.lines()->value(r, QStringLiteral("ctrl_code2")).toString().trimmed() ==
                QLatin1String("S"))
                row = r;
        QVERIFY(row >= 0);
        t.f.clock.advanceSecs(60);
        // Sending starts from a line that was sent before, so this is a resend. The store is no
        // limit: StoreB's unsent line of the same vendor and item goes along.
        QVERIFY(t.rules.send(row));
        QCOMPARE(t.f.prompter.texts, QStringList{s("報價資料上傳成功!")});
        QCOMPARE(t.sent(QuotationsFixture::StoreA, QuotationsFixture::Vendor, QuotationsFixture::Approved),
                 QStringLiteral("R"));
        QCOMPARE(t.sent(QuotationsFixture::StoreB, QuotationsFixture::Vendor, QuotationsFixture::Approved),
                 QStringLiteral("R"));
        // Vendor and item are the limits, so the other vendor's line and the line of the other
        // item stay unsent.
        QCOMPARE(
            t.sent(QuotationsFixture::StoreA, QuotationsFixture::OtherVendor, QuotationsFixture::Approved),
            QString());
        QCOMPARE(t.sent(QuotationsFixture::StoreA, QuotationsFixture::Vendor, QuotationsFixture::Catalogued),
                 QString());
        // line() filled the remark because the mark was "S". A resend has to clear it, as it
        // belonged to the earlier sending.
        QCOMPARE(t.f.text(QStringLiteral(
                              "select rtn_remark from imprice_sup where bran_comp = :s and fcty_no = :v and"
                              " item_no = :i"),
                          {{QStringLiteral("s"), QuotationsFixture::StoreA},
                           {QStringLiteral("v"), QuotationsFixture::Vendor},
                           {QStringLiteral("i"), QuotationsFixture::Approved}}),
                 QString());
    }

    void sendingRefusedForUnapprovedItems_data() { engineRows(); }
    void sendingRefusedForUnapprovedItems()
    {
        QFETCH(QString, engine);
        Session t(engine, QStringLiteral("oe040unsend"));
        // Written straight into the table, because entering a store for an unapproved item is
        // refused on screen.
        t.f.line(QuotationsFixture::Waiting, QuotationsFixture::StoreA, QuotationsFixture::Vendor, QString());
        QVERIFY(t.rules.query(QuotationsFixture::Waiting, QString(), QString(), QuotationRules::Choice::All));
        // Sending and printing apply the same condition and use the same text, so the message is
        // expected twice.
        QVERIFY(!t.rules.send(0));
        QVERIFY(!t.rules.mayPrint());
        QCOMPARE(t.f.prompter.texts,
                 (QStringList{s("資料尚未審核通過 , 無法列印 !"), s("資料尚未審核通過 , 無法列印 !")}));
        QCOMPARE(t.sent(QuotationsFixture::StoreA, QuotationsFixture::Vendor, QuotationsFixture::Waiting),
                 QString());
    }

    void editingALineMakesItUnsentAgain_data() { engineRows(); }
    void editingALineMakesItUnsentAgain()
    {
        QFETCH(QString, engine);
        Session t(engine, QStringLiteral("oe040edit"));
        t.f.line(QuotationsFixture::Approved, QuotationsFixture::StoreA, QuotationsFixture::Vendor,
                 QStringLiteral("S"));
        QVERIFY(
            t.rules.query(QuotationsFixture::Approved, QString(), QString(), QuotationRules::Choice::All));
        // Opens the stored line for change; the price moves from 10 to 11 and nothing else is
        // touched.
        QVERIFY(t.rules.editLine(0));
        t.rules.lines()->setValue(0, QStringLiteral("price"), QStringLiteral("11"));
        QVERIFY(t.rules.saveLines());
        // A saved change undoes the sending: the mark "S" and the return remark go, and
        // create_date moves from 1151201 to the clock's day. The line then has to be sent again.
        QCOMPARE(t.sent(QuotationsFixture::StoreA, QuotationsFixture::Vendor, QuotationsFixture::Approved),
                 QString());
        QCOMPARE(t.f.text(QStringLiteral("select rtn_remark from imprice_sup where item_no = :i"),
                          {{QStringLiteral("i"), QuotationsFixture::Approved}}),
                 QString());
        QCOMPARE(t.f.text(QStringLiteral("select create_date from imprice_sup where item_no = :i"),
                          {{QStringLiteral("i"), QuotationsFixture::Approved}}),
                 QStringLiteral("1151214"));
        // The item itself is untouched by a line save.
        QCOMPARE(t.f.value(QStringLiteral("select count(*) from imitem_sup")).toInt(), 4);
    }

    void closingWithUnsentLines_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("send");
        perEngine([](const QString &e) {
            QTest::newRow(qPrintable(e + QStringLiteral(": yes"))) << e << true;
            QTest::newRow(qPrintable(e + QStringLiteral(": no"))) << e << false;
        });
    }
    void closingWithUnsentLines()
    {
        QFETCH(QString, engine);
        QFETCH(bool, send);
        Session t(engine, QStringLiteral("oe040close"));
        // Two vendors, because this path must cover both, whereas send() stops at the vendor of
        // the chosen line.
        t.f.line(QuotationsFixture::Approved, QuotationsFixture::StoreA, QuotationsFixture::Vendor,
                 QString());
        t.f.line(QuotationsFixture::Approved, QuotationsFixture::StoreA, QuotationsFixture::OtherVendor,
                 QString());
        QVERIFY(
            t.rules.query(QuotationsFixture::Approved, QString(), QString(), QuotationRules::Choice::All));
        // closeRequested() asks its question itself, so the answer has to be queued first.
        t.f.prompter.answerNext(send ? Prompter::Yes : Prompter::No);
        // Yes sends everything and keeps the window open; No lets it close.
        QCOMPARE(t.rules.closeRequested(), !send);
        // The blank at the end of the question is part of the text. With No, the question stays
        // the only message.
        QStringList expected{s("您尚有未傳送的報價資料,是否要立即傳送? ")};
        if (send)
            expected << s("報價資料傳送完畢!");
        QCOMPARE(t.f.prompter.texts, expected);
        const QString mark = send ? QStringLiteral("R") : QString();
        // On Yes both lines carry "R"; on No both remain unsent, and the window may close all the
        // same.
        QCOMPARE(t.sent(QuotationsFixture::StoreA, QuotationsFixture::Vendor, QuotationsFixture::Approved),
                 mark);
        QCOMPARE(
            t.sent(QuotationsFixture::StoreA, QuotationsFixture::OtherVendor, QuotationsFixture::Approved),
            mark);
    }

    void checkDigitAgreesWithStdnum()
    {
        QString python;
        // Candidates in order: the interpreter named in the environment, python3 on the search
        // path, python3 in /usr/bin. The last helps when the search path leads to a Python that
        // lacks the module.
        for (const QString &c :
             {qEnvironmentVariable("RAVO_TEST_PYTHON"),
              QStandardPaths::findExecutable(QStringLiteral("python3")),
              QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")})}) {
            if (c.isEmpty())
                continue;
            QProcess p;
            p.start(c, {QStringLiteral("-c"), QStringLiteral("import stdnum.ean")});
            // Importing the module is the whole probe: exit code 0 means that this interpreter can
            // give verdicts. The first that succeeds is taken.
            if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
                python = c;
                break;
            }
        }
        RAVO_REQUIRE(!python.isEmpty(), "no python3 with python3-stdnum");
        // The codes are different in every run, so a failure cannot be repeated by running again.
        // The comparison below therefore reports the code concerned.
        auto *rng = QRandomGenerator::global();
        QStringList codes;
        // Every fourth code has 8 digits: 100 short ones and 300 with 13 out of 400.
        for (int i = 0; i < 400; ++i) {
            const int length = i % 4 == 0 ? 8 : 13;
            // First digits other than 0 and 2: those are refused before the check digit counts.
            QString code = QString::number(rng->bounded(3, 10));
            // The last digit is random like the others, so codes with a right and a wrong check
            // digit both occur.
            while (code.size() < length)
                code += QChar(u'0' + rng->bounded(10));
            codes << code;
        }
        QProcess p;
        // The script answers one line, Y or N, for each non-blank line it reads, in the same
        // order.
        p.start(python,
                {QStringLiteral("-c"), QStringLiteral("import sys\nfrom stdnum import ean\n"
                                                      "for line in sys.stdin:\n"
                                                      "    c = line.strip()\n"
                                                      "    if c: print('Y' if ean.is_valid(c) else 'N')\n")});
        QVERIFY(p.waitForStarted(10000));
        // The last code needs its line end too. Closing the channel then tells the script that the
        // input is over; without that its loop would go on waiting and the call below would time
        // out.
        p.write(codes.join(QLatin1Char('\n')).toUtf8() + '\n');
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        // The output ends with a line break, which would otherwise add an empty verdict.
        const QStringList verdicts =
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Codes and verdicts are paired by index below, so their numbers must match first.
        QCOMPARE(verdicts.size(), codes.size());

        Session t(QStringLiteral("sqlite"), QStringLiteral("oe040ean"));
        // About 40 of the 400 are expected to be valid, so asking for more than 5 leaves ample
        // room for chance.
        int valid = 0;
        for (int i = 0; i < codes.size(); ++i) {
            // One session serves all codes and the prompter keeps every message, so the list is
            // emptied each time. startNew() then gives each code a fresh entry, also after one
            // that was accepted.
            t.f.prompter.texts.clear();
            t.rules.startNew();
            const Outcome o = t.rules.barcodeLeft(codes.at(i));
            const bool refusedForDigit =
                t.f.prompter.texts == QStringList{s("檢查碼錯誤 : 此單品的條碼與<條碼規則>不符 !")};
            // The two checks cover both directions: N must bring exactly the check digit message,
            // and Y must lead to a new item, so a valid code refused for another reason fails as
            // well.
            QVERIFY2(refusedForDigit == (verdicts.at(i) == QLatin1String("N")), qPrintable(codes.at(i)));
            QCOMPARE(o == Outcome::NewItem, verdicts.at(i) == QLatin1String("Y"));
            valid += verdicts.at(i) == QLatin1String("Y");
        }
        // About one code in ten has the right digit by chance: both verdicts were exercised.
        QVERIFY(valid > 5);
    }
};

// The rules talk to a prompter and a database and draw nothing, so an application object without a
// GUI is enough.
QTEST_GUILESS_MAIN(TestQuotationRules)
#include "tst_quotationrules.moc"
