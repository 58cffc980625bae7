// The month's activity report on the demo data, against the pages themselves: for a table of months
// (the month going on, the one before, January, a February after a leap year, last year's June and
// December), each figure the report prints equals what the monthly charts, the comparison pages,
// the sales, observance and renewals pages show for the same month and choices. The days the report
// compares (the 29th of February included) and its pages as a document: the PDF read back, checked
// by qpdf, without any picture in it.
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "core/clock.h"
#include "data/connection.h"
#include "patients/adherence_page.h"
#include "patients/renewals_page.h"
#include "reports/pdf_export.h"
#include "sales/sales_page.h"
#include "summaries/month_report.h"
#include "tests/support/testdb.h"
#include "ui/charts/chart_view.h"
#include "ui/grid/data_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace ordilux {
namespace {

using charts::ChartView;
using Figure = std::function<double(const PeriodFigures &)>;

const Figure turnover = [](const PeriodFigures &f) { return f.turnover; };
const Figure invoices = [](const PeriodFigures &f) { return double(f.invoices); };
const Figure insured = [](const PeriodFigures &f) { return double(f.insured); };
const Figure boxes = [](const PeriodFigures &f) { return double(f.boxes); };
const Figure surcharges = [](const PeriodFigures &f) { return f.surcharges; };
const Figure averageInvoice = [](const PeriodFigures &f) { return f.averageInvoice; };

// The charts that show each figure: the monthly comparison (every fund), then per fund the
// half-year and the annual sub-pages.
struct FigureCharts
{
    const char *name;
    Figure figure;
    const char *monthly;
    const char *halfYear[3];
    const char *annual[3];
};
const FigureCharts figureCharts[] = {
    {"turnover", turnover, "Chart7", {"Chart20", "Chart30", "Chart45"}, {"Chart15", "Chart35", "Chart50"}},
    {"invoices", invoices, "Chart10", {"Chart22", "Chart32", "Chart47"}, {"Chart17", "Chart37", "Chart52"}},
    {"insured", insured, "Chart8", {"Chart21", "Chart31", "Chart46"}, {"Chart16", "Chart36", "Chart51"}},
    {"boxes", boxes, "Chart12", {"Chart23", "Chart33", "Chart48"}, {"Chart18", "Chart38", "Chart53"}},
    {"surcharges",
     surcharges,
     "Chart11",
     {"Chart24", "Chart34", "Chart49"},
     {"Chart19", "Chart39", "Chart54"}},
    {"average invoice",
     averageInvoice,
     nullptr,
     {nullptr, nullptr, nullptr},
     {"Chart58", "Chart59", "Chart60"}},
};
constexpr Fund funds[] = {Fund::All, Fund::Cnas, Fund::Casnos};

QDate serverToday()
{
    return QDate::fromString(test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE::text")).value(0),
                             Qt::ISODate);
}

template <class T> T *child(const QObject &root, const char *name)
{
    auto *found = root.findChild<T *>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("no child ") + name);
    return found;
}

// A chart's value at a label in the series titled `series` (or the first series); 0 where the
// chart has no point, as a period without invoices has none.
double chartValue(const QObject &page, const char *chartName, const QString &label,
                  const QString &series = {})
{
    const auto *chart = child<ChartView>(page, chartName);
    for (int s = 0; s < chart->seriesCount(); ++s) {
        if (!series.isEmpty() && chart->seriesTitle(s) != series)
            continue;
        for (int i = 0; i < chart->pointCount(s); ++i)
            if (chart->point(s, i).label == label)
                return chart->point(s, i).value;
        break;
    }
    return 0;
}

QString year(const QDate &day)
{
    return QString::number(day.year());
}

QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput())
        .replace(QChar(0x00A0), u' ')
        .replace(QChar(0x202F), u' ');
}

class MonthReportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::writeSettingsForTestServer(); }
    void SetUp() override
    {
        ASSERT_EQ(QLocale::system().language(), QLocale::French) << "run under LANG=fr_FR.UTF-8";
        test::useSchema(QString());
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
        today = serverToday();
        clock::setFixed(QDateTime(today, QTime(12, 0)));
    }
    void TearDown() override { clock::reset(); }

    Connection connection{QStringLiteral("FDConnection1")};
    QDate today;
};

// ---- The days compared -------------------------------------------------------------------------

TEST(ReportPeriods, TheMonthAndTheYearToDateAgainstTheSameDaysAYearBefore)
{
    struct Case
    {
        const char *month;
        const char *today;
        const char *monthSpan; // first..last
        const char *monthBefore;
        const char *yearToDate;
        const char *yearToDateBefore;
    };
    const Case cases[] = {
        // An ended February after a leap year: the whole February before, its 29th included.
        {"2025-02-01", "2026-12-14", "2025-02-01..2025-02-28", "2024-02-01..2024-02-29",
         "2025-01-01..2025-02-28", "2024-01-01..2024-02-29"},
        // The leap February itself against the 28 days of the year before.
        {"2024-02-10", "2026-12-14", "2024-02-01..2024-02-29", "2023-02-01..2023-02-28",
         "2024-01-01..2024-02-29", "2023-01-01..2023-02-28"},
        // January: the year to date is the month.
        {"2026-01-31", "2026-12-14", "2026-01-01..2026-01-31", "2025-01-01..2025-01-31",
         "2026-01-01..2026-01-31", "2025-01-01..2025-01-31"},
        // The month going on ends today, and a year before on the same day.
        {"2026-12-01", "2026-12-14", "2026-12-01..2026-12-14", "2025-12-01..2025-12-14",
         "2026-01-01..2026-12-14", "2025-01-01..2025-12-14"},
        // Going on, on a 29th of February: the 28th a year before.
        {"2028-02-01", "2028-02-29", "2028-02-01..2028-02-29", "2027-02-01..2027-02-28",
         "2028-01-01..2028-02-29", "2027-01-01..2027-02-28"},
        // Its last day: the month has all its days.
        {"2026-11-05", "2026-11-30", "2026-11-01..2026-11-30", "2025-11-01..2025-11-30",
         "2026-01-01..2026-11-30", "2025-01-01..2025-11-30"},
    };
    const auto text = [](const DaySpan &span) {
        return span.first.toString(Qt::ISODate) + QStringLiteral("..") + span.last.toString(Qt::ISODate);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.month) + " on " + c.today);
        const ReportPeriods p = reportPeriods(QDate::fromString(QLatin1String(c.month), Qt::ISODate),
                                              QDate::fromString(QLatin1String(c.today), Qt::ISODate));
        EXPECT_EQ(text(p.month), QLatin1String(c.monthSpan));
        EXPECT_EQ(text(p.monthBefore), QLatin1String(c.monthBefore));
        EXPECT_EQ(text(p.yearToDate), QLatin1String(c.yearToDate));
        EXPECT_EQ(text(p.yearToDateBefore), QLatin1String(c.yearToDateBefore));
    }
}

// ---- The figures against the pages ---------------------------------------------------------------

// The months of the table, from the server's today: the month going on, the one before, January, a
// February after a leap year (else one with its own 29th) within the monthly comparison's four
// years, last year's June (the half-year sub-pages) and December (the annual sub-pages).
struct MonthCase
{
    const char *what;
    QDate month;
};
std::vector<MonthCase> monthCases(const QDate &today)
{
    QDate february;
    for (int y = today.year(); y >= today.year() - 2 && !february.isValid(); --y)
        if (QDate(y, 2, 1) <= today && QDate::isLeapYear(y - 1))
            february = QDate(y, 2, 1);
    for (int y = today.year(); y >= today.year() - 3 && !february.isValid(); --y)
        if (QDate(y, 2, 1) <= today && QDate::isLeapYear(y))
            february = QDate(y, 2, 1);
    const QDate current(today.year(), today.month(), 1);
    return {{"the month going on", current},
            {"the month before", current.addMonths(-1)},
            {"January", QDate(today.year(), 1, 1)},
            {"a February of leap years", february},
            {"last year's June", QDate(today.year() - 1, 6, 1)},
            {"last year's December", QDate(today.year() - 1, 12, 1)}};
}

TEST_F(MonthReportTest, EveryFigureEqualsWhatThePagesShowForTheSameMonthAndChoices)
{
    MonthlyCharts monthly(&connection);
    for (const MonthCase &c : monthCases(today)) {
        SCOPED_TRACE(std::string(c.what) + " " + c.month.toString(Qt::ISODate).toStdString());
        ASSERT_TRUE(c.month.isValid());
        const MonthFigures report = gatherMonthFigures(connection, c.month, today);
        EXPECT_FALSE(connection.isOpen()) << "the report closes the working connection";
        const ReportPeriods &p = report.periods;
        const bool ended = p.month.last == QDate(c.month.year(), c.month.month(), c.month.daysInMonth());

        // The month, every fund: the monthly comparison of that month (this year and the three before).
        monthly.selectMonth(c.month.month());
        monthly.compareMonth();
        for (const FigureCharts &f : figureCharts) {
            if (!f.monthly)
                continue;
            SCOPED_TRACE(f.name);
            EXPECT_NEAR(f.figure(report.funds[0].month), chartValue(monthly, f.monthly, year(c.month)),
                        0.005);
            if (ended) {
                EXPECT_NEAR(f.figure(report.funds[0].monthBefore),
                            chartValue(monthly, f.monthly, year(c.month.addYears(-1))), 0.005);
            }
        }
        // January: the year to date is the month; a February: January and February added up.
        if (c.month.month() <= 2 && ended) {
            std::map<int, std::array<double, 4>> sums; // year: turnover, invoices, surcharges, boxes
            for (int month = 1; month <= c.month.month(); ++month) {
                monthly.selectMonth(month);
                monthly.compareMonth();
                for (const QDate &day : {c.month, c.month.addYears(-1)}) {
                    std::array<double, 4> &sum = sums[day.year()];
                    const char *charts[] = {"Chart7", "Chart10", "Chart11", "Chart12"};
                    for (int i = 0; i < 4; ++i)
                        sum[size_t(i)] += chartValue(monthly, charts[i], year(day));
                }
            }
            for (const auto &[figures, day] :
                 {std::pair{report.funds[0].yearToDate, c.month},
                  std::pair{report.funds[0].yearToDateBefore, c.month.addYears(-1)}}) {
                const std::array<double, 4> &sum = sums[day.year()];
                EXPECT_NEAR(figures.turnover, sum[0], 0.005) << day.year();
                EXPECT_NEAR(double(figures.invoices), sum[1], 0.005) << day.year();
                EXPECT_NEAR(figures.surcharges, sum[2], 0.005) << day.year();
                EXPECT_NEAR(double(figures.boxes), sum[3], 0.005) << day.year();
            }
        }

        // The year to date of each fund: last year's June is the first half-year, last year's
        // December the whole year, the month going on the year cut at today.
        const bool june = c.month.month() == 6 && c.month.year() == today.year() - 1;
        const bool december = c.month.month() == 12 && c.month.year() == today.year() - 1;
        const bool going = !ended;
        if (june || december || going) {
            for (std::size_t i = 0; i < 3; ++i) {
                SCOPED_TRACE(int(i));
                FundPage page(funds[i], &connection);
                if (june) {
                    page.periodSelector(Period::HalfYear)->setCurrentIndex(2); // both half-years
                    page.refreshPeriod(Period::HalfYear);
                } else {
                    (going ? page.yearToDateOption() : page.wholeYearOption())->setChecked(true);
                    page.refreshAnnual();
                }
                for (const FigureCharts &f : figureCharts) {
                    const char *chartName = june ? f.halfYear[i] : f.annual[i];
                    if (!chartName)
                        continue;
                    SCOPED_TRACE(f.name);
                    const FundFigures &fund = report.funds[i];
                    const auto shown = [&](const QDate &day) {
                        return june ? chartValue(page, chartName, QStringLiteral("1"), year(day))
                                    : chartValue(page, chartName, year(day));
                    };
                    EXPECT_NEAR(f.figure(fund.yearToDate), shown(c.month), 0.005);
                    EXPECT_NEAR(f.figure(fund.yearToDateBefore), shown(c.month.addYears(-1)), 0.005);
                }
                connection.close();
            }
        }

        // The sales page on the month, as a month's bar opens it: the first twenty rows and the
        // summary line.
        {
            SalesPage sales(&connection, nullptr);
            sales.showMonth(c.month, QString());
            connection.close();
            EXPECT_EQ(report.sales.summary, sales.summaryLabel()->text());
            ASSERT_EQ(int(report.sales.best.size()),
                      std::min(bestProductCount, sales.grid()->shownRowCount()));
            for (int row = 0; row < int(report.sales.best.size()); ++row) {
                sales.grid()->selectShownRow(row);
                const ProductLine &line = report.sales.best[size_t(row)];
                EXPECT_EQ(line.rank, sales.grid()->currentValue(QStringLiteral("rang")).toInt());
                EXPECT_EQ(line.designation,
                          sales.grid()->currentValue(QStringLiteral("designation")).toString());
                EXPECT_EQ(line.abcClass, sales.grid()->currentValue(QStringLiteral("classe")).toString());
                EXPECT_EQ(line.boxes, sales.grid()->currentValue(QStringLiteral("boites")).toLongLong());
                EXPECT_DOUBLE_EQ(line.share, sales.grid()->currentValue(QStringLiteral("part")).toDouble());
            }
            EXPECT_GT(report.sales.classAShare, 0);
            EXPECT_LE(report.sales.classAShare, 80);
        }

        // The observance page on the month's last day (of the period), its default twelve months.
        {
            clock::setFixed(QDateTime(p.month.last, QTime(12, 0)));
            AdherencePage adherence(&connection, nullptr);
            adherence.monthsChoice()->setCurrentIndex(
                adherence.monthsChoice()->findData(reportAdherenceMonths));
            adherence.compute();
            connection.close();
            clock::setFixed(QDateTime(today, QTime(12, 0)));
            EXPECT_EQ(report.chronic.adherenceText, adherence.summaryLabel()->text());
            EXPECT_GT(report.chronic.adherence.treatments, 0);
        }

        // The renewals page counts from the server's today: the month going on only, its 30-day
        // window holding the next month's first week.
        if (going) {
            ASSERT_LE(report.chronic.renewalsLast, today.addDays(30));
            RenewalsPage renewals(&connection, nullptr);
            renewals.windowChoice()->setCurrentIndex(renewals.windowChoice()->findData(30));
            renewals.overdueBox()->setChecked(false);
            renewals.compute();
            connection.close();
            int due = 0;
            qint64 dueBoxes = 0;
            for (int row = 0; row < renewals.grid()->shownRowCount(); ++row) {
                renewals.grid()->selectShownRow(row);
                const QDate day = renewals.grid()->currentValue(QStringLiteral("echeance")).toDate();
                if (day >= report.chronic.renewalsFirst && day <= report.chronic.renewalsLast) {
                    ++due;
                    dueBoxes += renewals.grid()->currentValue(QStringLiteral("qte")).toLongLong();
                }
            }
            EXPECT_EQ(report.chronic.renewals, due);
            EXPECT_EQ(report.chronic.renewalBoxes, dueBoxes);
            EXPECT_GT(due, 0) << "the demo has renewals due in the coming weeks";
        }
    }
}

// ---- The document ------------------------------------------------------------------------------

TEST_F(MonthReportTest, ThePdfHoldsTheTitleTheMonthEverySectionAndThePageNumbersAsTextAndDrawings)
{
    test::writeConfigFile("[VAELO_OFFICINE]\r\nSERVER=" + test::TestServer::get().host.toUtf8() +
                          "\r\nPORT=" + test::TestServer::get().port.toUtf8() +
                          "\r\n[DASHBOARD]\r\nFIRST=0\r\n[PHARMACIE]\r\nNOM=Pharmacie Élise Benamar\r\n");
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
    const Recap recap = prepareMonthReport(connection, month, today);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(recap.pdfPath.endsWith(QStringLiteral("/RAPPORT_") +
                                       month.toString(QStringLiteral("MM-yyyy")) + QStringLiteral(".pdf")));
    EXPECT_EQ(recap.report->pageSizeMm, QSizeF(210, 297)) << "A4 portrait";

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("rapport.pdf"));
    report::exportPdf(*recap.report, recap.pdfProperties, file);
    const QString text = pdfText(file);
    const int pages = recap.report->pageCount();
    ASSERT_GE(pages, 2);
    QStringList expected = {QStringLiteral("Rapport d'activité du mois"),
                            monthTitle(month),
                            QStringLiteral("Pharmacie Élise Benamar"),
                            QStringLiteral("Imprimé le ") + today.toString(QStringLiteral("dd/MM/yyyy")),
                            QStringLiteral("Le mois et l'année comparés à l'an dernier"),
                            QStringLiteral("Toutes les caisses"),
                            QStringLiteral("CNAS"),
                            QStringLiteral("CASNOS"),
                            QStringLiteral("Chiffre d'affaires jour par jour"),
                            QStringLiteral("Chiffre d'affaires des 13 derniers mois"),
                            month.toString(QStringLiteral("MM/yyyy")),
                            month.addYears(-1).toString(QStringLiteral("MM/yyyy")),
                            QStringLiteral("Les 20 produits les plus vendus du mois"),
                            QStringLiteral("Patients chroniques"),
                            QStringLiteral("Renouvellements dus du ")};
    for (int page = 1; page <= pages; ++page)
        expected << QStringLiteral("Page %1 / %2").arg(page).arg(pages);
    for (const QString &wanted : expected)
        EXPECT_TRUE(text.contains(wanted)) << wanted.toStdString() << "\n" << text.toStdString();

    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    check.waitForFinished(60000);
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    // The charts are drawings: the file holds no picture at all.
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    images.waitForFinished(60000);
    EXPECT_EQ(QString::fromUtf8(images.readAllStandardOutput()).trimmed().split(u'\n').size(), 2)
        << "only pdfimages' two heading lines";
    bool curve = false;
    for (const report::PreparedPage &page : recap.report->pages)
        curve = curve || std::any_of(page.lines.begin(), page.lines.end(),
                                     [](const report::PlacedLine &line) { return line.points.size() == 13; });
    EXPECT_TRUE(curve) << "the thirteen months as one line";
}

TEST_F(MonthReportTest, TheMonthsOfferedRunFromTheNewestInvoiceBackToTheOldestNewestFirst)
{
    const QStringList bounds = test::queryAsSuperuser(QStringLiteral(
        "SELECT MIN(DATE_FACT)::text FROM FACTURE UNION ALL SELECT MAX(DATE_FACT)::text FROM FACTURE"));
    const QDate oldest = QDate::fromString(bounds.value(0), Qt::ISODate);
    const QDate newest = std::min(QDate::fromString(bounds.value(1), Qt::ISODate), today);
    const std::vector<QDate> months = reportMonths(connection, today);
    EXPECT_FALSE(connection.isOpen());
    ASSERT_FALSE(months.empty());
    EXPECT_EQ(months.front(), QDate(newest.year(), newest.month(), 1));
    EXPECT_EQ(months.back(), QDate(oldest.year(), oldest.month(), 1));
    for (std::size_t i = 1; i < months.size(); ++i)
        EXPECT_EQ(months[i], months[i - 1].addMonths(-1));
}

} // namespace
} // namespace ordilux
