// The invoice recaps against a large demo database: the biggest current batch and the busiest of
// the eight tile days. See bench/README.md ("Recaps").
//
// For each: the recap query alone (the data arriving), the click to the first preview page
// painted (query, layout, first page drawn), the PDF written after that (drawn, finished by
// qpdf, written atomically), and psql fetching the same expanded statement over one connection.
#include "data/connection.h"
#include "data/query.h"
#include "reports/pdf_export.h"
#include "reports/recap.h"
#include "reports/report_preview.h"

#include "bench/bench_env.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace ordilux;

namespace {

using bench::median;

// Shared state that main fills in before any benchmark runs; dir holds the password file, the
// statement file and the PDF, and all of them are removed when Setup goes out of scope at the end
// of main.
struct Setup
{
    QString host;
    QString port;
    QTemporaryDir dir;
    QString passFile;
    // The two recap kinds are chosen in main from the database itself; the invoice counts
    // alongside them are only reported as counters.
    RecapKind batch{};
    RecapKind day{};
    qint64 batchInvoices = 0;
    qint64 dayInvoices = 0;
};
// Points at main's stack Setup and stays null until main assigns it, so the benchmarks must only
// run after that assignment.
Setup *setup = nullptr;

void configure(Connection &connection)
{
    connection.setServer(setup->host);
    connection.setPort(setup->port);
    connection.setPassFile(setup->passFile);
}

QString runPsql(const QString &file)
{
    return bench::runPsql(setup->host, setup->port, setup->passFile, file);
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so 524288 gives 512 MB; the figure is the peak of the
    // whole process so far, so the second benchmark's value also covers the first's peak.
    return double(usage.ru_maxrss) / 1024.0;
}

// Each iteration runs the four sides in a fixed order (query, first page, PDF, psql) and the
// counters are medians over the iterations.
void recap(benchmark::State &state, const RecapKind &kind, qint64 invoices)
{
    Connection connection(QStringLiteral("FDConnection1"));
    configure(connection);
    Query query(connection);
    query.loadTemplate(QStringLiteral("fdquery1"));
    query.setMacro(QStringLiteral("Where"), QString::fromUtf8(kind.where));
    query.setMacro(QStringLiteral("OrderBy"), QString::fromUtf8(kind.orderBy));
    // Written once before the loop with a trailing semicolon, so psql runs exactly the expanded
    // text the query sends.
    const QString statementFile = setup->dir.filePath(QStringLiteral("recap.sql"));
    {
        QFile file(statementFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::exit(3);
        file.write((query.expandedText().trimmed() + QStringLiteral(";\n")).toUtf8());
    }

    report::ReportPreview preview;
    preview.resize(1400, 850);
    QImage screen(preview.size(), QImage::Format_ARGB32_Premultiplied);
    const QString pdfPath = setup->dir.filePath(QStringLiteral("recap.pdf"));

    std::vector<double> queryMs, firstPageMs, pdfMs, psqlMs;
    int pages = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        // The data arriving: the query alone.
        timer.start();
        query.open();
        queryMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Each iteration's query timing then starts from a closed query and a closed connection.
        query.close();
        connection.close();

        // The click to the first page on screen.
        timer.start();
        // prepareRecap runs inside the first-page timing, so that figure includes fetching the
        // data again; the "apres_donnees_ms" counter subtracts the median query time to isolate
        // the layout and drawing.
        Recap prepared = prepareRecap(query, kind, QDate::currentDate());
        preview.setReport(prepared.report);
        preview.render(&screen);
        firstPageMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Overwritten on every iteration, so the count reported is the one from the last
        // iteration.
        pages = prepared.report->pageCount();

        // Then the PDF written.
        timer.start();
        report::exportPdf(*prepared.report, prepared.pdfProperties, pdfPath);
        pdfMs.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.start();
        const QString error = runPsql(statementFile);
        // A psql failure skips the whole benchmark; returning here leaves every counter unset.
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        psqlMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double q = median(queryMs), first = median(firstPageMs), pdf = median(pdfMs), psql = median(psqlMs);
    state.counters["factures"] = double(invoices);
    state.counters["pages"] = pages;
    state.counters["requete_ms"] = q;
    state.counters["psql_ms"] = psql;
    // Guarded against a zero psql time; for example, a 120 ms query against 100 ms in psql gives
    // 1.2.
    state.counters["requete_sur_psql"] = psql > 0 ? q / psql : 0;
    state.counters["premiere_page_ms"] = first;
    // For example, 900 ms to the first page minus a 300 ms query leaves 600 ms after the data
    // arrived.
    state.counters["apres_donnees_ms"] = first - q;
    state.counters["pdf_ms"] = pdf;
    // For example, 40 pages written in 2000 ms give 20 pages per second.
    state.counters["pages_par_s_pdf"] = pdf > 0 ? pages / (pdf / 1000.0) : 0;
    state.counters["memoire_pic_mo"] = peakMegabytes();
}

void BM_BiggestBatchRecap(benchmark::State &state)
{
    recap(state, setup->batch, setup->batchInvoices);
}
void BM_BusiestDayRecap(benchmark::State &state)
{
    recap(state, setup->day, setup->dayInvoices);
}

// Five fixed iterations on wall time, since much of the work happens in the server and in psql
// rather than on this process's CPU.
BENCHMARK(BM_BiggestBatchRecap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BusiestDayRecap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform so the widgets can be created without a display, unless
    // the caller already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Setup shared;
    setup = &shared;
    shared.host = bench::requiredEnv("ORDILUX_TEST_PGHOST");
    shared.port = bench::requiredEnv("ORDILUX_TEST_PGPORT");
    const QString password = bench::requiredEnv("ORDILUX_TEST_PHARM_PASSWORD");
    shared.passFile = shared.dir.filePath(QStringLiteral("pgpass.conf"));
    // Exit code 3 matches the exit used when the statement file cannot be written.
    if (!bench::writePassFile(shared.passFile, password))
        return 3;
    {
        // The biggest current batch and the busiest tile day of the database.
        Connection connection(QStringLiteral("FDConnection1"));
        configure(connection);
        Query query(connection);
        // Counts the invoices that match a centre on batch number and on the first character of
        // the centre code, grouped by that character, and keeps the largest group.
        query.setText(
            QStringLiteral("SELECT LEFT(F.CODE_CENTRE,1) FUND, COUNT(*) N FROM FACTURE F JOIN CENTRE C "
                           "ON F.NUM_BORD = C.NUM_BORD AND LEFT(F.CODE_CENTRE,1) = LEFT(C.CODE_CENTRE,1) "
                           "GROUP BY 1 ORDER BY 2 DESC LIMIT 1"));
        query.open();
        const QString fund = query.fieldText(QStringLiteral("FUND"));
        // An empty result falls back to fund '1'.
        shared.batch = recapKindForFund(fund.isEmpty() ? u'1' : fund.at(0));
        shared.batchInvoices = query.fieldInt(QStringLiteral("N"));
        // Looks only at the last eight days, CURRENT_DATE-7 through today inclusive, so BACK
        // ranges from 0 to 7; for example, yesterday gives 1.
        query.setText(QStringLiteral("SELECT CURRENT_DATE - DATE_FACT::date BACK, COUNT(*) N FROM FACTURE "
                                     "WHERE DATE_FACT::date BETWEEN CURRENT_DATE-7 AND CURRENT_DATE "
                                     "GROUP BY 1 ORDER BY 2 DESC LIMIT 1"));
        query.open();
        shared.day = recapKindForDay(int(query.fieldInt(QStringLiteral("BACK"))));
        shared.dayInvoices = query.fieldInt(QStringLiteral("N"));
        query.close();
        std::printf("Plus gros bordereau en cours : caisse %s, %lld factures ; journée la plus chargée : "
                    "J-%d, %lld factures\n",
                    shared.batch.fundLabel, static_cast<long long>(shared.batchInvoices), shared.day.daysBack,
                    static_cast<long long>(shared.dayInvoices));
    }
    benchmark::RunSpecifiedBenchmarks();
    // Reports the peak over the whole process, covering both benchmarks.
    std::printf("Mémoire au pic du processus : %.0f Mo\n", peakMegabytes());
    return 0;
}
