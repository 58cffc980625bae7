// The two look-ups against a large demo database: from Enter to the rows shown in the grid (and
// from opening a beneficiary's detail panel to its history shown), next to psql running the same
// expanded statement and psql running the text it replaced (tests/fixtures/*_reference.sql);
// then sorting and filtering a large result in the grid. See bench/README.md ("Look-ups").
//
// Each program iteration runs the window's own search (the statement on the open working
// connection, the grid filled and painted); each psql iteration starts psql, which connects once
// and runs the statement with the search text written in as a literal.
#include "bench/bench_env.h"
#include "bench/refresh_pages.h"
#include "data/connection.h"
#include "data/query.h"
#include "lookups/insured_lookup.h"
#include "lookups/lookup_search.h"
#include "lookups/traceability_lookup.h"
#include "ui/grid/data_grid.h"
#include "ui/grid/query_grid_source.h"
#include "ui/search_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ordilux;

namespace {

using bench::median;

struct Setup
{
    QString host;
    QString port;
    QString password;
    QTemporaryDir dir;
    QString passFile;
};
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

// The statement psql runs: the query's text as the program sends it, its parameters written in.
QString psqlFile(const QString &name, const Query &query)
{
    return bench::writePsqlFile(setup->dir.filePath(name + QStringLiteral(".sql")), query.statementToSend());
}

enum class Lookup
{
    Insured,
    History,
    PartWords,
    WholeWords
};

// The text a look-up statement replaced, kept beside the tests as their reference.
QString referenceText(const QString &name)
{
    QFile file(QStringLiteral(ORDILUX_SOURCE_DIR "/tests/fixtures/") + name +
               QStringLiteral("_reference.sql"));
    if (!file.open(QIODevice::ReadOnly))
        std::exit(3);
    return QString::fromUtf8(file.readAll());
}

// A session setting tried for speed only; empty: the server's defaults.
void applySetting(Connection &connection, const char *setting)
{
    if (!*setting)
        return;
    Query set(connection);
    set.setText(QString::fromLatin1(setting));
    set.open();
}

// When a search is measured: on a server that has just answered the same search (warm), or as a
// pharmacist meets it, right after a whole refresh run (the program's, with its sessions), which
// ends with the working connection closed and has filled the server's buffers with other pages.
enum class Moment
{
    Warm,
    AfterRefresh
};

// Enter in the search box to the rows painted (or the detail panel opened to the history
// painted), psql with the same statement and psql with the replaced text, in turns; counters are
// the medians and the ratios. The insured look-up paints a long list's first rows before the
// rest come: Enter to that first paint is counted apart. After a refresh run, each side follows a
// run of its own, and the replaced text is left out but for the insured look-up (a run takes
// some twenty seconds).
void paired(benchmark::State &state, Lookup kind, const QString &typed, const char *setting, Moment moment)
{
    Connection connection(QStringLiteral("FDConnection1"));
    configure(connection);
    applySetting(connection, setting);
    std::unique_ptr<bench::RefreshPages> refreshed;
    if (moment == Moment::AfterRefresh)
        refreshed = std::make_unique<bench::RefreshPages>(connection);
    Query list(connection), history(connection), reference(connection);
    QWidget host;
    host.resize(1400, 800);
    std::unique_ptr<InsuredLookup> insured;
    std::unique_ptr<TraceabilityLookup> traceability;
    SearchBox *box = nullptr;
    grid::DataGrid *grid = nullptr;
    QString file, referenceFile;
    if (kind == Lookup::Insured || kind == Lookup::History) {
        list.loadTemplate(QStringLiteral("fdquery2"));
        history.loadTemplate(QStringLiteral("fdquery4"));
        insured = std::make_unique<InsuredLookup>(list, history, &host);
        box = insured->searchBox();
        grid = insured->resultGrid();
        const lookup::InsuredSearch wanted = lookup::insuredSearch(typed).value();
        list.setParam(QStringLiteral("A"), wanted.pattern);
        list.setParam(QStringLiteral("NUMBER"), wanted.number);
        list.setParam(QStringLiteral("RANK"), wanted.rank);
        reference.setText(referenceText(QStringLiteral("fdquery2")));
        reference.setParam(QStringLiteral("A"), wanted.pattern);
        file = psqlFile(QStringLiteral("insured"), list);
        referenceFile = psqlFile(QStringLiteral("insured_reference"), reference);
    } else {
        list.loadTemplate(QStringLiteral("fdquery3"));
        traceability = std::make_unique<TraceabilityLookup>(list, &host);
        traceability->wholeWords()->setChecked(kind == Lookup::WholeWords);
        box = traceability->searchBox();
        grid = traceability->grid();
        const lookup::MedicineSearch search =
            lookup::medicineSearch(typed, kind == Lookup::WholeWords).value();
        list.setMacro(QStringLiteral("SEARCH"), search.match);
        list.setParam(QStringLiteral("A"), search.pattern);
        reference.setText(referenceText(QStringLiteral("fdquery3")));
        reference.setMacro(QStringLiteral("SEARCH"), search.match);
        reference.setParam(QStringLiteral("A"), search.pattern);
        file = psqlFile(QStringLiteral("medicine"), list);
        referenceFile = psqlFile(QStringLiteral("medicine_reference"), reference);
    }
    host.show();
    box->setText(typed);
    if (kind == Lookup::History) {
        // The busiest beneficiary found: the history of the first row once sorted by invoices.
        insured->search();
        grid->sortByGridColumn(7, Qt::DescendingOrder);
        grid->selectShownRow(0);
        const QString insuredNumber = grid->currentValue(QStringLiteral("n_assure")).toString();
        history.setParam(QStringLiteral("AD"), insuredNumber);
        reference.setText(referenceText(QStringLiteral("fdquery4")));
        reference.setParam(QStringLiteral("AD"), insuredNumber);
        file = psqlFile(QStringLiteral("history"), history);
        referenceFile = psqlFile(QStringLiteral("history_reference"), reference);
        grid = insured->historyGrid();
    }

    std::vector<double> programMs, firstRowsMs, psqlMs, referenceMs;
    QElapsedTimer timer;
    double firstPaint = -1;
    if (kind == Lookup::Insured)
        QObject::connect(insured.get(), &InsuredLookup::firstRowsShown,
                         [&] { firstPaint = double(timer.nsecsElapsed()) / 1e6; });
    int turn = 0;
    const int sides = moment == Moment::AfterRefresh && kind != Lookup::Insured ? 2 : 3;
    for (auto _ : state) {
        for (int side = 0; side < sides; ++side) {
            const int which = (side + turn) % sides;
            if (refreshed)
                runRefresh(
                    refreshed->targets(), connection, [](const QString &) {},
                    RefreshOptions{refreshSessionCount(), {}});
            timer.start();
            if (which == 0) {
                if (kind == Lookup::History) {
                    insured->resultGrid()->closeRowDetail();
                    timer.start();
                    insured->resultGrid()->openRowDetail(0);
                } else if (insured) {
                    firstPaint = -1;
                    insured->search();
                } else {
                    traceability->search();
                }
                grid->viewport()->repaint();
                programMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                firstRowsMs.push_back(firstPaint >= 0 ? firstPaint : programMs.back());
                continue;
            }
            const QString error = runPsql(which == 1 ? file : referenceFile);
            if (!error.isEmpty()) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            (which == 1 ? psqlMs : referenceMs).push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        ++turn;
    }
    const double p = median(programMs), q = median(psqlMs);
    state.counters["lignes"] = grid->shownRowCount();
    state.counters["programme_ms"] = p;
    state.counters["psql_ms"] = q;
    state.counters["rapport"] = q > 0 ? p / q : 0;
    if (kind == Lookup::Insured)
        state.counters["premieres_lignes_ms"] = median(firstRowsMs);
    if (!referenceMs.empty()) {
        const double r = median(referenceMs);
        state.counters["psql_texte_remplace_ms"] = r;
        state.counters["rapport_texte_remplace"] = r > 0 ? p / r : 0;
        if (kind == Lookup::Insured) {
            // Turn by turn: each turn's sides ran within the same minute.
            std::vector<double> ratios;
            for (size_t i = 0; i < firstRowsMs.size() && i < referenceMs.size(); ++i)
                ratios.push_back(referenceMs[i] > 0 ? firstRowsMs[i] / referenceMs[i] : 0);
            state.counters["premieres_lignes_sur_texte_remplace"] = median(ratios);
        }
    }
}

// A large result already fetched: sorting by a date, by a text and by a number, a filter on and
// off, all in the grid.
void BM_LargeResultInTheGrid(benchmark::State &state)
{
    Connection connection(QStringLiteral("FDConnection1"));
    configure(connection);
    Query list(connection);
    list.loadTemplate(QStringLiteral("fdquery3"));
    QWidget host;
    host.resize(1400, 800);
    TraceabilityLookup window(list, &host);
    host.show();
    window.searchBox()->setText(QStringLiteral("PARA"));
    window.search();
    grid::DataGrid *grid = window.grid();
    const int rows = grid->shownRowCount();
    std::map<std::string, std::vector<double>> ms;
    QElapsedTimer timer;
    for (auto _ : state) {
        const auto measure = [&](const char *name, const std::function<void()> &work) {
            timer.start();
            work();
            grid->viewport()->repaint();
            ms[name].push_back(double(timer.nsecsElapsed()) / 1e6);
        };
        measure("tri_date_ms", [&] { grid->sortByGridColumn(2, Qt::DescendingOrder); });
        measure("tri_facture_ms", [&] { grid->sortByGridColumn(1, Qt::AscendingOrder); });
        grid->selectShownRow(rows / 2);
        measure("filtre_caisse_ms", [&] { window.applyFilter(TraceabilityLookup::Filter::Fund); });
        measure("sans_filtre_ms", [&] { window.removeFilter(); });
        measure("defilement_ms", [&] { grid->selectShownRow(rows - 1); });
    }
    state.counters["lignes"] = rows;
    for (const auto &[name, values] : ms)
        state.counters[name] = median(values);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Setup shared;
    setup = &shared;
    shared.host = bench::requiredEnv("ORDILUX_TEST_PGHOST");
    shared.port = bench::requiredEnv("ORDILUX_TEST_PGPORT");
    shared.password = bench::requiredEnv("ORDILUX_TEST_PHARM_PASSWORD");
    shared.passFile = shared.dir.filePath(QStringLiteral("pgpass.conf"));
    if (!bench::writePassFile(shared.passFile, shared.password))
        return 3;

    struct Case
    {
        const char *name;
        Lookup kind;
        const char *typed;
        const char *setting;
        Moment moment = Moment::Warm;
    };
    // The program sets its own session settings (jit off for these statements); the setting
    // column adds one on top, to try it. psql always runs with the server's defaults.
    static const Case cases[] = {
        {"Assure_nom_4_lettres", Lookup::Insured, "HADJ", ""},
        {"Assure_nom_4_lettres_apres_actualisation", Lookup::Insured, "HADJ", "", Moment::AfterRefresh},
        {"Assure_numero_3_chiffres", Lookup::Insured, "671", ""},
        {"Historique_du_plus_gros_consommateur_HADJ", Lookup::History, "HADJ", ""},
        {"Medicament_rare_parties", Lookup::PartWords, "LANTUS", ""},
        {"Medicament_4_lettres_parties", Lookup::PartWords, "PARA", ""},
        {"Medicament_4_lettres_mots_entiers", Lookup::WholeWords, "PARA", ""},
        {"Medicament_mots_entiers_dosage", Lookup::WholeWords, "DOLIPRANE B/16", ""},
    };
    for (const Case &c : cases)
        benchmark::RegisterBenchmark(c.name,
                                     [&c](benchmark::State &state) {
                                         paired(state, c.kind, QString::fromLatin1(c.typed), c.setting,
                                                c.moment);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    benchmark::RegisterBenchmark("Grille_resultat_volumineux", BM_LargeResultInTheGrid)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
