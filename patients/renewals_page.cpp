/*
 * Builds the renewals page on StatementPage. Its strip holds a window choice, an overdue box and a
 * fund choice. Below the strip sit the grid of renewal rows and a second grid of medicine needs
 * fed by NeedsSource. After each load, showRows reloads the main grid and recomputes the needs
 * from the same rows before reloading the needs grid, so both grids describe one result.
 * prepareReport lays out both tables in report3, captioned with the strip's current choices.
 */
#include "patients/renewals_page.h"

#include "data/query.h"
#include "pages/page_frame.h"
#include "reports/report_layouter.h"
#include "ui/grid/data_grid.h"
#include "ui/slot_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ordilux {

using grid::CellFormat;
using grid::CellRule;
using grid::GridColumn;

namespace {

constexpr int windowChoices[] = {3, 7, 15, 30};
// The default must be one of windowChoices for the remembered choice to find a matching item.
constexpr int defaultWindow = 7;

// What the page is called and sends, and the choice it remembers.
const StatementPageDescription pageDescription{
    .name = QStringLiteral("renewalsPage"),
    .icon = QStringLiteral("calendar_check"),
    .title = QStringLiteral("Renouvellements à venir"),
    .namePrefix = QStringLiteral("renewals"),
    .summaryName = QStringLiteral("rowCount"),
    .statement = QStringLiteral("renewals"),
    .speedSettings = dispensingSpeedSettings,
    .pdfName = QStringLiteral("RENOUVELLEMENTS"),
    .settingsSection = QStringLiteral("RENOUVELLEMENTS"),
    .settingsKey = QStringLiteral("JOURS"),
};

// Each field names a column of the renewals statement. The same names appear in prepareReport's
// field list.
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
    columns.push_back(boldBlue(
        sortableColumn(QStringLiteral("Bénéficiaire"), QStringLiteral("benificiaire"), 200, Qt::AlignLeft)));
    columns.push_back(
        sortableColumn(QStringLiteral("N° Assuré"), QStringLiteral("num_ass"), 110, Qt::AlignLeft));
    GridColumn fund =
        sortableColumn(QStringLiteral("Caisse"), QStringLiteral("caisse"), 70, Qt::AlignHCenter);
    fund.rule = CellRule::FundColour;
    columns.push_back(fund);
    columns.push_back(boldBlue(
        sortableColumn(QStringLiteral("Désignation"), QStringLiteral("designation"), 260, Qt::AlignLeft)));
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
    // Every column except the designation and the beneficiary is sized to its text. Those two keep
    // their set widths, 260 and 200.
    for (GridColumn &c : columns)
        if (c.field != QLatin1String("designation") && c.field != QLatin1String("benificiaire"))
            c.fitText = true;
    return columns;
}

// The fields here are the names that NeedsSource::fieldIndex knows, in the same order, 0 to 3.
grid::GridColumns needColumns()
{
    grid::GridColumns columns;
    columns.push_back(boldBlue(
        sortableColumn(QStringLiteral("Désignation"), QStringLiteral("designation"), 300, Qt::AlignLeft)));
    columns.push_back(sortableColumn(QStringLiteral("DCI"), QStringLiteral("dci"), 160, Qt::AlignLeft));
    columns.push_back(
        sortableColumn(QStringLiteral("Patients"), QStringLiteral("patients"), 70, Qt::AlignHCenter));
    GridColumn boxes =
        sortableColumn(QStringLiteral("Boîtes"), QStringLiteral("boites"), 70, Qt::AlignHCenter);
    boxes.font.bold = true;
    columns.push_back(boxes);
    return columns;
}

} // namespace

// Serves the needs vector to the grid. The vector is replaced wholesale by showRows before each
// reload.
class RenewalsPage::NeedsSource final : public grid::GridSource
{
public:
    std::vector<MedicineNeed> needs;
    int rowCount() const override { return int(needs.size()); }
    int fieldIndex(const QString &name) const override
    {
        static const QStringList fields = {QStringLiteral("designation"), QStringLiteral("dci"),
                                           QStringLiteral("patients"), QStringLiteral("boites")};
        // Lookups ignore case. A name outside the four fields gives -1.
        return int(fields.indexOf(name.toLower()));
    }
    QVariant value(int row, int field) const override
    {
        // at() throws std::out_of_range for a row outside the vector.
        const MedicineNeed &need = needs.at(size_t(row));
        switch (field) {
        case 0:
            return need.designation;
        case 1:
            return need.dci;
        case 2:
            return need.patients;
        // Field 3, and any other index, gives the boxes.
        default:
            return need.boxes;
        }
    }
};

RenewalsPage::RenewalsPage(Connection *connection, RunState *runs, QWidget *parent)
    : StatementPage(pageDescription, connection, runs, parent), m_needsSource(std::make_unique<NeedsSource>())
{
    Choices windows;
    for (const int days : windowChoices)
        windows.push_back({QStringLiteral("dans les %1 prochains jours").arg(days), days});
    // The strip's widgets go in this order: window, overdue box, fund, the strip buttons, then the
    // summary label at the right.
    m_window = addRememberedChoice(QStringLiteral("renewalsWindow"), windows, defaultWindow);
    m_overdue = new QCheckBox(QStringLiteral("Inclure les retards (10 derniers jours)"), this);
    m_overdue->setObjectName(QStringLiteral("renewalsOverdue"));
    // Overdue rows are included by default.
    m_overdue->setChecked(true);
    choiceRow()->addWidget(m_overdue);
    m_fund = addChoice(QStringLiteral("renewalsFund"),
                       fundChoices(QStringLiteral("CNAS"), QStringLiteral("CASNOS")));
    addStripButtons();
    summaryLabel()->setMinimumWidth(100);
    summaryLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    choiceRow()->addWidget(summaryLabel());

    // Stretch factors 3 and 1 give the renewals grid about three quarters of the spare height and
    // the needs grid the rest.
    pageLayout()->addWidget(makeGrid(renewalColumns(), dispensingGridLook(), QStringLiteral("renewalsGrid"),
                                     QStringLiteral("Renouvellements.csv")),
                            3);
    pageLayout()->addWidget(
        gridTitle(QStringLiteral("needsTitle"), QStringLiteral("Besoins prévisionnels"), this));
    m_needsGrid = new grid::DataGrid(needColumns(), dispensingGridLook(), *m_needsSource, this);
    m_needsGrid->setObjectName(QStringLiteral("needsGrid"));
    m_needsGrid->setExportName(QStringLiteral("Besoins prévisionnels.csv"));
    pageLayout()->addWidget(m_needsGrid, 1);

    // Toggling the overdue box counts as a change of choice, just like the combo boxes.
    connect(m_overdue, &QCheckBox::toggled, this, guardedSlot([this] { choiceChanged(); }));
}

RenewalsPage::~RenewalsPage() = default;

int RenewalsPage::windowDays() const
{
    // The item's data is the day count it was built with from windowChoices, such as 7 for "dans
    // les 7 prochains jours".
    return m_window->currentData().toInt();
}

void RenewalsPage::bindChoices(Query &statement)
{
    setRenewalsChoices(statement, windowDays(), m_overdue->isChecked(), m_fund->currentData().toString());
}

void RenewalsPage::showRows()
{
    grid()->reload();
    // The first shown row is selected only when there is one, so an empty result selects nothing.
    if (grid()->shownRowCount() > 0)
        grid()->selectShownRow(0);
    // The needs come from every row held, not only from those the grid shows.
    m_needsSource->needs = medicineNeeds(*rows());
    m_needsGrid->reload();
}

QString RenewalsPage::summaryLine() const
{
    return rowCountText(grid()->shownRowCount(), true);
}

QString RenewalsPage::pdfPath()
{
    return pdfPathOf(pageDescription);
}

std::shared_ptr<const report::PreparedReport> RenewalsPage::prepareReport() const
{
    // With no rows held, there is no report.
    if (!rows())
        return nullptr;
    // The statement's own order: by due date, the report's groups.
    static const char *const fields[] = {"echeance", "j_restants",  "benificiaire", "num_ass",
                                         "caisse",   "designation", "nom_dci",      "qte",
                                         "qsp",      "date_fact",   "num_fact"};
    // The report's column names pair up by position with the fields, so both lists must keep the
    // same order and length.
    const report::TableData renewals =
        reportTable({QStringLiteral("ECHEANCE"), QStringLiteral("J_RESTANTS"), QStringLiteral("BENEFICIAIRE"),
                     QStringLiteral("N_ASS"), QStringLiteral("CAISSE"), QStringLiteral("DESIGNATION"),
                     QStringLiteral("DCI"), QStringLiteral("QTE"), QStringLiteral("QSP"),
                     QStringLiteral("DATE_FACT"), QStringLiteral("NUM_FACT")},
                    fields, heldResultRows());
    report::TableData needs({QStringLiteral("DESIGNATION"), QStringLiteral("DCI"), QStringLiteral("PATIENTS"),
                             QStringLiteral("BOITES")});
    // The needs band repeats the needs grid's rows, in their computed order.
    for (const MedicineNeed &need : m_needsSource->needs)
        needs.addRow({need.designation, need.dci, need.patients, need.boxes});

    // Example caption: "dans les 7 prochains jours, retards inclus - " followed by the fund
    // choice's text.
    QString choice = m_window->currentText();
    if (m_overdue->isChecked())
        choice += QStringLiteral(", retards inclus");
    choice += QStringLiteral(" - ") + m_fund->currentText();
    return layOutReport(QStringLiteral("report3"), renewals, &needs, choice);
}

} // namespace ordilux
