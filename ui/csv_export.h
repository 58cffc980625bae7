#pragma once
// Tables written as a spreadsheet opens them on a French workstation: UTF-8 with a byte-order
// mark, ";" between fields, CR LF after every line, numbers with a decimal comma and no
// thousands separator, dates as dd/mm/yyyy, a field quoted when it holds ";", a quote or a line
// break (its quotes doubled).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemView;
class QTableView;
class QWidget;

namespace ordilux::csv {

QString field(const QVariant &value);
QByteArray document(const QStringList &titles, const QList<QVariantList> &rows);

// The rows of a table view as it shows them (after its sorting and filtering), its visible
// columns with their titles (a column without title, such as a blank filler, is left out). A cell's value is
// read in `valueRole` when the model gives one there (typed numbers and dates), otherwise as displayed.
QByteArray fromTableView(const QTableView &view, int valueRole = Qt::DisplayRole);

// Writes the file atomically: a failure leaves any earlier file as it was, and no partial file.
// Throws AppError with the French message of fileProblemMessage().
void writeFile(const QString &path, const QByteArray &bytes);

// The save dialog (through the prompter) in the user's documents folder with `proposedName`,
// then the file written. False when the user cancelled.
bool saveWithDialog(QWidget *parent, const QString &proposedName, const QByteArray &bytes);

} // namespace ordilux::csv
