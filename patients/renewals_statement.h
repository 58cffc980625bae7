#pragma once
// The renewals statement apart from the page that shows it: the choices as its bound parameters,
// and the medicine needs its rows make.
#include <QDate>
#include <QString>
#include <vector>

namespace ordilux {

class Query;

// What the shown renewals of one medicine take: its patients and the boxes served last time.
struct MedicineNeed
{
    QString designation;
    QString dci;
    int patients = 0;
    qint64 boxes = 0;
};

// The needs of the renewals statement's rows, by boxes (descending), then designation.
std::vector<MedicineNeed> medicineNeeds(const Query &renewals);

// The renewals statement's choices, as bound parameters. The days count from `today`, the server's
// own today when it is null (the page); a day given reads the dispensings up to it only.
void setRenewalsChoices(Query &query, int windowDays, bool includeOverdue, const QString &fund,
                        const QDate &today = {});

// The overdue treatments shown with the overdue box ticked: those that ran out in these last days.
inline constexpr int overdueDays = 10;

} // namespace ordilux
