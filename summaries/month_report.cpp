/*
 * Lays out a month's activity report as an A4 portrait document through a report Composer, section
 * by section in page order: the title band, the fund comparison table, the day-by-day and
 * thirteen-month turnover charts, the best-selling products and the chronic patients. Each section
 * places boxes relative to the composer's current position and then advances it. MonthReport holds
 * the figures by reference, a locale for number texts and the composer with its styles;
 * layOutMonthReport builds one per layout. prepareMonthReport gathers the figures, lays them out
 * and pairs the result with the desktop PDF path and properties. reportMonths lists the invoiced
 * months, newest first.
 */
#include "summaries/month_report.h"

#include "core/desktop_services.h"
#include "core/formats.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/connection_guard.h"
#include "data/query.h"
#include "reports/report_charts.h"
#include "reports/report_composer.h"
#include "ui/charts/mark_texts.h"

namespace ordilux {

using report::BoxStyle;
using report::ChartLook;
using report::ChartPoint;
using report::ChartShape;
using report::Composer;

namespace {

// Indexed by QDate::month() − 1, so January is entry 0.
const char *const monthNames[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                  "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

const QColor navy(0, 0, 128);
const QColor sky(0, 204, 255);
const QColor headingGround(204, 255, 204);
const QColor fundGround(220, 255, 255);
const QColor rowRule(204, 244, 255);
const QColor growthUp(0, 120, 0);
const QColor growthDown(200, 0, 0);
const QColor grey(110, 110, 110);
const QColor barColour(0x82, 0x9B, 0xFE);       // the dashboard palette's first colour
const QColor highlightColour(0xFD, 0x85, 0x2F); // its orange: the current year
const QString reportAuthor = QStringLiteral("Ordilux® Extra");

// Page margin and footer height, in the composer's units; the tables' columns below add up to at
// most 190 of the width between the margins.
constexpr double margin = 10;
constexpr double footerHeight = 7;
constexpr double rowHeight = 4.6;
constexpr double figureRowHeight = 4.3; // the comparison's rows: both charts follow on the first page
constexpr double sectionGap = 5;

QString fundName(Fund fund)
{
    // Fund::All, and any value not listed in the switch, fall through to the all-funds text.
    switch (fund) {
    case Fund::Cnas:
        return QStringLiteral("CNAS");
    case Fund::Casnos:
        return QStringLiteral("CASNOS");
    case Fund::All:
        break;
    }
    return QStringLiteral("Toutes les caisses");
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

// The styles of the document, made once.
struct Styles
{
    explicit Styles(Composer &composer)
    {
        // Each style is registered on the composer, and the returned number is what boxes refer
        // to; by default, no fill and no shrinking.
        const auto make = [&](double size, bool bold, QColor colour, Qt::Alignment alignment,
                              QColor fill = QColor(), bool shrink = false) {
            BoxStyle style;
            style.pointSize = size;
            style.bold = bold;
            style.textColour = colour;
            style.alignment = alignment;
            style.fill = fill;
            style.shrinkToFit = shrink;
            return composer.addStyle(style);
        };
        BoxStyle band;
        band.pointSize = 18;
        band.bold = true;
        band.textColour = navy;
        band.fill = Qt::white;
        band.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        band.frameSides = report::FrameLeft | report::FrameTop;
        band.frameColour = sky;
        band.frameWidth = 1;
        title = composer.addStyle(band);
        // The month style reuses the title band's fill, frame colour and width, changing only
        // size, colour, alignment and sides framed.
        band.pointSize = 14;
        band.textColour = Qt::black;
        band.alignment = Qt::AlignCenter;
        band.frameSides = report::FrameLeft | report::FrameTop | report::FrameRight;
        month = composer.addStyle(band);
        // Rule styles carry only a fill: a text-less box in them draws a coloured bar.
        BoxStyle rule;
        rule.fill = sky;
        skyRule = composer.addStyle(rule);
        rule.fill = rowRule;
        thinRule = composer.addStyle(rule);
        rule.fill = grey;
        footerRule = composer.addStyle(rule);
        pharmacy = make(11, true, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
        printed = make(8, false, grey, Qt::AlignRight | Qt::AlignVCenter);
        heading = make(11, true, navy, Qt::AlignLeft | Qt::AlignVCenter);
        columnHeading = make(7, true, Qt::black, Qt::AlignRight | Qt::AlignVCenter, QColor(), true);
        columnHeadingLeft = make(7, true, Qt::black, Qt::AlignLeft | Qt::AlignVCenter, QColor(), true);
        columnHeadingCentre = make(7, true, Qt::black, Qt::AlignCenter, QColor(), true);
        BoxStyle ground;
        ground.fill = headingGround;
        headingStrip = composer.addStyle(ground);
        fund = make(8, true, navy, Qt::AlignLeft | Qt::AlignVCenter, fundGround);
        label = make(8, false, Qt::black, Qt::AlignLeft | Qt::AlignVCenter, QColor(), true);
        value = make(8, true, Qt::black, Qt::AlignRight | Qt::AlignVCenter, QColor(), true);
        valueCentre = make(8, true, Qt::black, Qt::AlignCenter, QColor(), true);
        up = make(8, true, growthUp, Qt::AlignRight | Qt::AlignVCenter, QColor(), true);
        down = make(8, true, growthDown, Qt::AlignRight | Qt::AlignVCenter, QColor(), true);
        note = make(8, false, Qt::black, Qt::AlignLeft | Qt::AlignVCenter, QColor(), true);
        caption = make(7, false, grey, Qt::AlignLeft | Qt::AlignVCenter);
        footer = make(7, false, grey, Qt::AlignLeft | Qt::AlignVCenter);
    }
    int title, month, skyRule, thinRule, footerRule, pharmacy, printed, heading, columnHeading,
        columnHeadingLeft, columnHeadingCentre, headingStrip, fund, label, value, valueCentre, up, down, note,
        caption, footer;
};

// One column of a table: its left edge and width from the left margin, and its style.
struct Column
{
    double left;
    double width;
};

class MonthReport
{
public:
    MonthReport(const MonthFigures &figures, const QLocale &locale)
        : m_figures(figures), m_locale(locale),
          m_composer(QStringLiteral("rapport_mensuel"), QPageSize(QPageSize::A4), QPageLayout::Portrait,
                     margin, QStringLiteral("Century Gothic"), footerHeight),
          m_styles(m_composer)
    {
    }

    report::PreparedReport layOut(const QString &pharmacy, const QDate &printedOn)
    {
        // The call order is the page order: each section starts where the previous one advanced
        // to.
        titleBand(pharmacy, printedOn);
        comparison();
        days();
        months();
        products();
        chronic();
        return m_composer.finish(QStringLiteral("Ordilux® – Rapport d'activité – ") +
                                     monthTitle(m_figures.month),
                                 m_styles.footer, m_styles.footerRule);
    }

private:
    QString amount(double v) const { return formats::amountText(v, m_locale); }
    QString count(double v) const { return formats::countText(v, m_locale); }
    QString percent(double v) const { return formats::formatFloat(QStringLiteral("#,##0.0 %"), v, m_locale); }

    void titleBand(const QString &pharmacy, const QDate &printedOn)
    {
        const double width = m_composer.width();
        m_composer.box(QRectF(0, 0, width, 12), QStringLiteral(" • Rapport d'activité du mois"),
                       m_styles.title);
        // The month box covers the right 62 of the title band, over the band's own frame and fill.
        m_composer.box(QRectF(width - 62, 0, 62, 12), monthTitle(m_figures.month), m_styles.month);
        // With no pharmacy name set, the line is left out and the space stays empty.
        if (!pharmacy.isEmpty())
            m_composer.box(QRectF(2, 12.5, width - 64, 7), pharmacy, m_styles.pharmacy);
        m_composer.box(QRectF(width - 62, 12.5, 62, 7), QStringLiteral("Imprimé le ") + dayText(printedOn),
                       m_styles.printed);
        m_composer.box(QRectF(0, 20, width, 0.8), QString(), m_styles.skyRule);
        // 20.8 covers the rule's bottom edge at 20 + 0.8, followed by the usual section gap.
        m_composer.advance(20.8 + sectionGap);
    }

    void heading(const QString &text, double keepWithIt)
    {
        // keep receives the heading's own 9 plus the height that must follow it, e.g. 9 + 3 × 4.6
        // = 22.8 for the comparison table.
        m_composer.keep(9 + keepWithIt);
        m_composer.box(QRectF(0, 0, m_composer.width(), 7), text, m_styles.heading);
        m_composer.box(QRectF(0, 7, m_composer.width(), 0.4), QString(), m_styles.skyRule);
        m_composer.advance(9);
    }

    void row(const std::vector<Column> &columns, const QStringList &texts, const std::vector<int> &styles,
             bool rule = true, double height = rowHeight)
    {
        // Each cell is inset 0.8 on both sides. texts.value gives an empty text when there are
        // fewer texts than columns, but styles is indexed directly and needs one entry per column.
        for (std::size_t i = 0; i < columns.size(); ++i)
            m_composer.box(QRectF(columns[i].left + 0.8, 0, columns[i].width - 1.6, height),
                           texts.value(qsizetype(i)), styles[i]);
        if (rule)
            m_composer.box(QRectF(0, height - 0.2, m_composer.width(), 0.2), QString(), m_styles.thinRule);
        m_composer.advance(height);
    }

    // Column headings on one light-green strip across the page.
    void headingRow(const std::vector<Column> &columns, const QStringList &texts,
                    const std::vector<int> &styles, double height = rowHeight)
    {
        // The strip is drawn first and the texts over it, without a rule.
        m_composer.box(QRectF(0, 0, m_composer.width(), height), QString(), m_styles.headingStrip);
        row(columns, texts, styles, false, height);
    }

    // A figure, its value a year before and the growth between them.
    void figureRow(const std::vector<Column> &columns, const QString &name, double nowMonth,
                   double beforeMonth, double nowYear, double beforeYear, bool isAmount)
    {
        // Seven cells: the name, then, for the month and then the year, the value now, the value a
        // year before and the growth.
        QStringList texts{name};
        std::vector<int> styles{m_styles.label};
        const auto add = [&](double now, double before) {
            texts << (isAmount ? amount(now) : count(now)) << (isAmount ? amount(before) : count(before));
            styles.push_back(m_styles.value);
            styles.push_back(m_styles.value);
            const std::optional<double> rate = growthRate(now, before);
            // A zero base shows a dash; a rate otherwise shows its sign, e.g. 120 against 100 →
            // +20.00 %, with the locale's separators.
            texts << (rate ? formats::formatFloat(QStringLiteral("+#0.00%;-#0.00%;0.00%"), *rate, m_locale)
                           : QStringLiteral("–"));
            // No rate, or zero growth, stays in the plain value style; a rise goes green and a
            // fall red.
            styles.push_back(!rate || *rate == 0 ? m_styles.value : *rate > 0 ? m_styles.up : m_styles.down);
        };
        add(nowMonth, beforeMonth);
        add(nowYear, beforeYear);
        row(columns, texts, styles, true, figureRowHeight);
    }

    void comparison()
    {
        const ReportPeriods &p = m_figures.periods;
        heading(QStringLiteral("Le mois et l'année comparés à l'an dernier"), 3 * rowHeight);
        // The month's three columns run from 36 to 109 and the year's from 113 to 186, leaving a
        // gap of 4 between the two groups.
        const std::vector<Column> columns = {{0, 36},   {36, 28},  {64, 28}, {92, 17},
                                             {113, 28}, {141, 28}, {169, 17}};
        const auto span = [](const DaySpan &s) {
            // The first day shows without its year and the last with it, e.g. 01/03 – 15/03/2024.
            return s.first.toString(QStringLiteral("dd/MM")) + QStringLiteral(" – ") + dayText(s.last);
        };
        const int h = m_styles.columnHeading;
        // The upper heading spans each group: 36 + 73 = 109 and 113 + 73 = 186.
        headingRow({{0, 36}, {36, 73}, {113, 73}},
                   {QString(), QStringLiteral("Le mois"), QStringLiteral("Depuis le 1er janvier")},
                   {m_styles.columnHeadingLeft, m_styles.columnHeadingCentre, m_styles.columnHeadingCentre},
                   figureRowHeight);
        headingRow(columns,
                   {QString(), span(p.month), span(p.monthBefore), QStringLiteral("Évolution"),
                    span(p.yearToDate), span(p.yearToDateBefore), QStringLiteral("Évolution")},
                   {m_styles.columnHeadingLeft, h, h, h, h, h, h}, figureRowHeight);
        for (const FundFigures &fund : m_figures.funds) {
            // Seven rows are kept together: the fund's band and its six figure rows.
            m_composer.keep(7 * figureRowHeight);
            // The band starts 0.3 down, leaving a thin gap under the previous fund's last rule.
            m_composer.box(QRectF(0, 0.3, m_composer.width(), figureRowHeight - 0.3),
                           QStringLiteral(" ") + fundName(fund.fund), m_styles.fund);
            m_composer.advance(figureRowHeight);
            const PeriodFigures &m = fund.month, &mb = fund.monthBefore, &y = fund.yearToDate,
                                &yb = fund.yearToDateBefore;
            figureRow(columns, QStringLiteral("Chiffre d'affaires"), m.turnover, mb.turnover, y.turnover,
                      yb.turnover, true);
            figureRow(columns, QStringLiteral("Factures"), double(m.invoices), double(mb.invoices),
                      double(y.invoices), double(yb.invoices), false);
            figureRow(columns, QStringLiteral("Assurés"), double(m.insured), double(mb.insured),
                      double(y.insured), double(yb.insured), false);
            figureRow(columns, QStringLiteral("Boîtes"), double(m.boxes), double(mb.boxes), double(y.boxes),
                      double(yb.boxes), false);
            figureRow(columns, QStringLiteral("Majorations"), m.surcharges, mb.surcharges, y.surcharges,
                      yb.surcharges, true);
            figureRow(columns, QStringLiteral("Facture moyenne"), m.averageInvoice, mb.averageInvoice,
                      y.averageInvoice, yb.averageInvoice, true);
        }
        m_composer.advance(sectionGap);
    }

    ChartLook look(ChartShape shape, bool marks) const
    {
        ChartLook look;
        look.shape = shape;
        look.colour = barColour;
        look.highlight = highlightColour;
        look.axisText = [this](double v) { return count(v); };
        // Value marks are only given to charts asked for them; here, only the thirteen-month line.
        if (marks)
            look.markText = [this](double v) {
                return charts::valueMark(charts::monthlyTurnoverMark, v, m_locale);
            };
        return look;
    }

    void days()
    {
        constexpr double chartHeight = 50;
        heading(QStringLiteral("Chiffre d'affaires jour par jour"), chartHeight);
        std::vector<ChartPoint> points;
        // The chart always has one bar per calendar day. Days after the period's end have no entry
        // in figures.days and keep the point's default value.
        const int shown = m_figures.month.daysInMonth();
        for (int day = 1; day <= shown; ++day) {
            ChartPoint point;
            point.label = QString::number(day);
            const std::size_t index = std::size_t(day - 1);
            if (index < m_figures.days.size())
                point.value = m_figures.days[index].turnover;
            points.push_back(point);
        }
        report::placeChart(m_composer, chartHeight, points, look(ChartShape::Bars, false));
        m_composer.advance(sectionGap);
    }

    void months()
    {
        constexpr double chartHeight = 52;
        constexpr double captionHeight = 4;
        heading(QStringLiteral("Chiffre d'affaires des 13 derniers mois"), chartHeight + captionHeight);
        std::vector<ChartPoint> points;
        for (std::size_t i = 0; i < m_figures.months.size(); ++i) {
            const MonthTurnover &month = m_figures.months[i];
            // The first and last of the thirteen months, the same month a year apart, are flagged
            // for the highlight colour named in the caption.
            points.push_back(ChartPoint{month.month.toString(QStringLiteral("MM/yyyy")), month.turnover,
                                        i == 0 || i + 1 == m_figures.months.size()});
        }
        report::placeChart(m_composer, chartHeight, points, look(ChartShape::Line, true));
        // The month's name is the first word of its title, lowercased: Mars 2024 → mars.
        const QString monthName = monthTitle(m_figures.month).section(u' ', 0, 0).toLower();
        m_composer.box(QRectF(22, 0, m_composer.width() - 22, captionHeight),
                       QStringLiteral("En orange : %1 %2 et %1 %3.")
                           .arg(monthName)
                           .arg(m_figures.month.year() - 1)
                           .arg(m_figures.month.year()),
                       m_styles.caption);
        m_composer.advance(captionHeight + sectionGap);
    }

    void products()
    {
        const SalesFigures &sales = m_figures.sales;
        heading(QStringLiteral("Les 20 produits les plus vendus du mois"), 3 * rowHeight);
        const std::vector<Column> columns = {{0, 10},   {10, 72},  {82, 42}, {124, 16},
                                             {140, 26}, {166, 14}, {180, 10}};
        const int h = m_styles.columnHeading, v = m_styles.value, l = m_styles.label;
        headingRow(columns,
                   {QStringLiteral("Rang"), QStringLiteral("Désignation"), QStringLiteral("DCI"),
                    QStringLiteral("Boîtes"), QStringLiteral("Montant"), QStringLiteral("Part"),
                    QStringLiteral("Classe")},
                   {m_styles.columnHeadingCentre, m_styles.columnHeadingLeft, m_styles.columnHeadingLeft, h,
                    h, h, m_styles.columnHeadingCentre});
        for (const ProductLine &line : sales.best) {
            // One row is kept per product line, so lines follow each other across pages.
            m_composer.keep(rowHeight);
            row(columns,
                {QString::number(line.rank), line.designation, line.dci, count(double(line.boxes)),
                 amount(line.amount), formats::formatFloat(QStringLiteral("#0.00 %"), line.share, m_locale),
                 line.abcClass},
                {m_styles.valueCentre, l, l, v, v, v, m_styles.valueCentre});
        }
        // A month without sales shows one note across the page instead of an empty table.
        if (sales.best.empty())
            row({{0, m_composer.width()}}, {QStringLiteral("Aucune vente ce mois-ci")}, {m_styles.note});
        // Room for the two notes that follow is kept together, after a gap of 1.
        m_composer.keep(2 * rowHeight);
        m_composer.advance(1);
        row({{0, m_composer.width()}},
            {QStringLiteral("Classe A : %1 produit(s) sur %2, soit %3 du montant des lignes du mois")
                 .arg(count(double(sales.classA)), count(double(sales.products)),
                      percent(sales.classAShare))},
            {m_styles.note}, false);
        row({{0, m_composer.width()}}, {sales.summary}, {m_styles.note}, false);
        m_composer.advance(sectionGap);
    }

    void chronic()
    {
        const ChronicFigures &c = m_figures.chronic;
        heading(QStringLiteral("Patients chroniques"), 7 * rowHeight);
        const std::vector<Column> columns = {{0, 120}, {120, 40}};
        const int l = m_styles.label, v = m_styles.value;
        headingRow({{0, m_composer.width()}},
                   {QStringLiteral("Observance au %1, sur les %2 derniers mois, toutes caisses")
                        .arg(dayText(m_figures.periods.month.last))
                        .arg(c.months)},
                   {m_styles.columnHeadingLeft});
        const AdherenceSummary &a = c.adherence;
        row(columns, {QStringLiteral("Traitements chroniques"), count(a.treatments)}, {l, v});
        row(columns,
            {QStringLiteral("Part des traitements observants"),
             percent(a.treatments ? 100.0 * a.observant / a.treatments : 0.0)},
            {l, v});
        row(columns, {QStringLiteral("Traitements interrompus"), count(a.interrupted)}, {l, v});
        // A missing median rate shows as 0.
        row(columns, {QStringLiteral("Observance médiane"), percent(a.medianRate.value_or(0))}, {l, v});
        m_composer.advance(3);
        headingRow({{0, m_composer.width()}},
                   {QStringLiteral("Renouvellements dus du %1 au %2, toutes caisses")
                        .arg(dayText(c.renewalsFirst), dayText(c.renewalsLast))},
                   {m_styles.columnHeadingLeft});
        row(columns, {QStringLiteral("Renouvellements"), count(c.renewals)}, {l, v});
        row(columns, {QStringLiteral("Boîtes à prévoir"), count(double(c.renewalBoxes))}, {l, v});
    }

    const MonthFigures &m_figures;
    const QLocale m_locale;
    Composer m_composer;
    Styles m_styles;
};

} // namespace

QString pharmacyName()
{
    // Read from the settings and trimmed; empty when not set, in which case the title band leaves
    // the line out.
    return settings::readString(QStringLiteral("PHARMACIE"), QStringLiteral("NOM"), QString()).trimmed();
}

QString monthTitle(const QDate &month)
{
    // Titles in French with the year, e.g. any day of March 2024 → Mars 2024.
    return QString::fromUtf8(monthNames[month.month() - 1]) + u' ' + QString::number(month.year());
}

std::shared_ptr<const report::PreparedReport> layOutMonthReport(const MonthFigures &figures,
                                                                const QString &pharmacy,
                                                                const QDate &printedOn, const QLocale &locale)
{
    // A fresh MonthReport is built for each layout; it holds the figures only by reference during
    // the call.
    MonthReport report(figures, locale);
    return std::make_shared<const report::PreparedReport>(report.layOut(pharmacy, printedOn));
}

QString monthReportPdfPath(const QDate &month)
{
    // A file on the desktop named after the month, e.g. March 2024 → RAPPORT_03-2024.pdf.
    return specialFolder(SpecialFolder::Desktop) + QStringLiteral("/RAPPORT_") +
           month.toString(QStringLiteral("MM-yyyy")) + QStringLiteral(".pdf");
}

report::PdfProperties monthReportPdfProperties(const QDate &month)
{
    report::PdfProperties properties;
    properties.title = QStringLiteral("Rapport d'activité - ") + monthTitle(month);
    // Author, subject and producer all carry the same text; the creator is the report engine's
    // name.
    properties.author = reportAuthor;
    properties.subject = reportAuthor;
    properties.producer = reportAuthor;
    properties.creator = report::engineName();
    return properties;
}

Recap prepareMonthReport(Connection &connection, const QDate &month, const QDate &today,
                         const RefreshFigures *run)
{
    // `today` also serves as the print date, and the path and title use the month's first day.
    const MonthFigures figures = gatherMonthFigures(connection, month, today, run);
    return Recap{layOutMonthReport(figures, pharmacyName(), today), monthReportPdfPath(figures.month),
                 monthReportPdfProperties(figures.month)};
}

std::vector<QDate> reportMonths(Connection &connection, const QDate &today)
{
    // The connection is closed on leaving, also when the statement throws.
    const ConnectionCloser closer(connection);
    Query query(connection);
    query.loadTemplate(QStringLiteral("invoice_months"));
    query.open();
    const QDate oldest = QDate::fromString(query.fieldText(QStringLiteral("PREMIER")), Qt::ISODate);
    QDate newest = QDate::fromString(query.fieldText(QStringLiteral("DERNIER")), Qt::ISODate);
    query.close();
    std::vector<QDate> months;
    // With no readable first or last invoice date, there is no month to offer.
    if (!oldest.isValid() || !newest.isValid())
        return months;
    // Future invoice dates are cut back to today. If today falls before the oldest month, the loop
    // below adds nothing.
    newest = std::min(newest, today);
    // Months go from the newest back to the oldest, both included: invoices from 20/11/2023 to
    // 03/02/2024 give 01/02/2024, 01/01/2024, 01/12/2023 and 01/11/2023.
    for (QDate month(newest.year(), newest.month(), 1); month >= QDate(oldest.year(), oldest.month(), 1);
         month = month.addMonths(-1))
        months.push_back(month);
    return months;
}

} // namespace ordilux
