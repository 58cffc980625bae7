#include "patients/renewals_page.h"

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
#include "ui/grid/data_grid.h"
#include "ui/run_state.h"
#include "ui/slot_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace ordilux {

using grid::CellFormat;
using grid::CellRule;
using grid::GridColumn;

namespace {

const QColor ground(224, 248, 247);
const QColor darkBlue(0, 64, 128);
const QString settingsSection = QStringLiteral("RENOUVELLEMENTS");
const QString settingsKey = QStringLiteral("JOURS");
constexpr int windowChoices[] = {3, 7, 15, 30};
constexpr int defaultWindow = 7;

// The funds of the choice: its text and the statement's value.
const std::pair<const char *, const char *> fundChoices[] = {
    {"Toutes les caisses", ""},
    {"CNAS", "CNAS"},
    {"CASNOS", "CASNOS"},
};

// Every column of the page's grids sorts its rows.
GridColumn sortableColumn(QString title, QString field, int width, Qt::Alignment alignment)
{
    GridColumn c = gridColumn(std::move(title), std::move(field), width, alignment);
    c.sortable = true;
    return c;
}

grid::GridColumns renewalColumns()
{
    grid::GridColumns columns;
    GridColumn due =
        sortableColumn(QStringLiteral("Échéance"), QStringLiteral("echeance"), 80, Qt::AlignHCenter);
    due.format = CellFormat::Date;
    due.rule = CellRule::FollowUp;
    due.font.bold = true;
    columns.push_back(due);
    GridColumn left =
        sortableColumn(QStringLiteral("J. restants"), QStringLiteral("j_restants"), 70, Qt::AlignHCenter);
    left.rule = CellRule::DaysLeft;
    left.font.bold = true;
    columns.push_back(left);
    GridColumn beneficiary =
        sortableColumn(QStringLiteral("Bénéficiaire"), QStringLiteral("benificiaire"), 200, Qt::AlignLeft);
    beneficiary.font.bold = true;
    beneficiary.foreground = darkBlue;
    columns.push_back(beneficiary);
    columns.push_back(
        sortableColumn(QStringLiteral("N° Assuré"), QStringLiteral("num_ass"), 110, Qt::AlignLeft));
    GridColumn fund =
        sortableColumn(QStringLiteral("Caisse"), QStringLiteral("caisse"), 70, Qt::AlignHCenter);
    fund.rule = CellRule::FundColour;
    columns.push_back(fund);
    GridColumn designation =
        sortableColumn(QStringLiteral("Désignation"), QStringLiteral("designation"), 260, Qt::AlignLeft);
    designation.font.bold = true;
    designation.foreground = darkBlue;
    columns.push_back(designation);
    columns.push_back(sortableColumn(QStringLiteral("DCI"), QStringLiteral("nom_dci"), 130, Qt::AlignLeft));
    GridColumn quantity =
        sortableColumn(QStringLiteral("Quantité"), QStringLiteral("qte"), 60, Qt::AlignHCenter);
    quantity.font.bold = true;
    columns.push_back(quantity);
    columns.push_back(sortableColumn(QStringLiteral("QSP"), QStringLiteral("qsp"), 50, Qt::AlignHCenter));
    GridColumn last = sortableColumn(QStringLiteral("Dernière délivrance"), QStringLiteral("date_fact"), 110,
                                     Qt::AlignHCenter);
    last.format = CellFormat::Date;
    columns.push_back(last);
    columns.push_back(
        sortableColumn(QStringLiteral("N° Fact"), QStringLiteral("num_fact"), 0, Qt::AlignHCenter));
    for (GridColumn &c : columns)
        if (c.field != QLatin1String("designation") && c.field != QLatin1String("benificiaire"))
            c.fitText = true;
    return columns;
}

grid::GridColumns needColumns()
{
    grid::GridColumns columns;
    GridColumn designation =
        sortableColumn(QStringLiteral("Désignation"), QStringLiteral("designation"), 300, Qt::AlignLeft);
    designation.font.bold = true;
    designation.foreground = darkBlue;
    columns.push_back(designation);
    columns.push_back(sortableColumn(QStringLiteral("DCI"), QStringLiteral("dci"), 160, Qt::AlignLeft));
    columns.push_back(
        sortableColumn(QStringLiteral("Patients"), QStringLiteral("patients"), 70, Qt::AlignHCenter));
    GridColumn boxes =
        sortableColumn(QStringLiteral("Boîtes"), QStringLiteral("boites"), 70, Qt::AlignHCenter);
    boxes.font.bold = true;
    columns.push_back(boxes);
    return columns;
}

int rememberedWindow()
{
    const int days = settings::readInt(settingsSection, settingsKey, defaultWindow);
    return std::find(std::begin(windowChoices), std::end(windowChoices), days) != std::end(windowChoices)
               ? days
               : defaultWindow;
}

} // namespace

// The shown rows: those of the last successful computation, none before it.
class RenewalsPage::RowsSource final : public grid::GridSource
{
public:
    explicit RowsSource(const std::unique_ptr<Query> &rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows ? m_rows->rowCount() : 0; }
    int fieldIndex(const QString &name) const override { return m_rows ? m_rows->columnIndex(name) : -1; }
    QVariant value(int row, int field) const override { return m_rows->value(row, field); }

private:
    const std::unique_ptr<Query> &m_rows;
};

class RenewalsPage::NeedsSource final : public grid::GridSource
{
public:
    std::vector<MedicineNeed> needs;
    int rowCount() const override { return int(needs.size()); }
    int fieldIndex(const QString &name) const override
    {
        static const QStringList fields = {QStringLiteral("designation"), QStringLiteral("dci"),
                                           QStringLiteral("patients"), QStringLiteral("boites")};
        return int(fields.indexOf(name.toLower()));
    }
    QVariant value(int row, int field) const override
    {
        const MedicineNeed &need = needs.at(size_t(row));
        switch (field) {
        case 0:
            return need.designation;
        case 1:
            return need.dci;
        case 2:
            return need.patients;
        default:
            return need.boxes;
        }
    }
};

std::vector<MedicineNeed> medicineNeeds(const Query &renewals)
{
    if (!renewals.isOpen())
        return {};
    const int medicine = renewals.columnIndex(QStringLiteral("num_enr"));
    const int designation = renewals.columnIndex(QStringLiteral("designation"));
    const int dci = renewals.columnIndex(QStringLiteral("nom_dci"));
    const int beneficiary = renewals.columnIndex(QStringLiteral("num_ass"));
    const int quantity = renewals.columnIndex(QStringLiteral("qte"));
    QMap<QString, MedicineNeed> byMedicine;
    QMap<QString, QSet<QString>> patients;
    for (int row = 0; row < renewals.rowCount(); ++row) {
        const QString key = renewals.rawText(row, medicine);
        MedicineNeed &need = byMedicine[key];
        need.designation = renewals.rawText(row, designation);
        need.dci = renewals.rawText(row, dci);
        need.boxes += renewals.value(row, quantity).toLongLong();
        patients[key].insert(renewals.rawText(row, beneficiary));
    }
    std::vector<MedicineNeed> needs;
    for (auto it = byMedicine.begin(); it != byMedicine.end(); ++it) {
        it->patients = int(patients.value(it.key()).size());
        needs.push_back(*it);
    }
    std::stable_sort(needs.begin(), needs.end(), [](const MedicineNeed &a, const MedicineNeed &b) {
        return a.boxes != b.boxes ? a.boxes > b.boxes : a.designation < b.designation;
    });
    return needs;
}

void setRenewalsChoices(Query &query, int windowDays, bool includeOverdue, const QString &fund,
                        const QDate &today)
{
    query.setParam(QStringLiteral("TODAY"), today.isValid() ? today.toString(Qt::ISODate) : QString());
    query.setParam(QStringLiteral("DAYS"), QString::number(windowDays));
    query.setParam(QStringLiteral("LATE"), QString::number(includeOverdue ? overdueDays : 0));
    query.setParam(QStringLiteral("FUND"), fund);
}

RenewalsPage::RenewalsPage(Connection *connection, RunState *runs, QWidget *parent)
    : QWidget(parent), m_connection(connection), m_rowsSource(std::make_unique<RowsSource>(m_rows)),
      m_needsSource(std::make_unique<NeedsSource>())
{
    m_schedule = new ComputeSchedule(this, runs, [this] { compute(); });
    setObjectName(QStringLiteral("renewalsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleStrip(QStringLiteral("calendar_check"), QStringLiteral("Renouvellements à venir"),
                                 ground, this));

    QHBoxLayout *row = nullptr;
    layout->addWidget(searchStrip(ground, this, &row));
    m_window = new QComboBox(this);
    m_window->setObjectName(QStringLiteral("renewalsWindow"));
    for (const int days : windowChoices)
        m_window->addItem(QStringLiteral("dans les %1 prochains jours").arg(days), days);
    m_window->setCurrentIndex(m_window->findData(rememberedWindow()));
    row->addWidget(m_window);
    m_overdue = new QCheckBox(QStringLiteral("Inclure les retards (10 derniers jours)"), this);
    m_overdue->setObjectName(QStringLiteral("renewalsOverdue"));
    m_overdue->setChecked(true);
    row->addWidget(m_overdue);
    m_fund = new QComboBox(this);
    m_fund->setObjectName(QStringLiteral("renewalsFund"));
    for (const auto &[text, value] : fundChoices)
        m_fund->addItem(QString::fromUtf8(text), QString::fromLatin1(value));
    row->addWidget(m_fund);
    m_refresh = new QPushButton(QStringLiteral("Actualiser"), this);
    m_refresh->setObjectName(QStringLiteral("renewalsRefresh"));
    row->addWidget(m_refresh);
    m_print = new QPushButton(QStringLiteral("Imprimer"), this);
    m_print->setObjectName(QStringLiteral("renewalsPrint"));
    row->addWidget(m_print);
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setObjectName(QStringLiteral("renewalsPdf"));
    row->addWidget(m_pdf);
    row->addStretch(1);
    m_rowCount = new QLabel(this);
    m_rowCount->setObjectName(QStringLiteral("rowCount"));
    m_rowCount->setMinimumWidth(100);
    m_rowCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_rowCount);

    m_grid = new grid::DataGrid(renewalColumns(), dispensingGridLook(), *m_rowsSource, this);
    m_grid->setObjectName(QStringLiteral("renewalsGrid"));
    m_grid->setExportName(QStringLiteral("Renouvellements.csv"));
    layout->addWidget(m_grid, 3);

    auto *needsTitle = new QLabel(QStringLiteral("Besoins prévisionnels"), this);
    needsTitle->setObjectName(QStringLiteral("needsTitle"));
    needsTitle->setFont(QFont(QStringLiteral("Century Gothic"), 11, QFont::Bold));
    needsTitle->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(needsTitle);
    m_needsGrid = new grid::DataGrid(needColumns(), dispensingGridLook(), *m_needsSource, this);
    m_needsGrid->setObjectName(QStringLiteral("needsGrid"));
    m_needsGrid->setExportName(QStringLiteral("Besoins prévisionnels.csv"));
    layout->addWidget(m_needsGrid, 1);

    connect(m_refresh, &QPushButton::clicked, this, guardedSlot([this] { compute(); }));
    connect(m_print, &QPushButton::clicked, this, guardedSlot([this] { print(); }));
    connect(m_pdf, &QPushButton::clicked, this, guardedSlot([this] { exportPdf(); }));
    connect(m_window, &QComboBox::currentIndexChanged, this, guardedSlot([this] {
                // A settings folder removed since the start is made again, as the start makes it.
                if (!settings::folderExists())
                    settings::createFolder();
                settings::writeInt(settingsSection, settingsKey, windowDays());
                choiceChanged();
            }));
    connect(m_overdue, &QCheckBox::toggled, this, guardedSlot([this] { choiceChanged(); }));
    connect(m_fund, &QComboBox::currentIndexChanged, this, guardedSlot([this] { choiceChanged(); }));
}

RenewalsPage::~RenewalsPage() = default;

int RenewalsPage::windowDays() const
{
    return m_window->currentData().toInt();
}

bool RenewalsPage::hasComputed() const
{
    return m_schedule->hasComputed();
}

void RenewalsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_schedule->pageShown();
}

void RenewalsPage::choiceChanged()
{
    m_schedule->choiceChanged();
}

void RenewalsPage::compute()
{
    if (!m_schedule->mayCompute())
        return;
    auto rows = std::make_unique<Query>(requireConnection(m_connection));
    rows->loadTemplate(QStringLiteral("renewals"));
    setRenewalsChoices(*rows, windowDays(), m_overdue->isChecked(), m_fund->currentData().toString());
    openWithSpeedSettings(*rows, dispensingSpeedSettings); // an error leaves the rows shown before in place
    m_schedule->markComputed();
    m_rows = std::move(rows);
    m_grid->reload();
    if (m_grid->shownRowCount() > 0)
        m_grid->selectShownRow(0);
    showNeeds();
    m_rowCount->setText(rowCountText(m_grid->shownRowCount(), true));
}

void RenewalsPage::showNeeds()
{
    m_needsSource->needs = m_rows ? medicineNeeds(*m_rows) : std::vector<MedicineNeed>{};
    m_needsGrid->reload();
}

void RenewalsPage::print()
{
    if (auto prepared = prepareReport())
        Q_EMIT previewRequested(Recap{std::move(prepared), pdfPath(), pdfProperties()});
}

void RenewalsPage::exportPdf()
{
    if (const auto prepared = prepareReport())
        report::savePdfAndOpen(*prepared, pdfProperties(), pdfPath());
}

report::PdfProperties RenewalsPage::pdfProperties()
{
    const QString author = QStringLiteral("Ordilux® Extra");
    report::PdfProperties properties;
    properties.title =
        QStringLiteral("Renouvellements à venir - ") + clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    properties.author = author;
    properties.subject = author;
    properties.producer = author;
    properties.creator = report::engineName();
    return properties;
}

std::shared_ptr<const report::PreparedReport> RenewalsPage::prepareReport() const
{
    if (!m_rows)
        return nullptr;
    // The statement's own order: by due date, the report's groups.
    const Query &rows = *m_rows;
    report::TableData renewals({QStringLiteral("ECHEANCE"), QStringLiteral("J_RESTANTS"),
                                QStringLiteral("BENEFICIAIRE"), QStringLiteral("N_ASS"),
                                QStringLiteral("CAISSE"), QStringLiteral("DESIGNATION"),
                                QStringLiteral("DCI"), QStringLiteral("QTE"), QStringLiteral("QSP"),
                                QStringLiteral("DATE_FACT"), QStringLiteral("NUM_FACT")});
    const char *const fields[] = {"echeance", "j_restants",  "benificiaire", "num_ass",
                                  "caisse",   "designation", "nom_dci",      "qte",
                                  "qsp",      "date_fact",   "num_fact"};
    std::vector<int> columns;
    for (const char *field : fields)
        columns.push_back(rows.columnIndex(QLatin1String(field)));
    for (int row = 0; row < rows.rowCount(); ++row) {
        QVariantList values;
        for (const int column : columns)
            values << rows.value(row, column);
        renewals.addRow(std::move(values));
    }
    report::TableData needs({QStringLiteral("DESIGNATION"), QStringLiteral("DCI"), QStringLiteral("PATIENTS"),
                             QStringLiteral("BOITES")});
    for (const MedicineNeed &need : m_needsSource->needs)
        needs.addRow({need.designation, need.dci, need.patients, need.boxes});

    QString choice = m_window->currentText();
    if (m_overdue->isChecked())
        choice += QStringLiteral(", retards inclus");
    choice += QStringLiteral(" - ") + m_fund->currentText();
    report::Variables variables;
    variables.insert(QStringLiteral("choix"),
                     u'\'' + QString(choice).replace(u'\'', QStringLiteral("''")) + u'\'');
    variables.insert(QStringLiteral("WebAddress"), productWebAddress());
    return std::make_shared<const report::PreparedReport>(
        report::layOut(report::ReportLayout::load(QStringLiteral("report3")), renewals, needs, variables));
}

QString RenewalsPage::pdfPath()
{
    return specialFolder(SpecialFolder::Desktop) + QStringLiteral("/RENOUVELLEMENTS_") +
           clock::today().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
}

} // namespace ordilux
