#pragma once
// Desktop services that need widgets or the window system.
#include <QByteArray>
#include <QString>

class QWidget;

namespace ordilux {

// Draws the control as it looks now into a PNG file, replacing an existing file.
// Throws AppError with the French message of fileProblemMessage() when the file cannot be written.
void saveControlPicture(QWidget *control, const QString &path);

// True when a top-level window with exactly this title exists on the desktop (X11 client list);
// false where the platform gives no way to tell.
bool topLevelWindowExists(const QString &title);
// The same look-up on a given X display ("" for the default one); false when it cannot be opened.
bool topLevelWindowExistsOnDisplay(const QByteArray &displayName, const QString &title);

} // namespace ordilux
