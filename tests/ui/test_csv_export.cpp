// Tables written as CSV for a French spreadsheet: fields, a filtered and sorted view exported as
// shown, a round trip through a CSV reader, and a target that cannot be written.
#include "core/errors.h"
#include "ui/csv_export.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace ordilux;

// GoogleTest picks up this overload to print QString values in failure messages, so texts show as
// readable UTF-8 between quotes and an empty or space-padded text stays visible.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A reader as spreadsheets read CSV: ";" separators, quoted fields with doubled quotes, lines
// ending in CR LF (a line break inside quotes belongs to the field).
QList<QStringList> readCsv(const QByteArray &bytes)
{
    // The expectation only reports a missing mark. The first three bytes are dropped either way
    // before decoding.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "byte-order mark";
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    QStringList row;
    QString current;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // Inside quotes a doubled quote stands for one quote character, and the extra index
            // step skips its partner. For example "dit ""bonjour""" reads back as dit "bonjour".
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                current += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            // A quote outside quotes opens a quoted section wherever it appears, so quotes in the
            // middle of a field are accepted too.
            inQuotes = true;
        } else if (c == u';') {
            row << current;
            current.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << current;
            rows << row;
            row.clear();
            current.clear();
            ++i;
        } else {
            current += c;
        }
    }
    // Text left over after the loop means the last line had no CR LF. Those cells are not added to
    // the returned rows.
    EXPECT_TRUE(row.isEmpty() && current.isEmpty()) << "every line ends with CR LF";
    return rows;
}

struct FieldCase
{
    QVariant value;
    // The expected text is held as UTF-8 bytes and decoded with fromUtf8 before comparing.
    const char *expected;
};

TEST(CsvField, NumbersDatesAndTextAsASpreadsheetReadsThem)
{
    // The cases show numbers with a decimal comma and every digit needed to read them back, so 0.1
    // + 0.2 keeps 17 significant digits. Negative zero is written "0", and a date is written
    // dd/MM/yyyy. A null value gives an empty field. Text holding ";", a quote or CR LF is quoted
    // with its inner quotes doubled, while plain and accented text stays bare.
    const FieldCase cases[] = {
        {QVariant(1234.5), "1234,5"},
        {QVariant(12.50), "12,5"},
        {QVariant(0.1 + 0.2), "0,30000000000000004"},
        {QVariant(-0.0), "0"},
        {QVariant(1000000.01), "1000000,01"},
        {QVariant(qlonglong(90000)), "90000"},
        {QVariant(-3), "-3"},
        {QVariant(QDate(2024, 2, 29)), "29/02/2024"},
        {QVariant(), ""},
        {QVariant(QStringLiteral("DOLIPRANE 500MG")), "DOLIPRANE 500MG"},
        {QVariant(QStringLiteral("a;b")), "\"a;b\""},
        {QVariant(QStringLiteral("dit \"bonjour\"")), "\"dit \"\"bonjour\"\"\""},
        {QVariant(QStringLiteral("deux\r\nlignes")), "\"deux\r\nlignes\""},
        {QVariant(QStringLiteral("Hôpital Aôut")), "Hôpital Aôut"},
    };
    for (const FieldCase &c : cases) {
        // All cases share one assertion, so the trace labels each failure with the case's expected
        // text.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(csv::field(c.value), QString::fromUtf8(c.expected));
    }
}

TEST(CsvDocument, SurvivesARoundTripThroughAReader)
{
    const QStringList titles = {"NOM", "Montant", "Remarque ; libre"};
    const QList<QVariantList> rows = {
        {QStringLiteral("BENALI Aïcha"), 1500.25, QStringLiteral("dit \"urgent\"; rappeler")},
        {QStringLiteral("ÉLÉPHANT"), 0.0, QStringLiteral("ligne 1\nligne 2")},
    };
    // Reading the output back must give the title row plus two data rows. The title holding " ; "
    // has to come back as one field. The double 0.0 becomes "0", and the lone LF survives inside
    // its field.
    const QList<QStringList> read = readCsv(csv::document(titles, rows));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read.at(0), titles);
    EXPECT_EQ(read.at(1), QStringList({"BENALI Aïcha", "1500,25", "dit \"urgent\"; rappeler"}));
    EXPECT_EQ(read.at(2), QStringList({"ÉLÉPHANT", "0", "ligne 1\nligne 2"}));
}

TEST(CsvTableView, ExportsExactlyTheRowsAndColumnsShownInTheirOrder)
{
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({"Nom", "Interne", "Total"});
    const struct
    {
        const char *name;
        double total;
    } people[] = {{"CHERIF", 30.5}, {"AMRANI", 10}, {"BOUZID", 20.25}, {"CHAOUI", 5}};
    for (const auto &p : people) {
        auto *total = new QStandardItem;
        // The total is stored as a double under DisplayRole, so the proxy sorts it numerically and
        // the export writes it with a decimal comma.
        total->setData(p.total, Qt::DisplayRole);
        model.appendRow(
            {new QStandardItem(QString::fromUtf8(p.name)), new QStandardItem(QStringLiteral("x")), total});
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(0);
    // The filter keeps names starting with B or C and drops AMRANI. Sorting on column 2 then
    // orders the rest by total: 5, 20.25, 30.5.
    proxy.setFilterRegularExpression(QStringLiteral("^[BC]"));
    proxy.sort(2, Qt::AscendingOrder);
    QTableView view;
    view.setModel(&proxy);
    // The hidden Interne column must be absent from both the title row and the data rows of the
    // export.
    view.setColumnHidden(1, true);

    const QList<QStringList> read = readCsv(csv::fromTableView(view));
    EXPECT_EQ(read, QList<QStringList>(
                        {{"Nom", "Total"}, {"CHAOUI", "5"}, {"BOUZID", "20,25"}, {"CHERIF", "30,5"}}));
}

TEST(CsvFile, AnUnwritableTargetThrowsAndLeavesNoPartialFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("export.csv"));
    // This file gets content first, so the test can check that the failed writes to other paths
    // left it untouched.
    csv::writeFile(good, "old");
    // A folder where the file should be, and a folder that does not exist.
    QDir(dir.path()).mkdir(QStringLiteral("taken.csv"));
    // The two paths are a directory standing where the file should be and a file inside a
    // directory that does not exist. Each must throw an AppError whose message starts with the
    // French prefix.
    for (const QString &path :
         {dir.filePath(QStringLiteral("taken.csv")), dir.filePath(QStringLiteral("none/x.csv"))}) {
        SCOPED_TRACE(path.toStdString());
        try {
            csv::writeFile(path, "new");
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what())
                            .startsWith(QStringLiteral("Impossible d'enregistrer le fichier ")));
        }
    }
    // QDir::Files leaves out the taken.csv directory, so any other entry here would be a file left
    // behind by a failed write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"export.csv"}));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

} // namespace
