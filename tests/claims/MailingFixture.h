#pragma once

#include "tests/claims/ClaimsFixture.h"

#include "claims/AuthCodeRules.h"

namespace ravo::test {

// The claims session of ClaimsFixture made ready for network mailing: both links of vendor number
// 20001001 and a second vendor number 20001002 at store 110101 (claim password "7788") opened for
// mailing; store 110101 and a store 110201 of another group (claim window as 110101, claim password
// "9900") with their groups; payment addresses per link; a fixed installation key.
class MailingFixture : public ClaimsFixture
{
public:
    static inline const QString VendorB = QStringLiteral("20001002");
    static inline const QString PasswordB = QStringLiteral("7788");
    static inline const QString OtherGroupStore = QStringLiteral("110201");
    static inline const QString PasswordOther = QStringLiteral("9900");
    static inline const QString Processor = QStringLiteral("000906EA");
    const QByteArray key = QByteArray(32, '\x5a');

    MailingFixture(const QString &engine, const QString &tag) : ClaimsFixture(engine, tag)
    {
        link(StoreA, VendorB, Supplier, PasswordB);
        link(OtherGroupStore, Vendor, Supplier, PasswordOther);
        exec(QStringLiteral("insert into imbran (bran_comp, bran_name, bran_bname, store_type) values"
                            " ('110201', '全家福一店', '全家福一店', '3')"));
        exec(QStringLiteral(
            "update imbran set parent_comp = '110100' where bran_comp in ('110101', '110102')"));
        exec(QStringLiteral("update imbran set parent_comp = '110200' where bran_comp = '110201'"));
        exec(QStringLiteral("insert into ssbran (bran_comp, before_days, after_date, ctrl_by_invo_yn) values"
                            " ('110201', 5, 5, 'N')"));
        exec(QStringLiteral("update fctycomp set ctrl_code9 = 'Y'"));
        exec(QStringLiteral("update safcty set amt_addr = '台北市信義路一段1號' where bran_comp = '110101'"));
        for (const auto &[store, vendor, address] :
             {std::tuple{StoreA, VendorB, QStringLiteral("台北市信義路一段1號")},
              std::tuple{OtherGroupStore, Vendor, QStringLiteral("台中市中港路二段2號")}})
            exec(QStringLiteral("insert into safcty (bran_comp, fcty_no, fcty_name, fcty_bname, pay_code,"
                                " amt_addr) values (:s, :v, '大同食品股份有限公司', '大同食品', 30, :a)"),
                 {{QStringLiteral("s"), store},
                  {QStringLiteral("v"), vendor},
                  {QStringLiteral("a"), address}});
    }

    // A claim slip header as entry left it; `printed` as printing marks it.
    void claim(const QString &store, const QString &vendor, const QString &slipNo, bool printed,
               const QString &extra = QString()) const
    {
        static int id = 0;
        exec(QStringLiteral(
                 "insert into apmast_t (bran_comp, slip_id, yy, slip_no, slip_date, fcty_no, ap_total,"
                 " app_yymm, pay_day, pay_code, ctrl_code2) values (:s, :id, '115', :n, '1151220', :v,"
                 " 1000, '11512', 30, 'M', :p)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("id"), ++id},
              {QStringLiteral("n"), slipNo},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("p"), printed ? QStringLiteral("Y") : QString()}});
        if (!extra.isEmpty())
            exec(QStringLiteral("update apmast_t set ") + extra + QStringLiteral(" where slip_no = :n"),
                 {{QStringLiteral("n"), slipNo}});
    }

    // Registers an authentication code for the links whose claim passwords are given (store +
    // vendor -> password); returns the code as the dialog showed it.
    QString registerCode(const QMap<QString, QString> &passwords)
    {
        claims::AuthCodeRules rules(central(), prompter, clock, key, Processor);
        rules.open();
        for (int i = 0; i < rules.rows().size(); ++i) {
            const auto &r = rules.rows().at(i);
            rules.setTypedPassword(i, passwords.value(r.bran_comp + r.fcty_no));
        }
        const QString code = rules.getCode();
        rules.registerCodes();
        return code;
    }

    QString text(const QString &sql, const Params &params = {}) const { return Db::text(value(sql, params)); }
};

} // namespace ravo::test
