#pragma once
// Linux only: the updater's window looked for on a given X display.
#include <QByteArray>
#include <QString>

namespace ordilux::platform {

// True when a top-level window with exactly this title exists on the X display ("" for the
// default one); false when the display cannot be opened.
bool topLevelWindowExistsOnDisplay(const QByteArray &displayName, const QString &title);

} // namespace ordilux::platform
