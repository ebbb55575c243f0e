/*
 * Prepares the rows the company tests start from and gives them short ways to read back what a
 * rule has written. The constructor runs after that of OrdersFixture and adds, over the owner
 * connection, the company's imfcty row, the code lists and a store link of another supplier. A
 * test calls request() when a change request should already exist, and checks the outcome with
 * ask() and linkValue().
 */
#pragma once

#include "tests/orders/OrdersFixture.h"

namespace ravo::test {

// The supplier session of the order tests with the company's own registration row, the code lists
// and the store links of another supplier beside its own.
class CompanyFixture : public OrdersFixture
{
public:
    // Holds the link with which the tests check that a supplier cannot reach the links of another.
    static inline const QString OtherSupplier = QStringLiteral("200020");

    CompanyFixture(const QString &engine, const QString &tag) : OrdersFixture(engine, tag)
    {
        SessionContext::current().store_type = QStringLiteral("0");
        // The tests compare with these values, among them the names and the codes 01, A, 10 and
        // 1001. The old mod_date lets a test see that a save has stamped a new one.
        exec(owner(),
            QStringLiteral(
                "insert into imfcty (comp_no, comp_class, class, fcty_name, fcty_bname, comp_addr, comp_tel,"
                " fax_no, unit_no, comp_type, trade_type, ord_addr, ord_tel, invi_addr, invi_tel, area_code,"
                " circle_code, mod_date) values (:c, '1', '02', '大同食品股份有限公司', '大同食品',"
                " '新北市板橋區文化路二段5號', '02-8765432', '02-8765433', '04595257', '01', 'A',"
                " '新北市板橋區文化路二段5號', '02-8765432', '新北市板橋區文化路二段7號', '02-8765430', '10',"
                " '1001', '1140101')"),
            {{QStringLiteral("c"), Supplier}});
        // Each code type has the entry used by the company row above and a second one to change
        // to.
        const QList<QStringList> codes{{"1", "01", "食品製造"},   {"1", "02", "飲料製造"},
                                       {"5", "A", "製造商"},      {"5", "B", "經銷商"},
                                       {"6", "10", "台北區"},     {"6", "20", "桃園區"},
                                       {"7", "1001", "板橋商圈"}, {"7", "2001", "中壢商圈"}};
        for (const QStringList &c : codes)
            exec(owner(),
                 QStringLiteral("insert into imcode (code_type, code_no, code_desc) values (:t, :n, :d)"),
                 {{QStringLiteral("t"), c[0]}, {QStringLiteral("n"), c[1]}, {QStringLiteral("d"), c[2]}});
        exec(owner(), QStringLiteral("insert into sacomp (compare_code, compare_no, compare_name) values"
                                       " ('03', '02', '烘焙食品')"));
        link(QStringLiteral("110201"), QStringLiteral("20002001"), OtherSupplier, QStringLiteral("abcde"));
    }

    // A request row of the company with the review answers given.
    void request(const QString &verifyOk, const QString &startUsing, const QString &name = QString())
    {
        // tax_no is filled in so that a test can see whether a later save leaves it alone.
        exec(owner(),
             QStringLiteral("insert into imfcty_ask (comp_no, fcty_name, verify_ok, start_using, tax_no)"
                            " values (:c, :n, :v, :s, '04595257')"),
             {{QStringLiteral("c"), Supplier},
              {QStringLiteral("n"), name},
              {QStringLiteral("v"), verifyOk},
              {QStringLiteral("s"), startUsing}});
    }

    QString ask(const QString &column) const
    {
        // A column name cannot be a bound value, so it becomes part of the SQL text; pass literal
        // names only.
        return text(QStringLiteral("select %1 from imfcty_ask where comp_no = :c").arg(column),
                    {{QStringLiteral("c"), Supplier}});
    }

    QString linkValue(const QString &column, const QString &store, const QString &vendor = Vendor) const
    {
        return text(
            QStringLiteral("select %1 from fctycomp where bran_comp = :s and fcty_no = :v").arg(column),
            {{QStringLiteral("s"), store}, {QStringLiteral("v"), vendor}});
    }
};

} // namespace ravo::test
