/*
 * Checks how ReportPaginator divides rows into pages, without drawing anything. A layout and a
 * RowsSource go into the paginator, which calls a sink with beginPage, then the bands from top to
 * bottom, then endPage; small sinks here write down what they are given. For the table of page
 * breaks, a Shape becomes a layout, the bands become one string and that string is compared.
 * Totals, page numbers and field texts are read from the ReportContext inside band(), where they
 * hold for the band being placed.
 */
#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportPaginator.h"
#include "foundation/report/ReportSource.h"

#include <QTest>

using namespace ravo;

namespace {

// The bands a layout has; zero height means "no such band".
struct Shape
{
    // Heights are in millimetres. Designated initializers must name the fields in the order
    // declared here, so moving a field breaks the test rows that set it.
    qreal pageHeader = 0;
    qreal title = 0;
    qreal columnHeader = 0;
    // The one band present by default: Shape{} gives plain 10 mm lines, ten to a page.
    qreal detail = 10;
    qreal pageFooter = 0;
    qreal summary = 0;
    // Has an effect only with a summary height above zero; in the same way the group settings
    // below are read only when grouped is set.
    bool summaryAtBottom = false;
    qreal groupHeader = 0;
    qreal groupFooter = 0;
    bool grouped = false;
    bool groupNewPage = false;
    bool groupFooterAtBottom = false;
    bool repeatGroupHeader = false;
    bool headerOnFirstPage = true;
};

// Rows with a group key made from `groupSizes` (2,3 -> a a b b b) and amounts 1, 2, 3, ...
RowsSource rows(const QList<int> &groupSizes)
{
    RowsSource source({QStringLiteral("grp"), QStringLiteral("amt")});
    // The amount runs on across groups and is not reset: sizes 2, 3 give a1 a2 b3 b4 b5. An empty
    // list gives a source without rows.
    int n = 0;
    for (int g = 0; g < groupSizes.size(); ++g) {
        for (int i = 0; i < groupSizes[g]; ++i)
            source.append({QString(QChar(u'a' + g)), ++n});
    }
    return source;
}

// A 100 mm high content area (page 120 mm, margins 10) keeps the arithmetic readable.
ReportLayout layoutFor(const Shape &s)
{
    ReportLayout layout(QStringLiteral("t"), PageSetup::custom(100, 120, QMarginsF(10, 10, 10, 10)));
    if (s.pageHeader > 0)
        layout.pageHeader(s.pageHeader);
    if (s.title > 0)
        layout.title(s.title);
    if (s.columnHeader > 0)
        layout.columnHeader(s.columnHeader);
    if (s.detail > 0)
        layout.detail(s.detail);
    if (s.pageFooter > 0)
        layout.pageFooter(s.pageFooter);
    if (s.summary > 0)
        layout.summary(s.summary).alignToBottom(s.summaryAtBottom);
    layout.setPageHeaderOnFirstPage(s.headerOnFirstPage);
    if (s.grouped) {
        // The group is added even when it has neither header nor footer, so a change of key can
        // still break the page.
        ReportGroup &g = layout.addGroupOnFields(QStringLiteral("grp"), {QStringLiteral("grp")});
        g.newPageOnChange(s.groupNewPage).repeatHeader(s.repeatGroupHeader);
        if (s.groupHeader > 0)
            g.header(s.groupHeader);
        if (s.groupFooter > 0)
            g.footer(s.groupFooter).alignToBottom(s.groupFooterAtBottom);
    }
    return layout;
}

// "H T C g0 d0 f0 S F | ..." : the bands of each page with the row they were placed for.
class SignatureSink : public ReportSink
{
public:
    QStringList pages;
    // One list for each page, holding the top of each band in the order placed, so an entry lines
    // up with the band at the same place in the page's signature.
    QList<QList<qreal>> tops;
    QString current;

    void beginPage(const ReportContext &) override
    {
        // Must come before the page's first band(), which adds to the last list in tops.
        current.clear();
        tops.append(QList<qreal>());
    }
    void band(const ReportBand &band, qreal topMm, const ReportContext &ctx) override
    {
        // Indexed by the number of the band's kind, so the letters have to stay in the order of
        // the ReportBand::Kind values.
        static const char *codes[] = {"H", "T", "C", "g", "d", "f", "S", "F"};
        QString code = QLatin1String(codes[int(band.kind())]);
        // Just group and detail bands carry a row number, which shows which row the context stood
        // on: g2 is a group header placed for row 2.
        if (band.kind() == ReportBand::Kind::GroupHeader || band.kind() == ReportBand::Kind::Detail ||
            band.kind() == ReportBand::Kind::GroupFooter)
            code += QString::number(ctx.row());
        current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + code;
        tops.last().append(topMm);
    }
    void endPage(const ReportContext &) override { pages << current; }
    QString signature() const { return pages.join(QStringLiteral(" | ")); }
};

} // namespace

// Lets QVariant carry a Shape through the test table. The macro has to stand outside any namespace
// and after the type is complete.
Q_DECLARE_METATYPE(Shape)

class TestReportPaginator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pages_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<QString>("expected");

        // 100 mm of content, 10 mm lines.
        QTest::newRow("ten lines fill one page exactly")
            << Shape{} << QList<int>{10} << "d0 d1 d2 d3 d4 d5 d6 d7 d8 d9";
        // Ten lines use exactly 100 mm, which still fits; the eleventh would need 110 mm.
        QTest::newRow("eleventh line starts page two")
            << Shape{} << QList<int>{11} << "d0 d1 d2 d3 d4 d5 d6 d7 d8 d9 | d10";
        // Page one is full at 20 + 20 + 2 * 20 + 20 = 100 mm. The page footer's height has to be
        // kept free from the start, or a third line would be placed over it.
        QTest::newRow("page header and footer on every page, title on the first only")
            << Shape{.pageHeader = 20, .title = 20, .detail = 20, .pageFooter = 20} << QList<int>{3}
            << "H T d0 d1 F | H d2 F";
        // Without its page header, page one holds the title and two lines in 90 mm. Page two pays
        // 20 mm for the header and two lines bring it to 80 mm.
        QTest::newRow("page header left off the first page")
            << Shape{.pageHeader = 20, .title = 30, .detail = 30, .headerOnFirstPage = false} << QList<int>{4}
            << "T d0 d1 | H d2 d3";
        QTest::newRow("column header under the title and on later pages")
            << Shape{.pageHeader = 10, .title = 10, .columnHeader = 10, .detail = 30} << QList<int>{4}
            << "H T C d0 d1 | H C d2 d3";
        // A group footer is placed for the last row of the group it closes, f1 and not f2,
        // although the change is noticed at the next row.
        QTest::newRow("group change starts a new page")
            << Shape{.detail = 10,
                     .groupHeader = 10,
                     .groupFooter = 10,
                     .grouped = true,
                     .groupNewPage = true}
            << QList<int>{2, 1, 3} << "g0 d0 d1 f1 | g2 d2 f2 | g3 d3 d4 d5 f5";
        // The first group takes 60 mm and the second one's header and first line bring it to 90.
        // The next 20 mm line does not fit, so the group simply runs on.
        QTest::newRow("groups without a new page share pages")
            << Shape{.detail = 20, .groupHeader = 10, .groupFooter = 10, .grouped = true} << QList<int>{2, 2}
            << "g0 d0 d1 f1 g2 d2 | d3 f3";
        // The bottom footer uses up the rest of the page. Group a needs just 40 mm, yet group b
        // has to start on page two.
        QTest::newRow("group footer at the page bottom pushes the next group over")
            << Shape{.pageFooter = 10,
                     .groupHeader = 10,
                     .groupFooter = 20,
                     .grouped = true,
                     .groupFooterAtBottom = true}
            << QList<int>{1, 2} << "g0 d0 f0 F | g1 d1 d2 f2 F";
        QTest::newRow("group header is not left alone at a page end")
            << Shape{.detail = 30, .groupHeader = 10, .grouped = true} << QList<int>{3, 1}
            << "g0 d0 d1 d2 | g3 d3";
        // The repeated header is placed for the first row on the new page, hence g2 and not g0.
        QTest::newRow("group header repeated on the page a group runs onto")
            << Shape{.pageHeader = 10,
                     .detail = 30,
                     .groupHeader = 10,
                     .grouped = true,
                     .repeatGroupHeader = true}
            << QList<int>{4} << "H g0 d0 d1 | H g2 d2 d3";
        QTest::newRow("summary after the last line when it fits")
            << Shape{.detail = 30, .summary = 10} << QList<int>{2} << "d0 d1 S";
        // Three lines and the page footer fill the 100 mm, so the summary gets a page that still
        // carries its page footer.
        QTest::newRow("summary that does not fit goes to a page of its own")
            << Shape{.detail = 30, .pageFooter = 10, .summary = 20} << QList<int>{3} << "d0 d1 d2 F | S F";
        // The signature shows the order of the bands but not their height on the page; the exact
        // tops are checked in bottomBandsSitOnTheFooter.
        QTest::newRow("summary at the bottom of the last page")
            << Shape{.detail = 30, .pageFooter = 10, .summary = 20, .summaryAtBottom = true} << QList<int>{2}
            << "d0 d1 S F";
        // With no rows there is no page change to start from, so the first page has to be opened
        // regardless.
        QTest::newRow("empty rows still give one page with headers and summary")
            << Shape{.pageHeader = 10, .title = 10, .columnHeader = 10, .pageFooter = 10, .summary = 10}
            << QList<int>{} << "H T C S F";
        // A 150 mm line does not fit on an empty page either. Asking for another page again and
        // again would not end, so it is placed where it is.
        QTest::newRow("a band taller than the page is placed rather than looping")
            << Shape{.detail = 150} << QList<int>{2} << "d0 | d1";
    }
    void pages()
    {
        QFETCH(Shape, shape);
        QFETCH(QList<int>, groups);
        QFETCH(QString, expected);
        const ReportLayout layout = layoutFor(shape);
        const RowsSource source = rows(groups);
        SignatureSink sink;
        ReportPaginator paginator(layout, source);
        const int pages = paginator.run(sink);
        QCOMPARE(sink.signature(), expected);
        QCOMPARE(pages, int(sink.pages.size()));
        // Counting after a full run also shows that one paginator can go through its rows more
        // than once with the same result.
        QCOMPARE(paginator.countPages(), pages);
    }

    void bottomBandsSitOnTheFooter()
    {
        const Shape shape{.pageFooter = 10,
                          .summary = 20,
                          .summaryAtBottom = true,
                          .groupHeader = 10,
                          .groupFooter = 20,
                          .grouped = true,
                          .groupFooterAtBottom = true};
        const ReportLayout layout = layoutFor(shape);
        const RowsSource source = rows({1});
        SignatureSink sink;
        ReportPaginator(layout, source).run(sink);
        // The line ends at 30 mm and the group footer starts at 80, but the gap between them is
        // not reused: the summary goes to page two.
        QCOMPARE(sink.signature(), QStringLiteral("g0 d0 f0 F | S F"));
        // content 10..110; page footer 100..110; a 20 mm band at the bottom starts at 80.
        QCOMPARE(sink.tops[0], (QList<qreal>{10, 20, 80, 100}));
        QCOMPARE(sink.tops[1], (QList<qreal>{80, 100}));
    }

    // The claim slip: page header 49.5, first-page block 134.7, lines 5.8, A4 with a 12 mm bottom margin.
    // Fifteen lines fill page one and thirty every later page, as the slip's own page numbers expect.
    void claimSlipGeometryMatchesItsPageNumbers_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("14 lines") << 14 << QList<int>{14};
        QTest::newRow("15 lines") << 15 << QList<int>{15};
        QTest::newRow("45 lines") << 45 << QList<int>{15, 30};
        QTest::newRow("46 lines") << 46 << QList<int>{15, 30, 1};
    }
    void claimSlipGeometryMatchesItsPageNumbers()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, perPage);
        // A4 less the margins leaves 297 - 10 - 12 = 275 mm. Page one has 275 - 49.5 - 134.7 =
        // 90.8 mm for lines, enough for 15 at 5.8 mm (87) but not 16 (92.8).
        ReportLayout layout(QStringLiteral("claim"), PageSetup::a4Portrait(QMarginsF(10, 10, 10, 12)));
        layout.pageHeader(49.5);
        layout.title(134.7);
        layout.detail(5.8);
        // After 15 lines only 3.8 mm are left on page one, so the summary moves to a page without
        // detail lines; such trailing zero counts are dropped before the comparison.
        layout.summary(24.6);
        // A later page has 225.5 mm, room for 38 lines, so there it is the change of page_no that
        // breaks after 30.
        layout.addGroupOnFields(QStringLiteral("page"), {QStringLiteral("page_no")}).newPageOnChange();
        RowsSource source({QStringLiteral("slip_seq"), QStringLiteral("page_no")});
        for (int s = 1; s <= lines; ++s) {
            const int t = s - 15;
            const int page = s <= 15 ? 1 : (t % 30 == 0 ? t / 30 + 1 : t / 30 + 2);
            source.append({s, page});
        }
        class PerPage : public ReportSink
        {
        public:
            QList<int> counts;
            // Starts a count for the new page, so a page without detail lines shows up as 0.
            void beginPage(const ReportContext &) override { counts << 0; }
            void band(const ReportBand &b, qreal, const ReportContext &) override
            {
                if (b.kind() == ReportBand::Kind::Detail)
                    ++counts.last();
            }
        } sink;
        ReportPaginator(layout, source).run(sink);
        // The summary may take a page of its own only when the lines fill the last one.
        while (sink.counts.size() > perPage.size() && sink.counts.last() == 0)
            sink.counts.removeLast();
        QCOMPARE(sink.counts, perPage);
    }

    // Page sums, running sums over earlier pages and per-group running sums, read where the
    // layouts print them: in the page footer and in a group footer at the page bottom.
    void totals()
    {
        ReportLayout layout(QStringLiteral("t"), PageSetup::custom(100, 120, QMarginsF(10, 10, 10, 10)));
        layout.pageHeader(10);
        layout.detail(20);
        layout.pageFooter(10);
        ReportGroup &g = layout.addGroupOnFields(QStringLiteral("grp"), {QStringLiteral("grp")});
        g.footer(10).alignToBottom();
        // The sums take in the same amounts and differ in when they go back to zero: at a new
        // page, not at all, or at a new grp value.
        layout.addSum(QStringLiteral("page"), QStringLiteral("amt"), ReportAggregate::Reset::Page);
        layout.addSum(QStringLiteral("running"), QStringLiteral("amt"), ReportAggregate::Reset::Report);
        layout.addSum(QStringLiteral("slip"), QStringLiteral("amt"), ReportAggregate::Reset::Group,
                      QStringLiteral("grp"));
        layout.addCount(QStringLiteral("lines"), ReportAggregate::Reset::Page);

        class Totals : public ReportSink
        {
        public:
            QStringList seen;
            void band(const ReportBand &b, qreal, const ReportContext &ctx) override
            {
                auto v = [&](const char *n) { return QString::number(ctx.aggregate(QLatin1String(n))); };
                // The header is placed before the page's first row is added, so the running sum
                // read here is that of the earlier pages: 10 on page two, after 1 + 2 + 3 + 4.
                if (b.kind() == ReportBand::Kind::PageHeader)
                    seen << QStringLiteral("H%1 brought forward %2").arg(ctx.pageNumber()).arg(v("running"));
                // The group sum must still hold the closed group here and go back to zero
                // afterwards. Group a spans two pages and gives 10 + 5 = 15; group b gives 6 + 7 =
                // 13.
                if (b.kind() == ReportBand::Kind::GroupFooter)
                    seen << QStringLiteral("f %1 slip %2").arg(ctx.text(QStringLiteral("grp")), v("slip"));
                if (b.kind() == ReportBand::Kind::PageFooter)
                    seen << QStringLiteral("F%1 page %2 lines %3 running %4")
                                .arg(ctx.pageNumber())
                                .arg(v("page"), v("lines"), v("running"));
            }
        } sink;
        // Amounts 1..7; groups a(1..5) b(6, 7); four lines a page (10 + 4*20 = 90, footer 10); each group's
        // footer sits at its page bottom, so b starts on page 3.
        const RowsSource source = rows({5, 2});
        ReportPaginator(layout, source).run(sink);
        QCOMPARE(sink.seen, (QStringList{
                                QStringLiteral("H1 brought forward 0"),
                                QStringLiteral("F1 page 10 lines 4 running 10"),
                                QStringLiteral("H2 brought forward 10"),
                                QStringLiteral("f a slip 15"),
                                QStringLiteral("F2 page 5 lines 1 running 15"),
                                QStringLiteral("H3 brought forward 15"),
                                QStringLiteral("f b slip 13"),
                                QStringLiteral("F3 page 13 lines 2 running 28"),
                            }));
    }

    void pageCountKnownOnEveryPageWhenSet()
    {
        ReportLayout layout(QStringLiteral("t"), PageSetup::custom(100, 120, QMarginsF(10, 10, 10, 10)));
        // Four 25 mm lines fill the 100 mm exactly, so ten lines take pages of 4, 4 and 2.
        layout.detail(25);
        // With zero height the footer takes no room from the lines, yet it is still handed to the
        // sink and its text can be read.
        layout.pageFooter(0).computed(QRectF(), [](const ReportContext &c) {
            return QStringLiteral("%1/%2").arg(c.pageNumber()).arg(c.pageCount());
        });
        const RowsSource source = rows({10});
        ReportPaginator paginator(layout, source);
        const int pages = paginator.countPages();
        QCOMPARE(pages, 3);
        // The total cannot be known while the first page is being placed, so a counting pass comes
        // first and its result is set before the run whose texts show it.
        paginator.setPageCount(pages);
        class Footers : public ReportSink
        {
        public:
            QStringList texts;
            void band(const ReportBand &b, qreal, const ReportContext &ctx) override
            {
                if (b.kind() == ReportBand::Kind::PageFooter)
                    texts << b.elements().front().text(ctx) +
                                 (ctx.isLastPage() ? QStringLiteral(" last") : QString());
            }
        } sink;
        paginator.run(sink);
        QCOMPARE(sink.texts, (QStringList{"1/3", "2/3", "3/3 last"}));
    }

    void conditionsSeeTheRowAndPage()
    {
        ReportLayout layout(QStringLiteral("t"), PageSetup::custom(100, 120, QMarginsF(10, 10, 10, 10)));
        // A band that prints only for gift lines takes no room on the others.
        layout.detail(10).printIf(
            [](const ReportContext &c) { return c.text(QStringLiteral("amt")) != QLatin1String("2"); });
        // On page one the header is left out and its 10 mm go to the lines. Row 1, with amount 2,
        // takes no room either, so rows 0 and 2 to 10 make ten lines and row 11 starts page two.
        layout.pageHeader(10).printIf(rf::notFirstPage());
        const RowsSource source = rows({12});
        SignatureSink sink;
        ReportPaginator(layout, source).run(sink);
        QCOMPARE(sink.signature(), QStringLiteral("d0 d2 d3 d4 d5 d6 d7 d8 d9 d10 | H d11"));
    }

    void fieldHelpers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("number0");
        QTest::addColumn<QString>("number2");
        QTest::addColumn<QString>("pay");
        QTest::addColumn<QString>("markE");
        QTest::newRow("halves away from zero") << QVariant(2.5) << "3"
                                               << "2.50"
                                               << ""
                                               << "";
        QTest::newRow("negative halves away from zero") << QVariant(-2.5) << "-3"
                                                        << "-2.50"
                                                        << ""
                                                        << "";
        // 1234567.125 is exact in binary, so the third decimal is a true half and has to round up
        // to .13.
        QTest::newRow("no grouping for thousands") << QVariant(1234567.125) << "1234567"
                                                   << "1234567.13"
                                                   << ""
                                                   << "";
        // The trailing space must be ignored when the code is looked up, and text that is not a
        // number counts as 0 in the number helpers.
        QTest::newRow("code with padding") << QVariant(QStringLiteral("M ")) << "0"
                                           << "0.00"
                                           << "月結"
                                           << "";
        QTest::newRow("code not listed is blank") << QVariant(QStringLiteral("X")) << "0"
                                                  << "0.00"
                                                  << ""
                                                  << "";
        QTest::newRow("mark under the matching box") << QVariant(QStringLiteral("E")) << "0"
                                                     << "0.00"
                                                     << ""
                                                     << "V";
    }
    void fieldHelpers()
    {
        QFETCH(QVariant, value);
        ReportLayout layout(QStringLiteral("t"));
        RowsSource source({QStringLiteral("v")}, {{value}});
        class Probe : public ReportSink
        {
        public:
            // Has to be set before the run, since calling an empty std::function throws.
            std::function<void(const ReportContext &)> f;
            void band(const ReportBand &, qreal, const ReportContext &ctx) override { f(ctx); }
        } sink;
        layout.detail(5);
        const QHash<QString, QString> pay{{"M", "月結"}, {"C", "即付"}, {"O", "其他"}};
        sink.f = [&](const ReportContext &ctx) {
            // The helpers return functions of the context, which is at hand only while a band is
            // placed, so the checks run inside the sink. QTEST takes the expected text from the
            // named column of the current test row.
            QTEST(rf::number(QStringLiteral("v"), 0)(ctx), "number0");
            QTEST(rf::number(QStringLiteral("v"), 2)(ctx), "number2");
            QTEST(rf::code(QStringLiteral("v"), pay)(ctx), "pay");
            QTEST(rf::mark(QStringLiteral("v"), QStringLiteral("E"))(ctx), "markE");
        };
        ReportPaginator(layout, source).run(sink);
    }
};

// Paginating needs no widgets or fonts here, so the test runs with a plain core application and
// without a display.
QTEST_GUILESS_MAIN(TestReportPaginator)
#include "tst_reportpaginator.moc"
