#pragma once
// The colour rules of grid cells, one function each, so that every rule is checked on its own.
#include "ui/grid/grid_column.h"

#include <QColor>
#include <QDate>
#include <QVariant>

namespace ordilux::grid {

inline const QColor cnasBlue = QColor(11, 136, 218);
inline const QColor otherFundGreen = QColor(9, 189, 0);
inline const QColor followUpTeal = QColor(0, 106, 106);
inline const QColor followUpRed = QColor(255, 0, 0);
inline const QColor adherenceAmber = QColor(224, 128, 0);

// "CNAS" exactly in blue; any other fund text ("CASNOS", "INCONNU") in green.
QColor fundColour(const QString &fund);
// "80%" exactly in blue; any other rate ("100%") in green.
QColor rateColour(const QString &rate);
// A next-prescription date: teal when it is today or later, red before today; no colour of its
// own (invalid) for an empty cell.
QColor followUpColour(const QDate &date, const QDate &today);

// A proportion of days covered (in %, one decimal): teal from 80, amber from 50, red below.
QColor adherenceRateColour(double percent);
// An observance status: "Observant" teal, "Partiel" amber, "Faible" and "Interrompu" red.
QColor adherenceStatusColour(const QString &status);

// The colour a rule gives a cell's value (today from the workstation's clock); invalid: the
// column's own colour.
QColor ruleColour(CellRule rule, const QVariant &value);

} // namespace ordilux::grid
