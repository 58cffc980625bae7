#pragma once
// The program-wide constants: product name, application title and web addresses.
#include <QString>

namespace ordilux {

// The three program-wide constants, set once at start.
inline QString productName()
{
    return QStringLiteral("Ordilux");
}
inline QString appTitle()
{
    return QStringLiteral("Ordilux®2023");
}
inline QString productWebAddress()
{
    return QStringLiteral("https://www.ordilux.dz/tableau-de-bord");
}

// The maker's web address, shown by the title-bar item and the About box.
inline QString makerWebAddress()
{
    return QStringLiteral("www.ordilux.dz");
}

} // namespace ordilux
