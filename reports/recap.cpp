/*
 * Describes each recap a tile can open as one row of a static table. The batch rows are fixed, and
 * the day rows come from the shared day conditions. prepareRecap sets the row's where and order-by
 * macros on the recap query and opens it. It then wraps the query in RecapData, so the layouter
 * reads columns by report field name, and finally derives the desktop PDF path and document
 * properties.
 */
#include "reports/recap.h"

#include "core/desktop_services.h"
#include "core/formats.h"
#include "core/product.h"
#include "data/connection.h"
#include "data/connection_guard.h"
#include "data/day_conditions.h"
#include "data/query.h"

#include <QScopeGuard>

namespace ordilux {

namespace {

// The report names of the recap query's fields, in the data source's order.
constexpr std::pair<const char *, const char *> reportFieldNames[] = {
    {"N_ASS", "N_ASS"},
    {"ASSURE", "ASSURE"},
    {"BENEFICIAIRE", "BENEFICIAIRE"},
    {"NUM_FACT", "N_FACTURE"},
    {"DATE_FACT", "DATE_FACTURE"},
    {"ETAT", "ETAT_FACT"},
    {"NUM_BORD", "N_BOURDEREAU"},
    {"MONT_OFF", "MONT_OFF"},
    {"MONT_AS", "MONT_ASS"},
    {"MONT_FACT", "MONT_FACT"},
    {"NUM_ASSURE", "N_ASSURE"},
    {"RANG_AD", "RANG_AD"},
    {"CODE_CENTRE", "CENTRE"},
    {"TAUX", "TAUX_REMB"},
    {"TYPE_CONSULT", "TYPE_CONSULT"},
    {"CODE_AFFECT", "CODEAFFECT"},
    {"DATE_SOIN", "DATE_SOIN"},
    {"MONT_MAJ_FAE", "MAJ_FACT"},
    {"MONT_MAJ", "MT_MAJ"},
    {"TYPE_MAJ", "TYPE_MAJ"},
    {"CODE_CENTRE_AS", "CENTRE_AS"},
    {"SP", "SP"},
    {"CODE_SP", "SP"},
    {"MT_GLOBAL", "MT_GLOBAL"},
    {"QUANT", "QUANT"},
};

const QString recapAuthor = QStringLiteral("Ordilux® Extra");

} // namespace

const std::array<RecapKind, 11> &recapKinds()
{
    // The lambda runs once, on the first call; later calls return the same table.
    static const std::array<RecapKind, 11> kinds = [] {
        std::array<RecapKind, 11> rows = {{
            {"NxPanel55", "Label9 NxPanel1 Panel20", "report1",
             "NUM_BORD IN (SELECT NUM_BORD FROM CENTRE WHERE LEFT(CODE_CENTRE,1)='1')", "NUM_BORD ,1 ,4",
             "caisse", "'CNAS'", "BORD_EN_COURS_CNAS.pdf", -1},
            {"NxPanel128", "Label10 NxPanel2 Panel21", "report1",
             "NUM_BORD IN (SELECT NUM_BORD FROM CENTRE WHERE LEFT(CODE_CENTRE,1)='2')", "NUM_BORD ,1 ,4",
             "caisse", "'CASNOS'", "BORD_EN_COURS_CASNOS.pdf", -1},
            {"NxPanel130", "Label11 NxPanel3 Panel22", "report1",
             "NUM_BORD IN (SELECT NUM_BORD FROM CENTRE WHERE LEFT(CODE_CENTRE,1)='9')", "NUM_BORD ,1 ,4",
             "caisse", "'HORS-VAELO'", "BORD_EN_HORS_VAELO.pdf", -1},
        }};
        // The day recaps take the condition of their tile's day; only today's order is written
        // with its blanks after the commas.
        const char *const dayCountControls[dayConditionCount] = {"Label15", "Label16", "Label7",  "Label8",
                                                                 "Label13", "Label22", "Label20", "Label18"};
        // Each day condition fills slot 3 + daysBack, so daysBack 0 lands at index 3 and 7 at
        // index 10. daysBack must stay within 0 to dayConditionCount - 1 for both this slot and
        // dayCountControls to be indexed in range.
        for (const DayCondition &day : dayConditions())
            rows[std::size_t(3 + day.daysBack)] =
                RecapKind{dayCountControls[day.daysBack],
                          "",
                          "report2",
                          day.recapWhere,
                          day.daysBack == 0 ? "CODE_CENTRE, 1, 4" : "CODE_CENTRE ,1 ,4",
                          "Journee",
                          nullptr,
                          nullptr,
                          day.daysBack};
        return rows;
    }();
    return kinds;
}

const RecapKind &recapKindForFund(QChar fundDigit)
{
    // Any character other than '1' or '2', not only '9', selects the third batch row.
    const int index = fundDigit == u'1' ? 0 : fundDigit == u'2' ? 1 : 2;
    return recapKinds()[size_t(index)];
}

const RecapKind &recapKindForDay(int daysBack)
{
    // Out-of-range days are clamped: -3 gives today's row at index 3, and 12 gives the row seven
    // days back at index 10.
    return recapKinds()[size_t(3 + std::clamp(daysBack, 0, 7))];
}

QString recapDayText(const QDate &day, const QLocale &locale)
{
    QString text = formats::formatDate(QStringLiteral("dddd, dd/mm/yyyy"), day, locale);
    // Only ASCII a to z is raised; a day name that starts with an accented lower-case letter stays
    // as formatted.
    if (!text.isEmpty() && text.at(0) >= u'a' && text.at(0) <= u'z')
        text[0] = text.at(0).toUpper();
    return text;
}

QString recapDayFileName(const QDate &day)
{
    return QStringLiteral("RECAP_FACTURES_") + day.toString(QStringLiteral("dd-MM-yyyy")) +
           QStringLiteral(".pdf");
}

RecapData::RecapData(const Query &query) : m_query(query)
{
    // Builds two parallel lists, report names and query columns, skipping any report name already
    // taken. Of the two SP entries only the query's SP column is kept, and CODE_SP is ignored even
    // when the result has no SP.
    for (const auto &[queryField, reportField] : reportFieldNames) {
        const QString name = QLatin1String(reportField);
        if (m_reportFields.contains(name))
            continue; // the first field of that report name wins
        m_reportFields << name;
        m_columns.push_back(query.columnIndex(QLatin1String(queryField)));
    }
}

int RecapData::rowCount() const
{
    return m_query.rowCount();
}

int RecapData::fieldIndex(const QString &reportField) const
{
    for (int i = 0; i < m_reportFields.size(); ++i)
        if (m_columns[size_t(i)] >= 0 && m_reportFields.at(i).compare(reportField, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecapData::value(int row, int field) const
{
    // `field` is expected to come from fieldIndex, so it is in range and its column exists.
    return m_query.value(row, m_columns[size_t(field)]);
}

Recap prepareRecap(Query &query, const RecapKind &kind, const QDate &today, const QLocale &locale)
{
    // For a day row the day is today minus daysBack; batch rows keep a null date and no day text.
    const QDate day = kind.isDay() ? today.addDays(-kind.daysBack) : QDate();
    const QString dayText = kind.isDay() ? recapDayText(day, locale) : QString();

    Recap recap;
    {
        // Whatever happens, the recap query closed first, then the working connection.
        const ConnectionCloser closer(query.connection());
        // Declared after the closer so it is destroyed first: the query closes before its
        // connection, on return and on exception alike.
        const auto closeQuery = qScopeGuard([&query] { query.close(); });
        query.setMacro(QStringLiteral("Where"), QString::fromUtf8(kind.where));
        query.setMacro(QStringLiteral("OrderBy"), QString::fromUtf8(kind.orderBy));
        query.open();

        const report::ReportLayout layout = report::ReportLayout::load(QString::fromLatin1(kind.layout));
        report::Variables variables;
        variables.insert(QString::fromLatin1(kind.variable),
                         kind.isDay() ? u'\'' + dayText + u'\'' : QString::fromUtf8(kind.fundLabel));
        variables.insert(QStringLiteral("WebAddress"), productWebAddress());
        const RecapData data(query);
        // Laid out inside the scope, because RecapData reads the query, which is closed when the
        // scope ends.
        recap.report =
            std::make_shared<const report::PreparedReport>(report::layOut(layout, data, variables, locale));
    }

    const QString fileName = kind.isDay() ? recapDayFileName(day) : QString::fromLatin1(kind.pdfName);
    recap.pdfPath = specialFolder(SpecialFolder::Desktop) + u'/' + fileName;
    recap.pdfProperties.title = kind.isDay() ? QStringLiteral("Récapitulatif des factures - ") + dayText
                                             : QStringLiteral("Bordereau en cours - ") +
                                                   QString::fromUtf8(kind.fundLabel).remove(u'\'');
    recap.pdfProperties.author = recapAuthor;
    recap.pdfProperties.subject = recapAuthor;
    recap.pdfProperties.producer = recapAuthor;
    recap.pdfProperties.creator = report::engineName();
    return recap;
}

} // namespace ordilux
