/*
 * Turns table values into CSV bytes and writes them to a file. document() quotes each title and
 * formats each cell through field(), which chooses a format from the variant's type.
 * fromTableView() collects a view's visible columns and rows as titles and value rows for
 * document(). saveWithDialog asks the prompter for a path and passes the bytes to writeFile, which
 * hands them to saveFileOrThrow.
 */
#include "ui/csv_export.h"

#include "core/file_saving.h"
#include "ui/prompter.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QStandardPaths>
#include <QTableView>
#include <cmath>

namespace ordilux::csv {

namespace {

QString number(double value)
{
    // Infinite and NaN values become empty fields.
    if (!std::isfinite(value))
        return QString();
    // Shortest text that reads back as the same number, in plain decimal form.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Negative zero would print as "-0", so it is written as a plain 0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString quoted(const QString &text)
{
    // Text is quoted only when needed: a;b becomes "a;b" and say "x" becomes "say ""x""", while
    // plain text is left as it is.
    const bool needsQuotes = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
                             text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return text;
    QString inner = text;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

QString field(const QVariant &value)
{
    // Invalid and null variants both give an empty field, so a null number is never written as 0.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return number(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integers keep their plain digits with no thousands separator.
        return value.toString();
    case QMetaType::QDate:
        // The date format is fixed and day first, whatever the locale.
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Every other type, strings included, is written as its text and quoted when it needs it.
    default:
        return quoted(value.toString());
    }
}

QByteArray document(const QStringList &titles, const QList<QVariantList> &rows)
{
    QString text;
    // Every line, the header and the last row included, ends with CR LF.
    const auto line = [&text](const QStringList &fields) {
        text += fields.join(QLatin1Char(';'));
        text += QLatin1String("\r\n");
    };
    QStringList header;
    // Titles are quoted but never formatted as values; only cells go through field().
    for (const QString &title : titles)
        header << quoted(title);
    line(header);
    for (const QVariantList &row : rows) {
        QStringList fields;
        for (const QVariant &value : row)
            fields << field(value);
        line(fields);
    }
    // The fixed prefix goes once before the whole text, ahead of the header line.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray fromTableView(const QTableView &view, int valueRole)
{
    const QAbstractItemModel *model = view.model();
    // With no model the result is the prefix followed by one empty header line.
    if (!model)
        return document({}, {});
    const QHeaderView *header = view.horizontalHeader();
    QList<int> columns; // in the order shown; a blank filler column without title is left out
    // Walks the visual positions so columns come out in the order shown on screen; a column of
    // zero width counts as hidden.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (view.isColumnHidden(logical) || header->sectionSize(logical) == 0)
            continue;
        if (model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().trimmed().isEmpty())
            continue;
        columns << logical;
    }
    QStringList titles;
    for (int column : columns)
        titles << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    QList<QVariantList> rows;
    rows.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        // Rows are taken from the view's own model in its row order, skipping rows the view hides.
        if (view.isRowHidden(row))
            continue;
        QVariantList values;
        for (int column : columns) {
            const QModelIndex index = model->index(row, column);
            QVariant value = model->data(index, valueRole);
            // A cell with nothing in valueRole falls back to its displayed value.
            if (!value.isValid())
                value = model->data(index, Qt::DisplayRole);
            values << value;
        }
        rows << values;
    }
    return document(titles, rows);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    saveFileOrThrow(path, bytes);
}

bool saveWithDialog(QWidget *parent, const QString &proposedName, const QByteArray &bytes)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = prompter().saveFileName(parent, folder, proposedName);
    // An empty path means the dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return false;
    // writeFile may throw; the exception reaches the caller rather than turning into false.
    writeFile(path, bytes);
    return true;
}

} // namespace ordilux::csv
