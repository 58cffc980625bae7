#pragma once
// Mark rules of the comparison charts, kept apart from drawing so that each one is one function.
#include <QLocale>
#include <QString>
#include <optional>

namespace ordilux::charts {

// Mark patterns of the dashboard.
inline const QString wholeNumberMark = QStringLiteral("#,##0");
inline const QString amountMark = QStringLiteral("#,##0.00###");
inline const QString monthlyTurnoverMark = QStringLiteral("#,##0.##");
inline const QString averageMark = QStringLiteral("#,##0.00");
inline const QString halfYearSurchargeMark = QStringLiteral("#,##0.###");

// A value written in a mark pattern with the regional separators.
QString valueMark(const QString &pattern, double value, const QLocale &locale = QLocale::system());

// A turnover bar's mark with the growth rate of its year on a second line: a positive rate (or
// one that is not a number) as "\r\n (TAUX = +7,50%)", zero or a negative one as
// "\r\n(TAUX = -3,20%)". The percent sign is copied, the value is not multiplied. Without a
// rate the mark stays as prepared.
QString withGrowthRate(const QString &prepared, std::optional<float> rate,
                       const QLocale &locale = QLocale::system());

} // namespace ordilux::charts
