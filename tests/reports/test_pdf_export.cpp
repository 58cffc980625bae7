// The PDF files of the report engine, read back with real readers: poppler's pdfinfo, pdftotext
// and pdffonts, and qpdf --check. Page size, version, document information, no encryption, the
// embedded face, the texts; the atomic replacement of an earlier file.
#include "core/errors.h"
#include "reports/pdf_export.h"
#include "reports/report_layout.h"
#include "reports/report_layouter.h"
#include "reports/report_painter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

// Gives failed comparisons of QString values a readable form: the text, converted to a
// std::string, between double quotes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace ordilux;
using namespace ordilux::report;

namespace {

// Passed to layOut so the amounts come out with French separators, which the text test checks as
// "1 234,50".
const QLocale french(QLocale::French, QLocale::France);

// The outcome of one external tool run; the defaults, exit code -1 and empty output, stand for a
// tool that did not finish.
struct ToolResult
{
    int exitCode = -1;
    QString output;
};

// Runs a tool and waits up to 60 seconds for it. Merging the channels puts stderr into output, so
// the assertion messages show the tool's complaints.
ToolResult runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that hangs or cannot be started gives the default result, so a following check of
    // exit code 0 fails instead of the test blocking.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Extracts the whole document as text in reading layout, with "-" sending it to stdout. The exit
// code is ignored, so a failed extraction shows up as text missing from the contains checks.
QString pdfText(const QString &path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
        .output;
}

// A day recap of `rows` invoices over two centres.
PreparedReport dayRecap(int rows, const QString &dayText)
{
    // Row i gives invoice number "2026-0001" plus i padded to four digits; i = 2 gives
    // "2026-00010002". Odd rows get PÉDIATRE and even rows the long PNEUMO-PHTISIOLOGIE. Rows 1 to
    // rows/2 go to centre 16001 and the rest to 26001, so 4 rows put two in each centre.
    TableData data({"N_ASS", "N_FACTURE", "DATE_FACTURE", "DATE_SOIN", "ASSURE", "BENEFICIAIRE", "SP",
                    "QUANT", "MONT_FACT", "MONT_ASS", "MT_MAJ", "MT_GLOBAL", "CENTRE"});
    for (int i = 1; i <= rows; ++i)
        data.addRow({QStringLiteral("1234567890%1-00").arg(i % 100, 2, 10, QLatin1Char('0')),
                     QStringLiteral("2026-0001%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2026, 3, 2),
                     QDate(2026, 3, 1), QStringLiteral("BENALI KARIM"), QStringLiteral("BENALI AMINA"),
                     i % 2 ? QStringLiteral("PÉDIATRE") : QStringLiteral("PNEUMO-PHTISIOLOGIE"), qint64(2),
                     1234.50, 987.60, 10.00, 1244.50, i <= rows / 2 ? "16001" : "26001"});
    // The day text is wrapped in single quotes before being passed as the "journee" parameter. The
    // web address is the footer text the second test reads back.
    return layOut(ReportLayout::load(QStringLiteral("report2")), data,
                  {{"journee", u'\'' + dayText + u'\''}, {"WebAddress", "https://www.ordilux.dz"}}, french);
}

// The first test expects pdfinfo to show the three "Ordilux® Extra" strings as Author, Subject and
// Producer, and engineName() as Creator.
PdfProperties properties(const QString &title = QStringLiteral("Récapitulatif des factures"))
{
    return {title, QStringLiteral("Ordilux® Extra"), QStringLiteral("Ordilux® Extra"),
            QStringLiteral("Ordilux® Extra"), engineName()};
}

// Scans pdfinfo's "Name: value" lines for the first one starting with the field and a colon, and
// returns the rest trimmed. For example, "Pages:          2" gives "2". A missing field gives an
// empty string, which fails any comparison with a non-empty value.
QString infoField(const QString &info, const QString &field)
{
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

TEST(PdfExport, A4LandscapeVersion17WithItsDocumentInformationAndNoEncryption)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RECAP_FACTURES_02-03-2026.pdf"));
    const PreparedReport report = dayRecap(60, QStringLiteral("Lundi, 02/03/2026"));
    exportPdf(report, properties(), path);

    // The exit code is checked first, so the field checks below never run on an error message.
    const ToolResult info = runTool(QStringLiteral("pdfinfo"), {path});
    ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
    EXPECT_EQ(infoField(info.output, "PDF version"), QStringLiteral("1.7"));
    // A4 landscape: 297 x 210 mm are 841.89 x 595.28 points, which readers may round.
    const QStringList size = infoField(info.output, "Page size").split(u' ');
    ASSERT_GE(size.size(), 3) << info.output.toStdString();
    EXPECT_NEAR(size.at(0).toDouble(), 841.89, 0.6);
    EXPECT_NEAR(size.at(2).toDouble(), 595.28, 0.6);
    // The page count must match what the layouter produced for 60 rows, whatever that count is.
    EXPECT_EQ(infoField(info.output, "Pages"), QString::number(report.pageCount()));
    EXPECT_EQ(infoField(info.output, "Encrypted"), QStringLiteral("no"));
    EXPECT_EQ(infoField(info.output, "Author"), QStringLiteral("Ordilux® Extra"));
    EXPECT_EQ(infoField(info.output, "Subject"), QStringLiteral("Ordilux® Extra"));
    EXPECT_EQ(infoField(info.output, "Producer"), QStringLiteral("Ordilux® Extra"));
    EXPECT_EQ(infoField(info.output, "Creator"), engineName());
    EXPECT_EQ(infoField(info.output, "Title"), QStringLiteral("Récapitulatif des factures"));

    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains(QStringLiteral("File is not encrypted"))) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains(QStringLiteral("No syntax or stream encoding errors")));

    // No outline.
    const ToolResult outlines = runTool(
        QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path});
    // Relies on qpdf's JSON spacing, a colon then one space, for an empty outlines array.
    EXPECT_TRUE(outlines.output.contains(QStringLiteral("\"outlines\": []")))
        << outlines.output.toStdString();
}

TEST(PdfExport, TextsReadBackAndTheFaceIsEmbedded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recap.pdf"));
    // Four rows give two invoices in each of the two centres, so the whole recap fits on one page.
    exportPdf(dayRecap(4, QStringLiteral("Lundi, 02/03/2026")), properties(), path);

    const QString text = pdfText(path);
    for (const QString &expected :
         {QStringLiteral("Récapitulatif des Factures"), QStringLiteral("Lundi, 02/03/2026"),
          QStringLiteral("CP : 16001"), QStringLiteral("CP : 26001"), QStringLiteral("N° ASSURANCE"),
          QStringLiteral("BÉNÉFICIAIRE"), QStringLiteral("PÉDIATRE"), QStringLiteral("1)-"),
          QStringLiteral("2)-"), QStringLiteral("Page 1 / 1"), QStringLiteral("https://www.ordilux.dz"),
          QStringLiteral("02/03/2026"),
          // Wider than their columns: drawn smaller, never cut.
          QStringLiteral("2026-00010002"), QStringLiteral("PNEUMO-PHTISIOLOGIE")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // Amounts with French separators: a decimal comma and grouped thousands (whatever blank the
    // locale groups with, pdftotext may give it back as a plain or no-break space).
    QString normalised = text;
    // Both U+202F and U+00A0 are turned into plain spaces, so one literal matches whichever blank
    // the locale and pdftotext produced.
    normalised.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' ');
    EXPECT_TRUE(normalised.contains(QStringLiteral("1 234,50"))) << text.toStdString();
    // 2 489,00 is 2 × 1 244,50, the MT_GLOBAL of the two rows in one centre.
    EXPECT_TRUE(normalised.contains(QStringLiteral("2 489,00"))) << "a centre's global sum";

    const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {path});
    ASSERT_EQ(fonts.exitCode, 0);
    // The first two lines of pdffonts output are the column titles and the dashed rule, so only
    // the font rows are kept.
    const QStringList lines = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty()) << fonts.output.toStdString();
    // Century Gothic where it is installed, URW Gothic from fonts-urw-base35 otherwise.
    const QString family =
        resolvedFontFamily(QStringLiteral("Century Gothic")).section(QStringLiteral(" ["), 0, 0).remove(u' ');
    EXPECT_TRUE(family == QLatin1String("CenturyGothic") || family == QLatin1String("URWGothic"))
        << family.toStdString();
    for (const QString &line : lines) {
        // Every embedded font must belong to the resolved family. The match ignores case.
        EXPECT_TRUE(line.contains(family, Qt::CaseInsensitive)) << line.toStdString();
        // Columns: name, type, encoding, emb, sub, uni, object, ID; "emb" must be yes.
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7);
        // Counted from the right, because a type such as "CID TrueType" spans several words. From
        // the end come ID, object, uni and sub, so "emb" is the fifth column.
        EXPECT_EQ(columns.at(columns.size() - 5), QStringLiteral("yes")) << line.toStdString();
    }
}

TEST(PdfExport, ValuesWiderThanTheirColumnAreDrawnSmallerWithinIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recap.pdf"));
    exportPdf(dayRecap(2, QStringLiteral("Lundi, 02/03/2026")), properties(), path);
    // The words' boxes as poppler places them, in points: the invoice number's column is
    // 33.6 mm from the left margin (10 mm), 16 mm wide; the speciality's 169.4 mm, 25.5 mm.
    const QString boxes =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}).output;
    // The left edges already include the 10 mm margin: 33.6 + 10 = 43.6 and 169.4 + 10 = 179.4.
    const struct
    {
        QString word;
        double left, width;
    } wide[] = {{QStringLiteral("2026-00010002"), 43.6, 16.0},
                {QStringLiteral("PNEUMO-PHTISIOLOGIE"), 179.4, 25.5}};
    // Converts poppler's points to millimetres; for example, 123.6 points are about 43.6 mm.
    constexpr double pointsPerMm = 72.0 / 25.4;
    for (const auto &w : wide) {
        // Matches the word element of pdftotext -bbox with its coordinates in xMin, yMin, xMax,
        // yMax order. The word is escaped so its "-" and "/" match literally.
        const QRegularExpression pattern(
            QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                           "yMax=\"[0-9.]+\">%1</word>")
                .arg(QRegularExpression::escape(w.word)));
        const auto match = pattern.match(boxes);
        ASSERT_TRUE(match.hasMatch()) << w.word.toStdString() << "\n" << boxes.toStdString();
        const double left = match.captured(1).toDouble() / pointsPerMm,
                     right = match.captured(2).toDouble() / pointsPerMm;
        // Both edges get 0.3 mm of slack. The first word must therefore lie within 43.3 and 59.9
        // mm.
        EXPECT_GE(left, w.left - 0.3) << w.word.toStdString();
        EXPECT_LE(right, w.left + w.width + 0.3) << w.word.toStdString();
        // The drawn width must exceed 70% of the column, for example 11.2 mm for the 16 mm one.
        EXPECT_GT(right - left, 0.7 * w.width) << "not shrunk further than needed";
    }
}

TEST(PdfExport, ExportingTwiceLeavesOneFileHoldingTheSecond)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RECAP_FACTURES_02-03-2026.pdf"));
    exportPdf(dayRecap(2, QStringLiteral("Premier passage")), properties(), path);
    exportPdf(dayRecap(2, QStringLiteral("Second passage")), properties(), path);
    // Hidden files are listed too, so a temporary file left beside the target would break the
    // equality.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"RECAP_FACTURES_02-03-2026.pdf"});
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Second passage")));
    EXPECT_FALSE(text.contains(QStringLiteral("Premier passage")));
}

TEST(PdfExport, AnUnwritableFolderGivesAFrenchErrorAndKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Desktop"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/BORD_EN_COURS_CNAS.pdf");
    // A first, good file is written and its bytes kept, so the failed export can be shown to leave
    // them untouched.
    exportPdf(dayRecap(2, QStringLiteral("Bonne version")), properties(), path);
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();

    // The superuser writes anywhere: a folder it cannot write into is one of /proc.
    const bool superuser = geteuid() == 0;
    // The superuser ignores permission bits, so it is given a target under /proc, where creating a
    // file is refused.
    const QString target = superuser ? QStringLiteral("/proc/self/BORD_EN_COURS_CNAS.pdf") : path;
    if (!superuser)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    try {
        exportPdf(dayRecap(2, QStringLiteral("Mauvaise version")), properties(), target);
        // Reached only when exportPdf returns normally. An exception other than AppError escapes
        // and fails the test.
        ADD_FAILURE() << "written into an unwritable folder";
    } catch (const AppError &error) {
        // The message is in French, with the file name between « » quotes.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Impossible d'enregistrer le fichier « ")))
            << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("BORD_EN_COURS_CNAS.pdf")));
    }
    // Gives write access back, so the folder can be listed and the temporary directory removed at
    // the end.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
    // Nothing else, not even a hidden temporary file, may remain beside the earlier file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"BORD_EN_COURS_CNAS.pdf"});
}

TEST(PdfExport, AWriteThatFailsHalfwayKeepsTheEarlierFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BORD_EN_COURS_CASNOS.pdf"));
    exportPdf(dayRecap(2, QStringLiteral("Bonne version")), properties(), path);
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();

    // A file-size limit makes the system refuse the write part way through, even to root.
    const QByteArray bigger = renderPdf(dayRecap(400, QStringLiteral("Trop grand")), properties());
    // With 400 rows against 2, the new bytes are more than four times the earlier file. They will
    // therefore certainly cross the limit set below, which is twice the earlier size.
    ASSERT_GT(bigger.size(), 4 * before.size());
    // Ignoring SIGXFSZ makes an over-limit write fail with an error that the writer can turn into
    // AppError, instead of the signal ending the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // For example, an earlier file of 30 000 bytes gives a limit of 60 000 bytes, while the new
    // content is over 120 000.
    limited.rlim_cur = rlim_t(before.size()) * 2;
    setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_THROW(writeFileAtomically(path, bigger), AppError);
    // The limit is restored before any further file work. EXPECT_THROW does not return early, so
    // this line runs even when nothing is thrown.
    setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"BORD_EN_COURS_CASNOS.pdf"});
}

} // namespace
