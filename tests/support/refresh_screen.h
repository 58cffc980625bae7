#pragma once
// Every page the whole refresh run fills, on a working connection of its own to the test server.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "analytics/refresh_run.h"
#include "data/connection.h"
#include "tests/support/testdb.h"
#include "ui/charts/chart_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace ordilux::test {

// Everything a run can write into a page, one line per control, in a stable order.
inline QStringList screenLines(const QWidget &root)
{
    QStringList lines;
    const auto named = [](const QObject *object) { return object->objectName(); };
    for (const charts::ChartView *chart : root.findChildren<charts::ChartView *>()) {
        for (int series = 0; series < chart->seriesCount(); ++series) {
            QString line =
                named(chart) + QStringLiteral("[%1] ").arg(series) + chart->seriesTitle(series) + u':';
            for (int i = 0; i < chart->pointCount(series); ++i)
                line += u' ' + chart->point(series, i).label + u'=' +
                        QString::number(chart->point(series, i).value, 'g', 17) + u'@' +
                        chart->pointColor(series, i).name();
            line += QStringLiteral(" (from %1)").arg(chart->firstVisible());
            lines << line;
        }
    }
    for (const QLabel *label : root.findChildren<QLabel *>())
        lines << named(label) + QStringLiteral(" label: ") + label->text();
    for (const QComboBox *box : root.findChildren<QComboBox *>())
        lines << named(box) + QStringLiteral(" choice: ") + box->currentText();
    for (const QAbstractButton *button : root.findChildren<QAbstractButton *>())
        lines << named(button) + QStringLiteral(" button: ") + button->text() +
                     (button->isChecked() ? u'*' : u' ');
    return lines;
}

struct RefreshScreen
{
    RefreshScreen()
    {
        connection.setServer(TestServer::get().host);
        connection.setPort(TestServer::get().port);
    }
    RefreshTargets targets() { return RefreshTargets{tiles, &monthly, {&allFunds, &cnas, &casnos}}; }

    Connection connection{QStringLiteral("FDConnection1")};
    DayAndBatchTiles tiles;
    MonthlyCharts monthly{&connection};
    FundPage allFunds{Fund::All, &connection};
    FundPage cnas{Fund::Cnas, &connection};
    FundPage casnos{Fund::Casnos, &connection};
};

// The periods fixture in schema `<prefix>_periods`, and in `<prefix>_run_fails` the same with one
// invoice more in December of last year and no right to read the boxes (the invoice lines): a run
// on the latter fails at the month comparison's box statement.
inline void loadRefreshFixtures(const QString &prefix)
{
    const QString periods = prefix + QStringLiteral("_periods");
    const QString runFails = prefix + QStringLiteral("_run_fails");
    loadFixture(periods, QStringLiteral("analytics_periods.sql"));
    loadFixture(runFails, QStringLiteral("analytics_periods.sql"));
    execAsSuperuser(
        QStringLiteral("INSERT INTO %1.facture (NUM_FACT, DATE_FACT, CODE_CENTRE, CODE_CENTRE_AS, "
                       "NUM_ASSURE, RANG_AD, MONT_FACT) VALUES ('P9', make_date(EXTRACT(YEAR FROM "
                       "CURRENT_DATE)::int - 1, 12, 2), '16001', '16001', '000000000003', '00', 30.00);"
                       "REVOKE SELECT ON %1.detail_fact FROM pharm;")
            .arg(runFails));
}

} // namespace ordilux::test
