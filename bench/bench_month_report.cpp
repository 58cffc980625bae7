// The month's activity report as the pharmacist meets it: right after a whole refresh run (the
// login's, with its sessions), which ends with the working connection closed and has filled the
// server's buffers with other pages. From "Aperçu" to the report's first page painted on the
// preview, and from "PDF" to the file written, the report taking what it can from the run's
// figures as the window gives them; next to psql sending the report's statements (the very texts
// the program sent, caught on its connection, with the pages' session settings) over one
// connection, also right after a run. Targets at demo scale 7: 3 s and 4 s.
#include "bench/bench_env.h"
#include "bench/refresh_pages.h"
#include "core/clock.h"
#include "reports/pdf_export.h"
#include "reports/report_preview.h"
#include "summaries/month_report.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace ordilux {
namespace {

bench::PageBenchServer *server = nullptr;

// The statements the report sends for a month, caught on the connection, with the session settings
// the pages send them with, for psql.
QString psqlFileOf(Connection &connection, const QDate &month, const QDate &today, const RefreshFigures *run,
                  const QString &name)
{
    QString text;
    connection.setStatementObserver([&text](const SentStatement &sent, qint64) {
        QStringList values;
        for (const QByteArray &value : sent.values)
            values << QString::fromUtf8(value);
        QString statement = QString::fromUtf8(sent.text);
        for (qsizetype i = values.size(); i > 0; --i)
            statement.replace(QStringLiteral("$%1").arg(i),
                              QLatin1Char('\'') + QString(values.at(i - 1)).replace(u'\'', QStringLiteral("''")) +
                                  QLatin1Char('\''));
        text += statement.trimmed() + QStringLiteral(";\n");
    });
    prepareMonthReport(connection, month, today, run);
    connection.setStatementObserver({});
    QFile file(QDir::temp().filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return file.fileName();
}

void BM_MonthReport(benchmark::State &state, int monthsBack)
{
    Connection connection(QStringLiteral("FDConnection1"));
    server->connect(connection);
    bench::RefreshPages refreshed(connection);
    const QDate today = clock::today();
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-monthsBack);
    std::shared_ptr<const RefreshFigures> run;
    const RefreshOptions options{refreshSessionCount(), {},
                                 [&run](std::shared_ptr<const RefreshFigures> kept) { run = std::move(kept); }};
    runRefresh(refreshed.targets(), connection, [](const QString &) {}, options);
    const QString file =
        psqlFileOf(connection, month, today, run.get(), QStringLiteral("ordilux_bench_month_report.sql"));
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("rapport.pdf"));
    report::ReportPreview preview;
    preview.resize(1200, 900);
    preview.show();

    std::vector<double> previewMs, pdfMs, psqlMs;
    int pages = 0;
    QElapsedTimer timer;
    int turn = 0;
    for (auto _ : state) {
        for (int side = 0; side < 3; ++side) {
            const int which = (side + turn) % 3;
            runRefresh(refreshed.targets(), connection, [](const QString &) {}, options);
            timer.start();
            if (which == 0) {
                const Recap recap = prepareMonthReport(connection, month, today, run.get());
                preview.setReport(recap.report);
                preview.viewport()->repaint();
                previewMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                pages = recap.report->pageCount();
            } else if (which == 1) {
                const Recap recap = prepareMonthReport(connection, month, today, run.get());
                report::exportPdf(*recap.report, recap.pdfProperties, pdf);
                pdfMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            } else {
                const QString error = server->runPsql(file);
                if (!error.isEmpty()) {
                    state.SkipWithError(error.toStdString().c_str());
                    return;
                }
                psqlMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        ++turn;
    }
    const double p = bench::median(previewMs), d = bench::median(pdfMs), q = bench::median(psqlMs);
    state.counters["apercu_ms"] = p;
    state.counters["pdf_ms"] = d;
    state.counters["psql_ms"] = q;
    state.counters["rapport_apercu"] = q > 0 ? p / q : 0;
    state.counters["rapport_pdf"] = q > 0 ? d / q : 0;
    state.counters["pages"] = pages;
    state.counters["charge"] = bench::loadAverage();
}

} // namespace
} // namespace ordilux

int main(int argc, char **argv)
{
    using namespace ordilux;
    bench::PageBenchServer shared;
    if (!shared.ready())
        return 3;
    server = &shared;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The dialog's month (the one before today's), and last year's December: its year to date is a
    // whole year.
    benchmark::RegisterBenchmark("BM_MonthReport/mois_precedent", BM_MonthReport, 1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    const int decemberBack = clock::today().month();
    benchmark::RegisterBenchmark("BM_MonthReport/decembre_dernier", BM_MonthReport, decemberBack)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
