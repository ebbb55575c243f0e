#pragma once

#include "admin/StoreSim.h"
#include "tests/orders/OrdersFixture.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace ravo::test {

// The text of a printed slip as pdftotext reads it back (one page when `page` is given), in its
// physical layout so that a caption and its value stay on one line.
inline QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext drops or adds blanks between CJK characters and digits; compare without any.
inline QString squeezed(const QString &text)
{
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("\\s+")));
    return out;
}

// Runs `action` on the first visible top-level window of type W as soon as it is shown (a modal
// window opened by the click under test).
template<class W>
void whenShown(const std::function<void(W *)> &action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<W *>(w); window && window->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(window);
                return;
            }
        }
    });
    timer->start();
}

// The items a store's program puts on its slips.
inline void seedItems(OrdersFixture &f, const QString &store)
{
    for (int i = 1; i <= 6; ++i)
        f.exec(f.owner(),
               QStringLiteral(
                   "insert into imitem (bran_comp, item_no, class, item_name, item_bname, item_nbname,"
                   " item_spec, unit_1, pack_qty1, pric, stok_yn) values (:s, :n, 'B02', :name, :b, :nb,"
                   " '500g', '包', 6, 45, 'Y')"),
               {{QStringLiteral("s"), store},
                {QStringLiteral("n"), QStringLiteral("47123450000%1").arg(i, 2, 10, QLatin1Char('0'))},
                {QStringLiteral("name"), QStringLiteral("有機糙米%1號").arg(i)},
                {QStringLiteral("b"), QStringLiteral("糙米%1").arg(i)},
                {QStringLiteral("nb"), QStringLiteral("有機糙米%1").arg(i)}});
}

// The store's program writes one slip of `code` ("P" order, "0" inquiry) of store A to the fixture's
// vendor, with its lines and its notice; returns its number, empty on failure.
inline QString simulateOneSlip(OrdersFixture &f, const QString &code)
{
    admin::StoreSimOptions sim;
    sim.store = OrdersFixture::StoreA;
    sim.vendor = OrdersFixture::Vendor;
    sim.orders = code == QLatin1String("P") ? 1 : 0;
    sim.inquiries = code == QLatin1String("0") ? 1 : 0;
    admin::StoreSimResult written;
    // The store's program writes with its own role, not the supplier's.
    Transaction tx(f.owner());
    DbError e;
    if (!admin::simulateStore(f.owner(), sim, &written, &e) || !tx.commit() || written.slipNumbers.size() != 1) {
        qWarning("store simulator: %s", qPrintable(e.detail()));
        return QString();
    }
    return written.slipNumbers.first();
}

} // namespace ravo::test
