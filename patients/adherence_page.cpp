#include "patients/adherence_page.h"

#include "pages/compute_schedule.h"

#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/product.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/connection_guard.h"
#include "data/query.h"
#include "pages/page_frame.h"
#include "pages/speed_settings.h"
#include "reports/report_layout.h"
#include "reports/report_layouter.h"
#include "reports/report_output.h"
#include "ui/charts/chart_view.h"
#include "ui/grid/cell_rules.h"
#include "ui/grid/data_grid.h"
#include "ui/run_state.h"
#include "ui/search_box.h"
#include "ui/slot_guard.h"

#include <QChart>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ordilux {

using grid::CellFormat;
using grid::CellRule;
using grid::GridColumn;

namespace {

const QColor ground(224, 248, 247);
const QColor darkBlue(0, 64, 128);
const QString settingsSection = QStringLiteral("OBSERVANCE");
const QString settingsKey = QStringLiteral("MOIS");
constexpr int monthChoices[] = {6, 12, 24};
constexpr int defaultMonths = 12;
constexpr int chartBars = 15;

// The choices' texts and the statement's values.
const std::pair<const char *, const char *> fundChoices[] = {
    {"Toutes les caisses", ""},
    {"CNAS", "CNAS"},
    {"CASNOS", "CASNOS"},
};
const std::pair<const char *, const char *> statusChoices[] = {
    {"Tous", ""},         {"Observant", "Observant"},   {"Partiel", "Partiel"},
    {"Faible", "Faible"}, {"Interrompu", "Interrompu"},
};
// The printed groups' order: the patients to call first at the top.
const QStringList printedStatusOrder = {QStringLiteral("Interrompu"), QStringLiteral("Faible"),
                                        QStringLiteral("Partiel"), QStringLiteral("Observant")};

GridColumn column(QString title, QString field, int width, Qt::Alignment alignment)
{
    GridColumn c = gridColumn(std::move(title), std::move(field), width, alignment);
    c.sortable = true;
    return c;
}

GridColumn boldBlue(GridColumn c)
{
    c.font.bold = true;
    c.foreground = darkBlue;
    return c;
}

GridColumn formatted(GridColumn c, CellFormat format, CellRule rule = CellRule::None, bool bold = false)
{
    c.format = format;
    c.rule = rule;
    c.font.bold = bold;
    return c;
}

grid::GridColumns treatmentColumns()
{
    grid::GridColumns columns = {
        boldBlue(column(QStringLiteral("Bénéficiaire"), QStringLiteral("beneficiaire"), 140, Qt::AlignLeft)),
        column(QStringLiteral("N° Assuré"), QStringLiteral("num_ass"), 100, Qt::AlignLeft),
        formatted(column(QStringLiteral("Caisse"), QStringLiteral("caisse"), 56, Qt::AlignHCenter),
                  CellFormat::Plain, CellRule::FundColour),
        boldBlue(column(QStringLiteral("Molécule"), QStringLiteral("molecule"), 130, Qt::AlignLeft)),
        column(QStringLiteral("Délivrances"), QStringLiteral("delivrances"), 60, Qt::AlignHCenter),
        column(QStringLiteral("Boîtes"), QStringLiteral("boites"), 50, Qt::AlignHCenter),
        formatted(column(QStringLiteral("1re délivrance"), QStringLiteral("premiere"), 70, Qt::AlignHCenter),
                  CellFormat::Date),
        formatted(
            column(QStringLiteral("Dernière délivrance"), QStringLiteral("derniere"), 70, Qt::AlignHCenter),
            CellFormat::Date),
        formatted(column(QStringLiteral("Fin de couverture"), QStringLiteral("fin_couverture"), 70,
                         Qt::AlignHCenter),
                  CellFormat::Date, CellRule::None, true),
        column(QStringLiteral("Jours couverts"), QStringLiteral("jours_couverts"), 50, Qt::AlignHCenter),
        column(QStringLiteral("Jours de la période"), QStringLiteral("jours_periode"), 50, Qt::AlignHCenter),
        formatted(
            column(QStringLiteral("Observance (%)"), QStringLiteral("observance"), 60, Qt::AlignHCenter),
            CellFormat::OneDecimal, CellRule::AdherenceRate, true),
        formatted(column(QStringLiteral("Statut"), QStringLiteral("statut"), 70, Qt::AlignHCenter),
                  CellFormat::Plain, CellRule::AdherenceStatus, true),
        column(QStringLiteral("Jours sans traitement"), QStringLiteral("jours_sans"), 0, Qt::AlignHCenter),
    };
    for (GridColumn &c : columns)
        if (c.field != QLatin1String("molecule") && c.field != QLatin1String("beneficiaire"))
            c.fitText = true;
    return columns;
}

grid::GridColumns householdColumns()
{
    grid::GridColumns columns = {
        formatted(column(QStringLiteral("Fin de couverture"), QStringLiteral("fin_couverture"), 100,
                         Qt::AlignHCenter),
                  CellFormat::Date, CellRule::None, true),
        boldBlue(column(QStringLiteral("Bénéficiaire"), QStringLiteral("beneficiaire"), 190, Qt::AlignLeft)),
        column(QStringLiteral("N° Assuré"), QStringLiteral("num_ass"), 110, Qt::AlignLeft),
        boldBlue(column(QStringLiteral("Molécule"), QStringLiteral("molecule"), 200, Qt::AlignLeft)),
        column(QStringLiteral("Dernière délivrance"), QStringLiteral("derniere"), 110, Qt::AlignHCenter),
        formatted(
            column(QStringLiteral("Observance (%)"), QStringLiteral("observance"), 90, Qt::AlignHCenter),
            CellFormat::OneDecimal, CellRule::AdherenceRate, true),
        formatted(column(QStringLiteral("Statut"), QStringLiteral("statut"), 90, Qt::AlignHCenter),
                  CellFormat::Plain, CellRule::AdherenceStatus, true),
        column(QStringLiteral("Jours sans traitement"), QStringLiteral("jours_sans"), 0, Qt::AlignHCenter),
    };
    columns[4].format = CellFormat::Date;
    for (GridColumn &c : columns)
        if (c.field != QLatin1String("molecule") && c.field != QLatin1String("beneficiaire"))
            c.fitText = true;
    return columns;
}

int rememberedMonths()
{
    const int months = settings::readInt(settingsSection, settingsKey, defaultMonths);
    return std::find(std::begin(monthChoices), std::end(monthChoices), months) != std::end(monthChoices)
               ? months
               : defaultMonths;
}

// "1 234" with the user's thousands separator; "84,6" with its decimal separator.
QString numberText(int n)
{
    return QLocale().toString(n);
}
QString percent(double value)
{
    return QLocale().toString(value, 'f', 1);
}

} // namespace

void setAdherenceChoices(Query &query, const QDate &today, const AdherenceChoices &choices)
{
    query.setParam(QStringLiteral("TODAY"), today.toString(Qt::ISODate));
    query.setParam(QStringLiteral("MONTHS"), QString::number(choices.months));
    query.setParam(QStringLiteral("FUND"), choices.fund);
    query.setParam(QStringLiteral("STATUS"), choices.status);
    query.setParam(QStringLiteral("SEARCH"), withControlsAsBlanks(choices.search).trimmed());
}

QString summaryText(const AdherenceSummary &summary)
{
    if (summary.treatments == 0)
        return QStringLiteral("Aucun traitement chronique pour ces choix");
    const double observantShare = 100.0 * summary.observant / summary.treatments;
    return QStringLiteral("%1 traitement%2 chronique%2 – %3 % observants – %4 interrompu%5 – "
                          "observance médiane : %6 %")
        .arg(numberText(summary.treatments), summary.treatments > 1 ? QStringLiteral("s") : QString(),
             percent(observantShare), numberText(summary.interrupted),
             summary.interrupted > 1 ? QStringLiteral("s") : QString(),
             percent(summary.medianRate.value_or(0)));
}

AdherenceRows::AdherenceRows(const Query &rows) : m_rows(rows)
{
    const int chosen = rows.columnIndex(QStringLiteral("choisi"));
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.rawText(row, chosen) == QLatin1String("t"))
            m_chosen.push_back(row);
}

AdherenceSummary AdherenceRows::summary() const
{
    const int rate = m_rows.columnIndex(QStringLiteral("observance"));
    const int status = m_rows.columnIndex(QStringLiteral("statut"));
    AdherenceSummary summary;
    std::vector<qint64> tenths; // whole tenths, so that the middle of two is rounded as written
    for (const int row : m_chosen) {
        ++summary.treatments;
        const QString text = m_rows.rawText(row, status);
        summary.observant += text == QLatin1String("Observant");
        summary.interrupted += text == QLatin1String("Interrompu");
        tenths.push_back(qRound64(m_rows.value(row, rate).toDouble() * 10));
    }
    if (!tenths.empty()) {
        std::sort(tenths.begin(), tenths.end());
        const size_t middle = tenths.size() / 2;
        const qint64 median =
            tenths.size() % 2 ? tenths[middle] : (tenths[middle - 1] + tenths[middle] + 1) / 2;
        summary.medianRate = double(median) / 10;
    }
    return summary;
}

std::vector<MoleculeShare> AdherenceRows::moleculeShares(int limit) const
{
    const int treatment = m_rows.columnIndex(QStringLiteral("treatment"));
    const int molecule = m_rows.columnIndex(QStringLiteral("molecule"));
    const int status = m_rows.columnIndex(QStringLiteral("statut"));
    QMap<QString, MoleculeShare> byTreatment;
    for (const int row : m_chosen) {
        MoleculeShare &share = byTreatment[m_rows.rawText(row, treatment)];
        share.treatment = m_rows.rawText(row, treatment);
        share.molecule = m_rows.rawText(row, molecule);
        ++share.patients; // a row is one beneficiary's treatment of the molecule
        share.observant += m_rows.rawText(row, status) == QLatin1String("Observant");
    }
    std::vector<MoleculeShare> shares(byTreatment.begin(), byTreatment.end());
    std::stable_sort(shares.begin(), shares.end(), [](const MoleculeShare &a, const MoleculeShare &b) {
        return a.patients != b.patients ? a.patients > b.patients : a.molecule < b.molecule;
    });
    if (int(shares.size()) > limit)
        shares.resize(size_t(limit));
    return shares;
}

std::vector<int> AdherenceRows::household(const QString &insuredNumber) const
{
    const int insured = m_rows.columnIndex(QStringLiteral("num_assure"));
    const int end = m_rows.columnIndex(QStringLiteral("fin_couverture"));
    const int beneficiary = m_rows.columnIndex(QStringLiteral("beneficiaire"));
    const int molecule = m_rows.columnIndex(QStringLiteral("molecule"));
    std::vector<int> rows;
    for (int row = 0; row < m_rows.rowCount(); ++row)
        if (m_rows.rawText(row, insured) == insuredNumber)
            rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const QDate da = m_rows.value(a, end).toDate(), db = m_rows.value(b, end).toDate();
        if (da != db)
            return da < db;
        const QString ba = m_rows.rawText(a, beneficiary), bb = m_rows.rawText(b, beneficiary);
        return ba != bb ? ba < bb : m_rows.rawText(a, molecule) < m_rows.rawText(b, molecule);
    });
    return rows;
}

// A grid's rows: some rows of the last successful computation, by their place in its result.
class AdherencePage::RowsSource : public grid::GridSource
{
public:
    explicit RowsSource(const std::unique_ptr<Query> &query) : m_query(query) {}
    std::vector<int> rows;
    int rowCount() const override { return m_query ? int(rows.size()) : 0; }
    int fieldIndex(const QString &name) const override { return m_query ? m_query->columnIndex(name) : -1; }
    QVariant value(int row, int field) const override { return m_query->value(rows.at(size_t(row)), field); }
    QString text(int row, const QString &field) const
    {
        return m_query->rawText(rows.at(size_t(row)), m_query->columnIndex(field));
    }

private:
    const std::unique_ptr<Query> &m_query;
};

class AdherencePage::HouseholdSource final : public RowsSource
{
public:
    using RowsSource::RowsSource;
};

AdherencePage::AdherencePage(Connection *connection, RunState *runs, QWidget *parent)
    : QWidget(parent), m_connection(connection), m_rowsSource(std::make_unique<RowsSource>(m_query)),
      m_householdSource(std::make_unique<HouseholdSource>(m_query))
{
    m_schedule = new ComputeSchedule(this, runs, [this] { compute(); });
    setObjectName(QStringLiteral("adherencePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleStrip(QStringLiteral("calendar_check"),
                                 QStringLiteral("Observance des traitements chroniques"), ground, this));

    QHBoxLayout *row = nullptr;
    layout->addWidget(searchStrip(ground, this, &row));
    m_months = new QComboBox(this);
    m_months->setObjectName(QStringLiteral("adherenceMonths"));
    for (const int months : monthChoices)
        m_months->addItem(QStringLiteral("%1 mois").arg(months), months);
    m_months->setCurrentIndex(m_months->findData(rememberedMonths()));
    row->addWidget(m_months);
    m_fund = new QComboBox(this);
    m_fund->setObjectName(QStringLiteral("adherenceFund"));
    for (const auto &[text, value] : fundChoices)
        m_fund->addItem(QString::fromUtf8(text), QString::fromLatin1(value));
    row->addWidget(m_fund);
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("adherenceStatus"));
    for (const auto &[text, value] : statusChoices)
        m_status->addItem(QString::fromUtf8(text), QString::fromLatin1(value));
    row->addWidget(m_status);
    m_search = new SearchBox(QStringLiteral("Molécule (DCI ou désignation)"), 60, this);
    m_search->setObjectName(QStringLiteral("adherenceSearch"));
    m_search->setMinimumWidth(240);
    row->addWidget(m_search);
    m_refresh = new QPushButton(QStringLiteral("Actualiser"), this);
    m_refresh->setObjectName(QStringLiteral("adherenceRefresh"));
    row->addWidget(m_refresh);
    m_print = new QPushButton(QStringLiteral("Imprimer"), this);
    m_print->setObjectName(QStringLiteral("adherencePrint"));
    row->addWidget(m_print);
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setObjectName(QStringLiteral("adherencePdf"));
    row->addWidget(m_pdf);
    row->addStretch(1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("adherenceSummary"));
    m_summary->setFont(QFont(QStringLiteral("Century Gothic"), 10, QFont::Bold));
    m_summary->setStyleSheet(QStringLiteral("color: rgb(0, 64, 128);"));
    m_summary->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_summary);

    auto *body = new QHBoxLayout;
    body->setSpacing(4);
    layout->addLayout(body, 1);
    auto *grids = new QVBoxLayout;
    grids->setSpacing(0);
    body->addLayout(grids, 1);
    // Titles on two lines: the fourteen columns stay in sight beside the chart.
    grid::GridLook look = dispensingGridLook();
    look.titleHeight = 40;
    m_grid = new grid::DataGrid(treatmentColumns(), look, *m_rowsSource, this);
    m_grid->setObjectName(QStringLiteral("adherenceGrid"));
    m_grid->setExportName(QStringLiteral("Observance.csv"));
    grids->addWidget(m_grid, 3);
    m_householdTitle = new QLabel(this);
    m_householdTitle->setObjectName(QStringLiteral("householdTitle"));
    m_householdTitle->setFont(QFont(QStringLiteral("Century Gothic"), 11, QFont::Bold));
    m_householdTitle->setContentsMargins(8, 4, 8, 4);
    grids->addWidget(m_householdTitle);
    m_householdGrid = new grid::DataGrid(householdColumns(), look, *m_householdSource, this);
    m_householdGrid->setObjectName(QStringLiteral("householdGrid"));
    m_householdGrid->setExportName(QStringLiteral("Calendrier du foyer.csv"));
    grids->addWidget(m_householdGrid, 1);

    charts::ChartDescription description;
    description.objectName = QStringLiteral("adherenceChart");
    description.kind = charts::ChartKind::HorizontalBars;
    description.seriesNames = {QStringLiteral("adherenceShares")};
    description.seriesColors = {grid::followUpTeal};
    description.markPattern = QStringLiteral("0");
    description.colorPerPoint = true; // the filtered molecule's bar in amber
    description.draggable = false;
    description.labelLineLength = 18; // "AMOXICILLINE ACIDE CLAVULANIQUE" on two lines, not cut
    m_chart = new charts::ChartView(description, this);
    m_chart->setMinimumWidth(245);
    m_chart->setMaximumWidth(250);
    m_chart->chart()->setTitle(QStringLiteral("Observants par molécule (patients)"));
    // The bar's mark: its share of observant patients and, in brackets, its number of patients.
    m_chart->setMarkTextHandler([this](int, int bar, const QString &) {
        const int index = int(m_shares.size()) - 1 - bar; // bars are drawn from the bottom up
        if (index < 0 || index >= int(m_shares.size()))
            return QString();
        const MoleculeShare &share = m_shares[size_t(index)];
        return QStringLiteral("%1 % (%2)")
            .arg(QLocale().toString(100.0 * share.observant / share.patients, 'f', 0),
                 numberText(share.patients));
    });
    body->addWidget(m_chart);

    connect(m_refresh, &QPushButton::clicked, this, guardedSlot([this] { compute(); }));
    connect(m_print, &QPushButton::clicked, this, guardedSlot([this] { print(); }));
    connect(m_pdf, &QPushButton::clicked, this, guardedSlot([this] { exportPdf(); }));
    connect(m_months, &QComboBox::currentIndexChanged, this, guardedSlot([this] {
                settings::writeInt(settingsSection, settingsKey, m_months->currentData().toInt());
                choiceChanged();
            }));
    connect(m_fund, &QComboBox::currentIndexChanged, this, guardedSlot([this] { choiceChanged(); }));
    connect(m_status, &QComboBox::currentIndexChanged, this, guardedSlot([this] { choiceChanged(); }));
    connect(m_search, &SearchBox::invokeSearch, this, guardedSlot([this] { choiceChanged(); }));
    // A click anywhere on a molecule's row of the chart, not only on its bar: a molecule without
    // an observant patient has a bar of no length.
    m_chart->viewport()->installEventFilter(this);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guardedSlot([this] { showHousehold(); }));
    showHousehold();
}

AdherencePage::~AdherencePage() = default;

AdherenceChoices AdherencePage::choices() const
{
    return AdherenceChoices{m_months->currentData().toInt(), m_fund->currentData().toString(),
                            m_status->currentData().toString(), m_search->text()};
}

bool AdherencePage::hasComputed() const
{
    return m_schedule->hasComputed();
}

void AdherencePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_schedule->pageShown();
}

void AdherencePage::choiceChanged()
{
    m_schedule->choiceChanged();
}

void AdherencePage::compute()
{
    if (!m_schedule->mayCompute())
        return;
    auto query = std::make_unique<Query>(requireConnection(m_connection));
    query->loadTemplate(QStringLiteral("adherence"));
    const AdherenceChoices chosen = choices();
    setAdherenceChoices(*query, clock::today(), chosen);
    openWithSpeedSettings(*query, dispensingSpeedSettings); // an error leaves the rows shown before in place
    m_schedule->markComputed();
    m_searched = chosen.search;
    m_rows.reset();
    m_query = std::move(query);
    m_rows = std::make_unique<AdherenceRows>(*m_query);
    m_rowsSource->rows = m_rows->chosen();
    m_summary->setText(summaryText(m_rows->summary()));
    m_shares = m_rows->moleculeShares(chartBars);
    // A molecule filtered before keeps its filter while it still has a bar.
    if (std::none_of(m_shares.begin(), m_shares.end(),
                     [this](const MoleculeShare &share) { return share.treatment == m_moleculeFilter; }))
        m_moleculeFilter.clear();
    // The grid reads the new rows before its filter changes: until then its current row is one of
    // the old rows, which a smaller result may not have.
    m_grid->reload();
    if (m_moleculeFilter.isEmpty())
        m_grid->setRowFilter(nullptr);
    else
        m_grid->setRowFilter([this, filter = m_moleculeFilter](int row) {
            return m_rowsSource->text(row, QStringLiteral("treatment")) == filter;
        });
    showChart();
    if (m_grid->shownRowCount() > 0)
        m_grid->selectShownRow(0);
    showHousehold();
}

void AdherencePage::showChart()
{
    m_chart->beginFill();
    m_chart->clearSeries(0);
    // Qt draws the first category of a horizontal chart at the bottom: the largest on top.
    for (auto share = m_shares.rbegin(); share != m_shares.rend(); ++share) {
        const bool filtered = !m_moleculeFilter.isEmpty() && share->treatment == m_moleculeFilter;
        m_chart->appendPoint(0, 100.0 * share->observant / share->patients, share->molecule,
                             filtered ? grid::adherenceAmber : grid::followUpTeal);
    }
    m_chart->endFill();
}

bool AdherencePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chart->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_shares.empty()) {
        const QPointF at = m_chart->chart()->mapFromScene(
            m_chart->mapToScene(static_cast<QMouseEvent *>(event)->position().toPoint()));
        const QRectF plot = m_chart->chart()->plotArea();
        if (at.y() >= plot.top() && at.y() < plot.bottom()) {
            const int bar = int((plot.bottom() - at.y()) / (plot.height() / double(m_shares.size())));
            guardedSlot([this, bar] { toggleMoleculeFilter(bar); })();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AdherencePage::toggleMoleculeFilter(int bar)
{
    const int index = int(m_shares.size()) - 1 - bar; // bars are drawn from the bottom up
    if (index < 0 || index >= int(m_shares.size()))
        return;
    const QString treatment = m_shares[size_t(index)].treatment;
    m_moleculeFilter = m_moleculeFilter == treatment ? QString() : treatment;
    if (m_moleculeFilter.isEmpty())
        m_grid->setRowFilter(nullptr);
    else
        m_grid->setRowFilter([this, filter = m_moleculeFilter](int row) {
            return m_rowsSource->text(row, QStringLiteral("treatment")) == filter;
        });
    showChart();
    if (m_grid->shownRowCount() > 0)
        m_grid->selectShownRow(0);
    showHousehold();
}

void AdherencePage::showHousehold()
{
    const int current = m_grid->currentSourceRow();
    if (!m_rows || current < 0) {
        m_householdSource->rows.clear();
        m_householdTitle->setText(QStringLiteral("Calendrier du foyer"));
    } else {
        const QString insured = m_rowsSource->text(current, QStringLiteral("num_assure"));
        m_householdSource->rows = m_rows->household(insured);
        m_householdTitle->setText(QStringLiteral("Calendrier du foyer – assuré n° %1").arg(insured));
    }
    m_householdGrid->reload();
}

void AdherencePage::print()
{
    if (auto prepared = prepareReport())
        Q_EMIT previewRequested(Recap{std::move(prepared), pdfPath(), pdfProperties()});
}

void AdherencePage::exportPdf()
{
    if (const auto prepared = prepareReport())
        report::savePdfAndOpen(*prepared, pdfProperties(), pdfPath());
}

report::PdfProperties AdherencePage::pdfProperties()
{
    const QString author = QStringLiteral("Ordilux® Extra");
    report::PdfProperties properties;
    properties.title = QStringLiteral("Observance des traitements chroniques - ") +
                       clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    properties.author = author;
    properties.subject = author;
    properties.producer = author;
    properties.creator = report::engineName();
    return properties;
}

QString AdherencePage::pdfPath()
{
    return specialFolder(SpecialFolder::Desktop) + QStringLiteral("/OBSERVANCE_") +
           clock::today().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
}

std::shared_ptr<const report::PreparedReport> AdherencePage::prepareReport() const
{
    if (!m_query)
        return nullptr;
    // The rows as the grid shows them (its sort, the chart's filter), grouped by status.
    std::vector<int> shown;
    for (int row = 0; row < m_grid->shownRowCount(); ++row)
        shown.push_back(m_grid->proxy()->mapToSource(m_grid->proxy()->index(row, 0)).row());
    std::stable_sort(shown.begin(), shown.end(), [this](int a, int b) {
        return printedStatusOrder.indexOf(m_rowsSource->text(a, QStringLiteral("statut"))) <
               printedStatusOrder.indexOf(m_rowsSource->text(b, QStringLiteral("statut")));
    });
    report::TableData rows({QStringLiteral("STATUT"), QStringLiteral("BENEFICIAIRE"), QStringLiteral("N_ASS"),
                            QStringLiteral("CAISSE"), QStringLiteral("MOLECULE"),
                            QStringLiteral("DELIVRANCES"), QStringLiteral("BOITES"),
                            QStringLiteral("PREMIERE"), QStringLiteral("DERNIERE"), QStringLiteral("FIN"),
                            QStringLiteral("COUVERTS"), QStringLiteral("PERIODE"),
                            QStringLiteral("OBSERVANCE"), QStringLiteral("SANS")});
    const char *const fields[] = {"statut",     "beneficiaire",   "num_ass",        "caisse",
                                  "molecule",   "delivrances",    "boites",         "premiere",
                                  "derniere",   "fin_couverture", "jours_couverts", "jours_periode",
                                  "observance", "jours_sans"};
    for (const int row : shown) {
        QVariantList values;
        for (const char *field : fields) {
            const QVariant value = m_rowsSource->value(row, m_query->columnIndex(QLatin1String(field)));
            values << (QLatin1String(field) == QLatin1String("observance")
                           ? QVariant(percent(value.toDouble()))
                           : value);
        }
        rows.addRow(std::move(values));
    }
    QString choice = m_months->currentText() + QStringLiteral(" - ") + m_fund->currentText() +
                     QStringLiteral(" - ") + m_status->currentText();
    if (!m_searched.trimmed().isEmpty())
        choice += QStringLiteral(" - « ") + withControlsAsBlanks(m_searched).trimmed() + QStringLiteral(" »");
    if (!m_moleculeFilter.isEmpty() && !shown.empty())
        choice += QStringLiteral(" - ") + m_rowsSource->text(shown.front(), QStringLiteral("molecule"));
    report::Variables variables;
    variables.insert(QStringLiteral("choix"),
                     u'\'' + QString(choice).replace(u'\'', QStringLiteral("''")) + u'\'');
    variables.insert(QStringLiteral("WebAddress"), productWebAddress());
    return std::make_shared<const report::PreparedReport>(
        report::layOut(report::ReportLayout::load(QStringLiteral("adherence_report")), rows, variables));
}

} // namespace ordilux
