// The renewals due on a fixture worked out by hand (tests/fixtures/renewals.sql): the statement
// for every window, overdue and fund choice, the medicine needs, and the page through its real
// widgets: first show, choices, the remembered window, colours, errors, the refresh run.
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "patients/renewals_page.h"
#include "reports/report_layouter.h"
#include "tests/support/opened_files.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"
#include "ui/grid/cell_rules.h"
#include "ui/grid/data_grid.h"
#include "ui/run_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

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

const QString schema = QStringLiteral("lookups_renewals");

// "beneficiary days-left boxes duration invoice" of each row, in the statement's order.
const QString ahmed = QStringLiteral("BENALI AHMED 3 3 90 F01");
const QString karim = QStringLiteral("HADDAD KARIM 8 2 60 F10");
const QString nadia = QStringLiteral("ZERROUK NADIA -10 2 60 F03");
const QString amina = QStringLiteral("BOUZID AMINA 0 2 60 F08");
const QString nour = QStringLiteral("REZIG NOUR 20 2 60 F14");
const QString ali = QStringLiteral("REZIG ALI 24 2 60 F15");
const QString sara = QStringLiteral("REZIG SARA 25 2 60 F16");

class RenewalsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The PDF lands on the desktop of a home of its own.
        s_home = test::newHomeWithDesktop();
        test::writeSettingsForTestServer();
        test::loadFixture(schema, QStringLiteral("renewals.sql"));
        serverToday = QDate::fromString(
            test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE")).value(0), Qt::ISODate);
    }
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        clock::setFixed(QDateTime(serverToday, QTime(9, 0)));
        test::useSchema(schema);
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
    }
    void TearDown() override
    {
        test::useSchema(QString());
        clock::reset();
    }

    static QString rowText(const QVariant &name, const QVariant &left, const QVariant &boxes,
                           const QVariant &duration, const QVariant &invoice)
    {
        return QStringList{name.toString(), left.toString(), boxes.toString(), duration.toString(),
                           invoice.toString()}
            .join(QLatin1Char(' '));
    }
    // The page's rows in the order shown.
    static QStringList shownRows(grid::DataGrid *grid)
    {
        QStringList rows;
        const auto cell = [grid](int row, const char *field) {
            const int source = grid->proxy()->mapToSource(grid->proxy()->index(row, 0)).row();
            return grid->gridModel()->value(source, QLatin1String(field));
        };
        for (int r = 0; r < grid->shownRowCount(); ++r)
            rows << rowText(cell(r, "benificiaire"), cell(r, "j_restants"), cell(r, "qte"), cell(r, "qsp"),
                            cell(r, "num_fact"));
        return rows;
    }
    static QStringList needRows(grid::DataGrid *grid)
    {
        QStringList rows;
        for (int r = 0; r < grid->shownRowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << grid->proxy()->index(r, c).data().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    static inline QDate serverToday;
    static inline QTemporaryDir *s_home = nullptr;
    Connection connection{QStringLiteral("FDConnection1")};
    test::RecordingPrompter prompter;
};

TEST_F(RenewalsTest, StatementKeepsTheLatestLongDispensingOfEachTreatmentDueInTheWindow)
{
    const struct
    {
        int days;
        bool overdue;
        const char *fund;
        QStringList rows;
    } cases[] = {
        // Renewed under another brand (SAIDI), 40 days after a long one (KACI), 11 days overdue
        // (MANSOURI) and followed by a short dispensing (LARBI): never. Due on the first overdue
        // day (NADIA, 10 days) and today (AMINA): always, with and without the overdue.
        {7, true, "", {nadia, amina, ahmed}},
        {7, false, "", {amina, ahmed}},
        {3, false, "", {amina, ahmed}},
        {15, true, "", {nadia, amina, ahmed, karim}},
        {30, false, "", {amina, ahmed, karim, nour, ali, sara}},
        {15, true, "CNAS", {ahmed, karim}},
        {7, true, "CASNOS", {nadia, amina}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 days, overdue %2, fund '%3'")
                         .arg(c.days)
                         .arg(c.overdue)
                         .arg(QLatin1String(c.fund))
                         .toStdString());
        Query query(connection);
        query.loadTemplate(QStringLiteral("renewals"));
        setRenewalsChoices(query, c.days, c.overdue, QLatin1String(c.fund));
        query.open();
        QStringList rows;
        for (; !query.eof(); query.next()) {
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(query.fieldText(QStringLiteral("benificiaire")),
                             query.fieldText(QStringLiteral("j_restants")),
                             query.fieldText(QStringLiteral("qte")), query.fieldText(QStringLiteral("qsp")),
                             query.fieldText(QStringLiteral("num_fact")));
            EXPECT_EQ(QDate::fromString(query.fieldText(QStringLiteral("echeance")), Qt::ISODate),
                      serverToday.addDays(query.fieldInt(QStringLiteral("j_restants"))));
        }
        EXPECT_EQ(rows, c.rows);
    }

    Query query(connection);
    query.loadTemplate(QStringLiteral("renewals"));
    setRenewalsChoices(query, 15, true, QString());
    query.open();
    QStringList needs;
    for (const MedicineNeed &need : medicineNeeds(query))
        needs << QStringLiteral("%1|%2|%3|%4")
                     .arg(need.designation, need.dci)
                     .arg(need.patients)
                     .arg(need.boxes);
    EXPECT_EQ(needs, (QStringList{"LEVOTHYROX 50 B/30 COMPRIME|LEVOTHYROXINE|2|4",
                                  "GLUCOPHAGE 850 B/30 COMPRIME|METFORMINE|1|3",
                                  "TAHOR 20 B/30 COMPRIME|ATORVASTATINE|1|2"}));
}

// The days counted from a day given (the monthly report binds its month's end): only the
// dispensings up to that day count, so a renewal made since is not yet known. Fifteen days ago,
// with a 30-day window: SAIDI's GLUFORMIN (10 days ago) had not come, his GLUCOPHAGE ran out in
// 17 days; LARBI's and KACI's later short dispensings had come; MANSOURI, 11 days overdue today,
// was 4 days from running out. The server's today given gives what the page shows.
TEST_F(RenewalsTest, ADayGivenSeesOnlyTheDispensingsUpToThatDay)
{
    const auto rowsOn = [this](const QDate &day, int days, bool overdue) {
        Query query(connection);
        query.loadTemplate(QStringLiteral("renewals"));
        setRenewalsChoices(query, days, overdue, QString(), day);
        query.open();
        QStringList rows;
        for (; !query.eof(); query.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(query.fieldText(QStringLiteral("benificiaire")),
                             query.fieldText(QStringLiteral("j_restants")),
                             query.fieldText(QStringLiteral("qte")), query.fieldText(QStringLiteral("qsp")),
                             query.fieldText(QStringLiteral("num_fact")));
        return rows;
    };
    EXPECT_EQ(
        rowsOn(serverToday.addDays(-15), 30, false),
        (QStringList{"MANSOURI LINA 4 1 60 F04", "ZERROUK NADIA 5 2 60 F03", "BOUZID AMINA 15 2 60 F08",
                     "SAIDI OMAR 17 3 90 F05", "BENALI AHMED 18 3 90 F01", "HADDAD KARIM 23 2 60 F10"}));
    for (const bool overdue : {false, true})
        EXPECT_EQ(rowsOn(serverToday, 30, overdue), rowsOn(QDate(), 30, overdue));
}

// The statement against the slower text it replaced (tests/fixtures/renewals_reference.sql), which
// read every invoice line twice: the same columns and rows in the same order, for every choice of
// the page, on the hand-made fixture and on the demo data.
TEST_F(RenewalsTest, SameRowsAsTheReplacedTextForEveryChoice)
{
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/renewals_reference.sql")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString reference = QString::fromUtf8(file.readAll());
    const auto run = [this](const QString *text, int days, bool overdue, const QString &fund) {
        Query query(connection);
        if (text)
            query.setText(*text);
        else
            query.loadTemplate(QStringLiteral("renewals"));
        setRenewalsChoices(query, days, overdue, fund);
        query.open();
        return test::rowLines(query, true);
    };
    int demoRows = 0;
    for (const QString &where : {schema, QString()}) {
        test::useSchema(where);
        connection.close(); // the schema is read when the session opens
        for (const int days : {3, 7, 15, 30})
            for (const bool overdue : {true, false})
                for (const QString &fund : {QString(), QStringLiteral("CNAS"), QStringLiteral("CASNOS")}) {
                    SCOPED_TRACE(QStringLiteral("schema '%1', %2 days, overdue %3, fund '%4'")
                                     .arg(where)
                                     .arg(days)
                                     .arg(overdue)
                                     .arg(fund)
                                     .toStdString());
                    const QStringList mine = run(nullptr, days, overdue, fund);
                    EXPECT_EQ(mine, run(&reference, days, overdue, fund));
                    if (where.isEmpty())
                        demoRows += mine.size() - 1;
                }
    }
    EXPECT_GT(demoRows, 0); // the demo data holds renewals due, or the comparison shows nothing
}

class RenewalsPageTest : public RenewalsTest
{
protected:
    void SetUp() override
    {
        RenewalsTest::SetUp();
        page = std::make_unique<RenewalsPage>(&connection, &runs);
        page->resize(1400, 800);
    }
    void TearDown() override
    {
        page.reset();
        RenewalsTest::TearDown();
    }
    void show()
    {
        page->show();
        QApplication::processEvents();
    }

    RunState runs;
    std::unique_ptr<RenewalsPage> page;
};

TEST_F(RenewalsPageTest, ComputesWhenFirstShownWithTheGivenTextsAndNames)
{
    EXPECT_EQ(page->objectName(), "renewalsPage");
    EXPECT_EQ(page->grid()->objectName(), "renewalsGrid");
    EXPECT_EQ(page->needsGrid()->objectName(), "needsGrid");
    EXPECT_EQ(page->windowChoice()->objectName(), "renewalsWindow");
    EXPECT_EQ(page->overdueBox()->objectName(), "renewalsOverdue");
    EXPECT_EQ(page->fundChoice()->objectName(), "renewalsFund");
    EXPECT_EQ(page->refreshButton()->objectName(), "renewalsRefresh");
    EXPECT_EQ(page->refreshButton()->text(), "Actualiser");
    EXPECT_EQ(page->overdueBox()->text(), "Inclure les retards (10 derniers jours)");
    EXPECT_TRUE(page->overdueBox()->isChecked());
    QStringList windows;
    for (int i = 0; i < page->windowChoice()->count(); ++i)
        windows << page->windowChoice()->itemText(i);
    EXPECT_EQ(windows, (QStringList{"dans les 3 prochains jours", "dans les 7 prochains jours",
                                    "dans les 15 prochains jours", "dans les 30 prochains jours"}));
    EXPECT_EQ(page->windowChoice()->currentText(), "dans les 7 prochains jours");
    QStringList funds;
    for (int i = 0; i < page->fundChoice()->count(); ++i)
        funds << page->fundChoice()->itemText(i);
    EXPECT_EQ(funds, (QStringList{"Toutes les caisses", "CNAS", "CASNOS"}));
    QStringList titles;
    for (int c = 0; c < page->grid()->model()->columnCount(); ++c)
        titles << page->grid()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles,
              (QStringList{"Échéance", "J. restants", "Bénéficiaire", "N° Assuré", "Caisse", "Désignation",
                           "DCI", "Quantité", "QSP", "Dernière délivrance", "N° Fact"}));

    // Shown for a moment only (the main window lays every page out so): nothing asked yet.
    page->show();
    page->hide();
    QApplication::processEvents();
    EXPECT_FALSE(page->hasComputed());
    EXPECT_EQ(page->grid()->shownRowCount(), 0);
    show();
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    EXPECT_EQ(shownRows(page->grid()), (QStringList{nadia, amina, ahmed}));
    EXPECT_EQ(page->rowCountLabel()->text(), "3 lignes");
    EXPECT_EQ(needRows(page->needsGrid()), (QStringList{"LEVOTHYROX 50 B/30 COMPRIME|LEVOTHYROXINE|2|4",
                                                        "GLUCOPHAGE 850 B/30 COMPRIME|METFORMINE|1|3"}));

    // Overdue in red, due today or later in teal, on the due date and the days left.
    const QAbstractItemModel *shown = page->grid()->model();
    for (const int column : {0, 1}) {
        EXPECT_EQ(shown->index(0, column).data(Qt::ForegroundRole).value<QColor>(), grid::followUpRed);
        EXPECT_EQ(shown->index(1, column).data(Qt::ForegroundRole).value<QColor>(), grid::followUpTeal);
    }
    EXPECT_EQ(shown->index(0, 0).data().toString(),
              QLocale().toString(serverToday.addDays(-10), QLocale::ShortFormat));
}

TEST_F(RenewalsPageTest, EveryChoiceRecomputesAndTheWindowIsRemembered)
{
    show();
    page->windowChoice()->setCurrentIndex(page->windowChoice()->findData(15));
    EXPECT_EQ(shownRows(page->grid()), (QStringList{nadia, amina, ahmed, karim}));
    EXPECT_EQ(needRows(page->needsGrid()), (QStringList{"LEVOTHYROX 50 B/30 COMPRIME|LEVOTHYROXINE|2|4",
                                                        "GLUCOPHAGE 850 B/30 COMPRIME|METFORMINE|1|3",
                                                        "TAHOR 20 B/30 COMPRIME|ATORVASTATINE|1|2"}));
    page->overdueBox()->setChecked(false);
    EXPECT_EQ(shownRows(page->grid()), (QStringList{amina, ahmed, karim}));
    page->fundChoice()->setCurrentIndex(1);
    EXPECT_EQ(shownRows(page->grid()), (QStringList{ahmed, karim}));
    EXPECT_EQ(needRows(page->needsGrid()), (QStringList{"GLUCOPHAGE 850 B/30 COMPRIME|METFORMINE|1|3",
                                                        "TAHOR 20 B/30 COMPRIME|ATORVASTATINE|1|2"}));
    EXPECT_EQ(page->rowCountLabel()->text(), "2 lignes");
    EXPECT_TRUE(prompter.messages.isEmpty());

    EXPECT_TRUE(test::readConfigFile().contains("[RENOUVELLEMENTS]\r\nJOURS=15") ||
                test::readConfigFile().contains("[RENOUVELLEMENTS]\nJOURS=15"))
        << test::readConfigFile().toStdString();
    RenewalsPage again(&connection, nullptr);
    EXPECT_EQ(again.windowDays(), 15);

    // The settings folder removed since the start is made again, as the start makes it.
    ASSERT_TRUE(QDir(test::settingsFolder()).removeRecursively());
    page->windowChoice()->setCurrentIndex(page->windowChoice()->findData(30));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    EXPECT_TRUE(test::readConfigFile().contains("JOURS=30")) << test::readConfigFile().toStdString();
    EXPECT_EQ(shownRows(page->grid()), (QStringList{ahmed, karim})); // CNAS, without the overdue
    test::writeSettingsForTestServer();
    page->windowChoice()->setCurrentIndex(page->windowChoice()->findData(7));
}

TEST_F(RenewalsPageTest, DatabaseErrorKeepsThePreviousRowsAndNothingRunsDuringTheRefreshRun)
{
    show();
    ASSERT_EQ(shownRows(page->grid()), (QStringList{nadia, amina, ahmed}));

    // During the run a choice changes nothing; the computation follows the run's end.
    runs.setBusy(true);
    page->fundChoice()->setCurrentIndex(2);
    page->refreshButton()->click();
    EXPECT_EQ(shownRows(page->grid()), (QStringList{nadia, amina, ahmed}));
    runs.setBusy(false);
    EXPECT_EQ(shownRows(page->grid()), (QStringList{nadia, amina, ahmed})) << "from the event loop";
    QApplication::processEvents();
    EXPECT_EQ(shownRows(page->grid()), (QStringList{nadia, amina}));

    // A schema without the tables: the server refuses the statement.
    connection.close();
    test::useSchema(QStringLiteral("lookups_renewals_missing"));
    page->fundChoice()->setCurrentIndex(0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.contains(QStringLiteral("detail_fact")))
        << prompter.messages.at(0).text.toStdString();
    EXPECT_EQ(shownRows(page->grid()), (QStringList{nadia, amina}));
    EXPECT_EQ(page->rowCountLabel()->text(), "2 lignes");
    EXPECT_EQ(page->needsGrid()->shownRowCount(), 1);
}

// The choices printed beside the title fit their box whole, even the longest of them (the
// printed page cuts a text at its box's edges).
TEST_F(RenewalsPageTest, TheChoicesBesideTheTitleFitTheirBox)
{
    show();
    page->windowChoice()->setCurrentIndex(page->windowChoice()->findData(30));
    for (int fund = 0; fund < page->fundChoice()->count(); ++fund) {
        page->fundChoice()->setCurrentIndex(fund);
        const auto prepared = page->prepareReport();
        ASSERT_NE(prepared, nullptr);
        const auto &boxes = prepared->pages.at(0).boxes;
        const auto choice = std::find_if(boxes.begin(), boxes.end(), [](const report::PlacedBox &box) {
            return box.text.contains(QStringLiteral("prochains jours"));
        });
        ASSERT_NE(choice, boxes.end());
        SCOPED_TRACE(choice->text.toStdString());
        const report::BoxStyle &style = prepared->styles.at(size_t(choice->style));
        QFont font(prepared->fontFamily);
        font.setPixelSize(qRound(style.pointSize * 25.4 / 72 * 100)); // 100 pixels a millimetre
        font.setBold(style.bold);
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(choice->text) / 100, choice->rect.width());
    }
}

TEST_F(RenewalsPageTest, PdfOnTheDesktopHoldsTheRowsByDueDateThenTheNeeds)
{
    test::OpenedFiles opened;
    show();
    page->windowChoice()->setCurrentIndex(page->windowChoice()->findData(15));
    ASSERT_EQ(page->grid()->shownRowCount(), 4);
    page->pdfButton()->click();
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    const QString file = s_home->path() + QStringLiteral("/Desktop/RENOUVELLEMENTS_") +
                         serverToday.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
    EXPECT_EQ(RenewalsPage::pdfPath(), file);

    // "Imprimer" hands the same report to the preview page, with the file name and the title.
    std::optional<Recap> handed;
    QObject::connect(page.get(), &RenewalsPage::previewRequested, [&handed](const Recap &r) { handed = r; });
    page->printButton()->click();
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->pdfPath, file);
    EXPECT_EQ(handed->pdfProperties.title, QStringLiteral("Renouvellements à venir - ") +
                                               serverToday.toString(QStringLiteral("dd/MM/yyyy")));
    ASSERT_NE(handed->report, nullptr);
    EXPECT_EQ(handed->report->pageCount(), 1);
    EXPECT_TRUE(handed->report->pageTexts(0).contains(QStringLiteral("HADDAD KARIM")));
    EXPECT_EQ(opened.paths, QStringList{file});
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    text.waitForFinished(60000);
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    const auto at = [&content](const QString &what) { return content.indexOf(what); };
    const QString dueDay = [](int days) {
        return serverToday.addDays(days).toString(QStringLiteral("dd/MM/yyyy"));
    }(-10);
    // Groups by due date in order, the rows under them, the needs after the last group, the footer.
    const QStringList inOrder = {QStringLiteral("Renouvellements à venir"),
                                 QStringLiteral("Échéance : ") + dueDay + QStringLiteral(" (-10 j)"),
                                 QStringLiteral("ZERROUK NADIA"),
                                 QStringLiteral("Échéance : ") +
                                     serverToday.toString(QStringLiteral("dd/MM/yyyy")) +
                                     QStringLiteral(" (0 j)"),
                                 QStringLiteral("BOUZID AMINA"),
                                 QStringLiteral("BENALI AHMED"),
                                 QStringLiteral("HADDAD KARIM"),
                                 QStringLiteral("Besoins prévisionnels"),
                                 QStringLiteral("LEVOTHYROX 50 B/30 COMPRIME"),
                                 QStringLiteral("GLUCOPHAGE 850 B/30 COMPRIME"),
                                 QStringLiteral("TAHOR 20 B/30 COMPRIME"),
                                 QStringLiteral("Page 1 / 1")};
    int previous = -1;
    for (const QString &expected : inOrder) {
        const int position = content.indexOf(expected, previous + 1);
        EXPECT_GT(position, previous) << expected.toStdString() << "\n" << content.toStdString();
        if (position > previous)
            previous = position;
    }
    EXPECT_GE(at(QStringLiteral("dans les 15 prochains jours, retards inclus - Toutes les caisses")), 0);
    // The needs' line: patients and boxes of LEVOTHYROX.
    EXPECT_TRUE(content.contains(
        QRegularExpression(QStringLiteral("LEVOTHYROX 50 B/30 COMPRIME\\s+LEVOTHYROXINE\\s+2\\s+4\\b"))))
        << content.toStdString();
}

} // namespace
} // namespace ordilux
