#pragma once
// The workstation's "now". Tests set it; the server's CURRENT_DATE stays the server's.
#include <QDateTime>
#include <optional>

namespace ordilux::clock {

QDateTime now();
QDate today();
void setFixed(const QDateTime &moment); // tests only
void reset();

} // namespace ordilux::clock
