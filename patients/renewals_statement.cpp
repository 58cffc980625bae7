/*
 * Groups the renewals rows into per-medicine needs and binds the renewals statement's choices.
 * medicineNeeds sums each medicine's quantities and counts its distinct insured numbers, largest
 * need first.
 */
#include "patients/renewals_statement.h"

#include "data/query.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace ordilux {

std::vector<MedicineNeed> medicineNeeds(const Query &renewals)
{
    // A closed query gives no needs.
    if (!renewals.isOpen())
        return {};
    const int medicine = renewals.columnIndex(QStringLiteral("num_enr"));
    const int designation = renewals.columnIndex(QStringLiteral("designation"));
    const int dci = renewals.columnIndex(QStringLiteral("nom_dci"));
    const int beneficiary = renewals.columnIndex(QStringLiteral("num_ass"));
    const int quantity = renewals.columnIndex(QStringLiteral("qte"));
    QMap<QString, MedicineNeed> byMedicine;
    QMap<QString, QSet<QString>> patients;
    for (int row = 0; row < renewals.rowCount(); ++row) {
        const QString key = renewals.rawText(row, medicine);
        MedicineNeed &need = byMedicine[key];
        need.designation = renewals.rawText(row, designation);
        need.dci = renewals.rawText(row, dci);
        need.boxes += renewals.value(row, quantity).toLongLong();
        // A set per medicine counts each num_ass once. Example: three rows of one medicine with
        // quantities 2, 1 and 3, two of them for the same insured, give 6 boxes and 2 patients.
        patients[key].insert(renewals.rawText(row, beneficiary));
    }
    std::vector<MedicineNeed> needs;
    for (auto it = byMedicine.begin(); it != byMedicine.end(); ++it) {
        it->patients = int(patients.value(it.key()).size());
        needs.push_back(*it);
    }
    // Ties on boxes are ordered by designation.
    std::stable_sort(needs.begin(), needs.end(), [](const MedicineNeed &a, const MedicineNeed &b) {
        return a.boxes != b.boxes ? a.boxes > b.boxes : a.designation < b.designation;
    });
    return needs;
}

void setRenewalsChoices(Query &query, int windowDays, bool includeOverdue, const QString &fund,
                        const QDate &today)
{
    // An invalid day binds an empty TODAY.
    query.setParam(QStringLiteral("TODAY"), today.isValid() ? today.toString(Qt::ISODate) : QString());
    query.setParam(QStringLiteral("DAYS"), QString::number(windowDays));
    // Without overdue rows, LATE is 0; with them, it is overdueDays.
    query.setParam(QStringLiteral("LATE"), QString::number(includeOverdue ? overdueDays : 0));
    query.setParam(QStringLiteral("FUND"), fund);
}

} // namespace ordilux
