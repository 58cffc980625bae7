/*
 * Runs one templated statement for a page and shows its rows. The constructor builds the title and
 * choice strips, and the strip's lists and buttons reach compute() through a ComputeSchedule.
 * compute() loads the statement, lets the subclass bind its choices, opens it, then swaps it in as
 * the held rows. HeldRows shows those rows, or a picked subset, to the grid, and reportTable and
 * layOutReport turn result rows into a report for the preview or a PDF.
 */
#include "pages/statement_page.h"

#include "pages/compute_schedule.h"
#include "pages/page_frame.h"

#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/product.h"
#include "core/settings.h"
#include "data/connection_guard.h"
#include "data/query.h"
#include "reports/report_layout.h"
#include "reports/report_layouter.h"
#include "reports/report_output.h"
#include "ui/grid/data_grid.h"
#include "ui/slot_guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace ordilux {

namespace {

const QColor stripGround(224, 248, 247);

} // namespace

// An empty QString value stands for every fund; the two others carry whatever codes the caller
// passes.
Choices fundChoices(const QString &cnas, const QString &casnos)
{
    return {{QStringLiteral("Toutes les caisses"), QString()},
            {QStringLiteral("CNAS"), cnas},
            {QStringLiteral("CASNOS"), casnos}};
}

QString HeldRows::text(int row, const QString &field) const
{
    // Maps the source row to its place in the result, then reads the field's raw text there: with
    // picks {4, 9}, row 1 reads result row 9.
    return m_query->rawText(resultRow(row), m_query->columnIndex(field));
}

int HeldRows::rowCount() const
{
    if (!m_query)
        return 0;
    // An empty pick shows no rows even over a full result, which is how a grid is emptied while
    // the query stays.
    return m_picked ? int(m_picked->size()) : m_query->rowCount();
}

int HeldRows::fieldIndex(const QString &name) const
{
    return m_query ? m_query->columnIndex(name) : -1;
}

QVariant HeldRows::value(int row, int field) const
{
    return m_query->value(resultRow(row), field);
}

// m_shownRows binds to the m_rows member itself, not to the pointer it holds, so it follows every
// query compute() swaps in.
StatementPage::StatementPage(const StatementPageDescription &description, Connection *connection,
                             RunState *runs, QWidget *parent)
    : QWidget(parent), m_description(description), m_connection(connection),
      m_shownRows(std::make_unique<HeldRows>(m_rows))
{
    // The schedule is given compute() as its callback; compute() itself also asks mayCompute()
    // before running.
    m_schedule = new ComputeSchedule(this, runs, [this] { compute(); });
    setObjectName(m_description.name);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(titleStrip(m_description.icon, m_description.title, stripGround, this));
    // searchStrip hands back its row layout in m_choiceRow, where subclasses add their lists and
    // addStripButtons() adds the buttons, both after this constructor.
    m_layout->addWidget(searchStrip(stripGround, this, &m_choiceRow));
    m_summary = new QLabel(this);
    m_summary->setObjectName(m_description.summaryName);
}

StatementPage::~StatementPage() = default;

void StatementPage::addStripButtons()
{
    // Each button's object name is the description's prefix plus a fixed suffix: "adherence" and
    // "Refresh" give "adherenceRefresh".
    const auto button = [this](const QString &text, const char *name) {
        auto *made = new QPushButton(text, this);
        made->setObjectName(m_description.namePrefix + QLatin1String(name));
        m_choiceRow->addWidget(made);
        return made;
    };
    m_refresh = button(QStringLiteral("Actualiser"), "Refresh");
    m_print = button(QStringLiteral("Imprimer"), "Print");
    m_pdf = button(QStringLiteral("PDF"), "Pdf");
    m_choiceRow->addStretch(1);
    connect(m_refresh, &QPushButton::clicked, this, guardedSlot([this] { compute(); }));
    connect(m_print, &QPushButton::clicked, this, guardedSlot([this] { print(); }));
    connect(m_pdf, &QPushButton::clicked, this, guardedSlot([this] { exportPdf(); }));
}

grid::DataGrid *StatementPage::makeGrid(grid::GridColumns columns, grid::GridLook look, const QString &name,
                                        const QString &exportName)
{
    // The grid reads through *m_shownRows, never the query directly, so the picks made in
    // showRows() decide what it holds.
    m_grid = new grid::DataGrid(std::move(columns), std::move(look), *m_shownRows, this);
    m_grid->setObjectName(name);
    m_grid->setExportName(exportName);
    return m_grid;
}

Connection &StatementPage::connection() const
{
    return requireConnection(m_connection);
}

QComboBox *StatementPage::makeList(const QString &name, const Choices &choices)
{
    auto *list = new QComboBox(this);
    list->setObjectName(name);
    for (const Choice &choice : choices)
        list->addItem(choice.text, choice.value);
    m_choiceRow->addWidget(list);
    return list;
}

void StatementPage::connectList(QComboBox *list, std::function<void()> changed)
{
    // The page's own reaction runs before choiceChanged(), so whatever it updates is done before
    // the schedule hears of the change.
    connect(list, &QComboBox::currentIndexChanged, this, guardedSlot([this, changed = std::move(changed)] {
                if (changed)
                    changed();
                choiceChanged();
            }));
}

QComboBox *StatementPage::addChoice(const QString &name, const Choices &choices,
                                    std::function<void()> changed)
{
    QComboBox *list = makeList(name, choices);
    connectList(list, std::move(changed));
    return list;
}

QComboBox *StatementPage::addRememberedChoice(const QString &name, const Choices &choices, int fallback,
                                              std::function<void()> changed)
{
    QComboBox *list = makeList(name, choices);
    // Looks up the stored number, or fallback when none is stored, among the items' data; -1 when
    // the list does not hold it.
    const int remembered =
        list->findData(settings::readInt(m_description.settingsSection, m_description.settingsKey, fallback));
    // Set before it is connected: the start is no change.
    list->setCurrentIndex(remembered >= 0 ? remembered : list->findData(fallback));
    connectList(list, [this, list, changed = std::move(changed)] {
        if (!settings::folderExists())
            settings::createFolder();
        // Written before the page's own callback, so a callback that throws has still saved the
        // choice.
        settings::writeInt(m_description.settingsSection, m_description.settingsKey,
                           list->currentData().toInt());
        if (changed)
            changed();
    });
    return list;
}

bool StatementPage::hasComputed() const
{
    return m_schedule->hasComputed();
}

void StatementPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_schedule->pageShown();
}

void StatementPage::choiceChanged()
{
    m_schedule->choiceChanged();
}

void StatementPage::compute()
{
    // Refused by the schedule or by the page's own check: nothing is built and the rows shown
    // stay.
    if (!m_schedule->mayCompute() || !choicesReady())
        return;
    // A fresh Query for each computation; the held one is replaced only once this one has opened.
    auto rows = std::make_unique<Query>(connection());
    rows->loadTemplate(m_description.statement);
    bindChoices(*rows);
    openRows(*rows); // an error leaves the rows shown before in place
    // Reached only when opening succeeded, so a failed first try leaves hasComputed() false.
    m_schedule->markComputed();
    // The rows shown before stay alive until the page has read the new ones: what it drew from
    // them (its own sources, a grid's current row) may still point to them meanwhile.
    const std::unique_ptr<Query> previous = std::exchange(m_rows, std::move(rows));
    // Drops the picks made over the old result; showRows() may pick again over the new one.
    m_shownRows->pickAll();
    showRows();
    m_summary->setText(summaryLine());
}

void StatementPage::openRows(Query &statement)
{
    openWithSpeedSettings(statement, m_description.speedSettings);
}

void StatementPage::print()
{
    if (auto prepared = prepareReport())
        Q_EMIT previewRequested(Recap{std::move(prepared), pdfPathOf(m_description), pdfProperties()});
}

void StatementPage::exportPdf()
{
    if (const auto prepared = prepareReport())
        report::savePdfAndOpen(*prepared, pdfProperties(), pdfPathOf(m_description));
}

std::vector<int> StatementPage::shownResultRows() const
{
    std::vector<int> shown;
    // Walks the grid's proxy, sorted and filtered, row by row, maps each to a HeldRows row, then
    // to its result row: with picks {2, 5, 7} and the sort putting source row 2 first, the first
    // entry is 7.
    for (int row = 0; row < m_grid->shownRowCount(); ++row)
        shown.push_back(
            m_shownRows->resultRow(m_grid->proxy()->mapToSource(m_grid->proxy()->index(row, 0)).row()));
    return shown;
}

std::vector<int> StatementPage::heldResultRows() const
{
    std::vector<int> held;
    // Source order through any picks, ignoring the grid's sort and filter.
    for (int row = 0; row < m_shownRows->rowCount(); ++row)
        held.push_back(m_shownRows->resultRow(row));
    return held;
}

report::TableData
StatementPage::reportTable(const QStringList &names, std::span<const char *const> fields,
                           const std::vector<int> &resultRows,
                           const std::function<QVariant(const char *, const QVariant &)> &shown) const
{
    report::TableData table(names);
    std::vector<int> columns;
    for (const char *field : fields)
        columns.push_back(m_rows->columnIndex(QLatin1String(field)));
    for (const int row : resultRows) {
        QVariantList values;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QVariant value = m_rows->value(row, columns[c]);
            values << (shown ? shown(fields[c], value) : value);
        }
        table.addRow(std::move(values));
    }
    return table;
}

std::shared_ptr<const report::PreparedReport> StatementPage::layOutReport(const QString &layout,
                                                                          const report::ReportData &rows,
                                                                          const report::ReportData *summary,
                                                                          const QString &choices)
{
    report::Variables variables;
    // The choices go between single quotes with each inner quote doubled: L'été becomes 'L''été'.
    variables.insert(QStringLiteral("choix"),
                     u'\'' + QString(choices).replace(u'\'', QStringLiteral("''")) + u'\'');
    variables.insert(QStringLiteral("WebAddress"), productWebAddress());
    const report::ReportLayout loaded = report::ReportLayout::load(layout);
    return std::make_shared<const report::PreparedReport>(
        summary ? report::layOut(loaded, rows, *summary, variables)
                : report::layOut(loaded, rows, variables));
}

QString StatementPage::pdfPathOf(const StatementPageDescription &description)
{
    // A pdfName of OBSERVANCE gives <Desktop>/OBSERVANCE_ followed by the day as dd-MM-yyyy and
    // .pdf, the same name all day long, so a second export on the same day targets the same file.
    return specialFolder(SpecialFolder::Desktop) + u'/' + description.pdfName + u'_' +
           clock::today().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
}

report::PdfProperties StatementPage::pdfProperties() const
{
    // One text serves as author, subject and producer; only the creator names the report engine.
    const QString author = QStringLiteral("Ordilux® Extra");
    report::PdfProperties properties;
    properties.title =
        m_description.title + QStringLiteral(" - ") + clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    properties.author = author;
    properties.subject = author;
    properties.producer = author;
    properties.creator = report::engineName();
    return properties;
}

} // namespace ordilux
