#pragma once
// Desktop services that need widgets.
#include <QByteArray>
#include <QString>

class QWidget;

namespace ordilux {

// Draws the control as it looks now into a PNG file, replacing an existing file.
// Throws AppError with the French message of fileProblemMessage() when the file cannot be written.
void saveControlPicture(QWidget *control, const QString &path);

} // namespace ordilux
