#pragma once
// Program-wide constants and the small desktop services the rest of the program calls.
#include <QString>

namespace ordilux {

// The three program-wide constants, set once at start.
inline QString productName() { return QStringLiteral("Ordilux"); }
inline QString appTitle() { return QStringLiteral("Ordilux®2023"); }
inline QString productWebAddress() { return QStringLiteral("https://www.ordilux.dz/tableau-de-bord"); }

} // namespace ordilux
