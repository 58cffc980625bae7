#pragma once
// Every page the whole refresh run fills, on a working connection of its own to the test server.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "analytics/refresh_run.h"
#include "data/connection.h"
#include "tests/support/testdb.h"

namespace ordilux::test {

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
