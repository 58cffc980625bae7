// The four filters of the traceability look-up, each from every loaded row, against the rows it
// should keep: those sharing that row's insured number and rank, registration number, DCI code or
// fund. The fixture (tests/fixtures/traceability_filters.sql) holds namesakes, so a filter that
// compares the name it shows instead of the value it stands for keeps other rows.
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "lookups/traceability_lookup.h"
#include "tests/support/testdb.h"
#include "ui/grid/data_grid.h"
#include "ui/search_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <map>
#include <memory>

// Checks every filter of the traceability look-up from every row one search loads. The suite loads
// its fixture once, and each test builds a fresh window on a host widget. The test then selects
// each loaded row in turn, triggers a filter and compares the shown rows with a set it computes
// from the grid model: the rows whose stored field equals the current row's. Because the expected
// set comes from the model rather than a written list, the same code checks all four filters. A
// final removeFilter must bring back every loaded row.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace ordilux {
namespace {

using Filter = TraceabilityLookup::Filter;

// The schema this suite's fixture is loaded into and that each SetUp selects; TearDown switches
// back with an empty name.
const QString schema = QStringLiteral("traceability_filters");

class TraceabilityFilters : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test::writeSettingsForTestServer();
        // Runs once, before any SetUp, so every test of the suite reads the same rows.
        test::loadFixture(schema, QStringLiteral("traceability_filters.sql"));
    }
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        test::useSchema(schema);
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
        // The query's template is loaded before the look-up is built on that query.
        dispensings.loadTemplate(QStringLiteral("fdquery3"));
        host = std::make_unique<QWidget>();
        // The window is a child of host, so resetting host in the next SetUp deletes it; window
        // itself owns nothing.
        window = new TraceabilityLookup(dispensings, host.get());
        host->resize(1400, 800);
        host->show();
        // Lets the shown window finish its first layout and computation before anything is typed.
        QApplication::processEvents();
    }
    void TearDown() override { test::useSchema(QString()); }

    grid::DataGrid *grid() const { return window->grid(); }

    void searchFor(const QString &typed)
    {
        window->searchBox()->setText(typed);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Only the press is sent; the test relies on the search running on it.
        QApplication::sendEvent(window->searchBox(), &press);
    }
    int sourceRow(int shownRow) const
    {
        // Shown rows go through the grid's proxy; the source row stays the same whatever filter is
        // on, so it identifies a loaded row.
        return grid()->proxy()->mapToSource(grid()->proxy()->index(shownRow, 0)).row();
    }
    QString value(int source, const char *field) const
    {
        // Reads the stored value by field name from the grid's model, not the text a cell shows.
        return grid()->gridModel()->value(source, QLatin1String(field)).toString();
    }
    // Invoice and registration number together, such as "F09/M1", name one line.
    QString key(int source) const { return value(source, "num_fact") + u'/' + value(source, "num_enr"); }
    QStringList shownKeys() const
    {
        QStringList keys;
        for (int r = 0; r < grid()->shownRowCount(); ++r)
            keys << key(sourceRow(r));
        // Sorted, so comparisons ignore the order in which the grid shows rows.
        keys.sort();
        return keys;
    }

    Connection connection{QStringLiteral("FDConnection1")};
    Query dispensings{connection};
    std::unique_ptr<QWidget> host;
    TraceabilityLookup *window = nullptr;
};

TEST_F(TraceabilityFilters, EachFilterKeepsTheRowsSharingItsValueWithTheCurrentRow)
{
    searchFor(QStringLiteral("PARACETAMOL"));
    const int loaded = grid()->shownRowCount();
    // The fixture yields exactly ten PARACETAMOL rows; the namesake checks depend on that data.
    ASSERT_EQ(loaded, 10);
    // Captured while nothing is filtered, so each expected set is drawn from every loaded row.
    std::vector<int> sources;
    for (int r = 0; r < loaded; ++r)
        sources.push_back(sourceRow(r));

    const struct
    {
        Filter filter;
        const char *keeps;    // the field the kept rows share with the current row
        const char *namesake; // the field the menu entry shows, which namesakes share
    } cases[] = {
        {Filter::Beneficiary, "num_ass", "benificiaire"},
        {Filter::Medicine, "num_enr", "designation"},
        {Filter::Dci, "code_dci", "nom_dci"},
        {Filter::Fund, "caisse", "caisse"},
    };
    for (const auto &c : cases) {
        bool namesakesMet = false;
        for (const int current : sources) {
            QStringList wanted;
            QStringList sameName;
            for (const int other : sources) {
                // Includes the current row itself, since it always shares its own value.
                if (value(other, c.keeps) == value(current, c.keeps))
                    wanted << key(other);
                if (value(other, c.namesake) == value(current, c.namesake))
                    sameName << key(other);
            }
            wanted.sort();
            sameName.sort();
            // Turns true once some row's displayed name would keep a different set than its value,
            // which is what lets this test tell a name-comparing filter apart.
            namesakesMet = namesakesMet || wanted != sameName;

            // Clears the previous filter first, so the current row is shown and can be selected,
            // and the filter starts from all loaded rows.
            window->removeFilter();
            for (int r = 0; r < grid()->shownRowCount(); ++r)
                if (sourceRow(r) == current)
                    grid()->selectShownRow(r);
            // An assertion, so a failed selection stops the test before a filter runs from the
            // wrong row.
            ASSERT_EQ(grid()->currentSourceRow(), current);
            window->filterEntry(c.filter)->trigger();
            EXPECT_EQ(shownKeys(), wanted)
                << "filter on " << c.keeps << " from the row " << key(current).toStdString();
        }
        // The fund filter shows and compares the same field, so it has no namesakes to demand.
        if (QLatin1String(c.keeps) != QLatin1String(c.namesake)) {
            EXPECT_TRUE(namesakesMet) << "fixture: no namesakes for " << c.namesake;
        }
    }
    window->removeFilter();
    // After the last filter, removing it must restore all ten loaded rows.
    EXPECT_EQ(grid()->shownRowCount(), loaded);
}

} // namespace
} // namespace ordilux
