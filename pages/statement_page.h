#pragma once
// The base of a page that computes one statement (the renewals, observance and sales pages): its
// title strip and the strip of its choices with "Actualiser", "Imprimer" and "PDF", the choice it
// remembers, when it computes (pages/compute_schedule.h), the statement sent with its speed
// settings (an error leaves the rows shown before in place), the summary line, and its report
// printed through the preview page or saved as PDF on the desktop. A page supplies its choices,
// binds them to the statement, names its columns and shows what is its own.
#include "pages/speed_settings.h"
#include "reports/recap.h"
#include "ui/grid/grid_column.h"
#include "ui/grid/grid_model.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ordilux {

class Connection;
class ComputeSchedule;
class Query;
class RunState;
namespace grid {
class DataGrid;
}
namespace report {
struct PreparedReport;
class ReportData;
class TableData;
} // namespace report

// Rows of a query a page holds: all of them, or those picked by their place in the result; none
// while the page holds no query.
class HeldRows final : public grid::GridSource
{
public:
    explicit HeldRows(const std::unique_ptr<Query> &query) : m_query(query) {}
    // Only these rows of the result, in this order; pickAll() takes every row again.
    void pick(std::vector<int> rows) { m_picked = std::move(rows); }
    void pickAll() { m_picked.reset(); }
    // The place in the result of a row of this source.
    int resultRow(int row) const { return m_picked ? m_picked->at(size_t(row)) : row; }
    QString text(int row, const QString &field) const;

    int rowCount() const override;
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override;

private:
    const std::unique_ptr<Query> &m_query;
    std::optional<std::vector<int>> m_picked;
};

// One entry of a list of the strip: its text and the value the statement is given.
struct Choice
{
    QString text;
    QVariant value;
};
using Choices = std::vector<Choice>;

// The funds' list: every fund (an empty value), then CNAS and CASNOS with the statement's values
// for them.
Choices fundChoices(const QString &cnas, const QString &casnos);

// What a page of this kind is called and what it sends.
struct StatementPageDescription
{
    QString name;        // the page's object name
    QString icon;        // the title strip's icon
    QString title;       // the title strip's text, and the PDF's title before the day
    QString namePrefix;  // the strip's buttons are named prefix + "Refresh", "Print" and "Pdf"
    QString summaryName; // the summary line's object name
    QString statement;   // the statement's resource
    std::span<const SettingValue> speedSettings;
    QString pdfName;         // the PDF on the desktop: pdfName_dd-mm-yyyy.pdf
    QString settingsSection; // the remembered choice: its section and key in the settings file
    QString settingsKey;
};

class StatementPage : public QWidget
{
    Q_OBJECT
public:
    ~StatementPage() override;

    // Runs the statement with the strip's choices and shows its rows. A database error escapes;
    // the rows shown before stay. Never during a refresh run: then at its end.
    void compute();
    bool hasComputed() const;

    // "Imprimer": the report of the rows shown, handed to the preview page (previewRequested),
    // where it is printed or saved.
    void print();
    // "PDF": the report saved on the desktop, then opened.
    void exportPdf();
    // The report of the rows shown; none before the first computation.
    virtual std::shared_ptr<const report::PreparedReport> prepareReport() const = 0;

    // The rows of the last successful computation; null before it.
    const Query *rows() const { return m_rows.get(); }
    grid::DataGrid *grid() const { return m_grid; }
    QLabel *summaryLabel() const { return m_summary; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }

Q_SIGNALS:
    // The report to show on the preview page, with its PDF file name and document information.
    void previewRequested(const Recap &report);

protected:
    // `connection` is the working connection (null in a window without database: every
    // computation then says so). `runs` tells whether a refresh run goes on (may be null).
    // The page is laid out in this order: its choices into choiceRow(), addStripButtons(), then
    // its grid (makeGrid) and the rest into pageLayout(), the summary line where it goes.
    StatementPage(const StatementPageDescription &description, Connection *connection, RunState *runs,
                  QWidget *parent);

    QVBoxLayout *pageLayout() const { return m_layout; }
    QHBoxLayout *choiceRow() const { return m_choiceRow; }
    // "Actualiser", "Imprimer" and "PDF" after the choices, then the rest of the strip.
    void addStripButtons();
    // The page's grid over the rows shown (shownRows()).
    grid::DataGrid *makeGrid(grid::GridColumns columns, grid::GridLook look, const QString &name,
                             const QString &exportName);
    HeldRows &shownRows() const { return *m_shownRows; }
    const std::unique_ptr<Query> &heldQuery() const { return m_rows; }
    Connection &connection() const;

    // A list of the strip, after the choices added before it: a change computes (once the page has
    // been shown), after `changed` when given.
    QComboBox *addChoice(const QString &name, const Choices &choices, std::function<void()> changed = {});
    // The list whose choice the page remembers (whole-number values): it starts on the remembered
    // value when the list holds it, else on `fallback`; every change is remembered, then as
    // addChoice. A settings folder removed since the start is made again, as the start makes it.
    QComboBox *addRememberedChoice(const QString &name, const Choices &choices, int fallback,
                                   std::function<void()> changed = {});
    // Another choice of the strip changed: computes, once the page has been shown.
    void choiceChanged();

    // False when the choices cannot be asked for (the page says why): nothing runs.
    virtual bool choicesReady() { return true; }
    virtual void bindChoices(Query &statement) = 0;
    // Opens the statement, its choices bound: by default with the page's speed settings.
    virtual void openRows(Query &statement);
    // After a successful computation, rows() holding its rows.
    virtual void showRows() = 0;
    virtual QString summaryLine() const = 0;

    // The rows of the result as the grid shows them (its sort, its filter), by their place in the
    // result; the rows the grid holds in the statement's own order.
    std::vector<int> shownResultRows() const;
    std::vector<int> heldResultRows() const;
    // A report's rows: for each of `resultRows`, the values of the result's `fields` under the
    // report's `names`, each as `shown` gives it when given.
    report::TableData
    reportTable(const QStringList &names, std::span<const char *const> fields,
                const std::vector<int> &resultRows,
                const std::function<QVariant(const char *field, const QVariant &value)> &shown = {}) const;
    // The report laid out from its resource, its rows, its summary rows when given, and the
    // choices as its "choix" line.
    static std::shared_ptr<const report::PreparedReport> layOutReport(const QString &layout,
                                                                      const report::ReportData &rows,
                                                                      const report::ReportData *summary,
                                                                      const QString &choices);
    // The PDF's full path on the desktop for the workstation's today (pdfName_dd-mm-yyyy.pdf).
    static QString pdfPathOf(const StatementPageDescription &description);

    void showEvent(QShowEvent *event) override;

private:
    QComboBox *makeList(const QString &name, const Choices &choices);
    void connectList(QComboBox *list, std::function<void()> changed);
    // The report's document information (its title also names the print job).
    report::PdfProperties pdfProperties() const;

    const StatementPageDescription m_description;
    Connection *m_connection;
    ComputeSchedule *m_schedule = nullptr;
    std::unique_ptr<Query> m_rows; // the rows shown; replaced only by a successful computation
    std::unique_ptr<HeldRows> m_shownRows;
    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_choiceRow = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    QLabel *m_summary = nullptr;
    grid::DataGrid *m_grid = nullptr;
};

} // namespace ordilux
