/*
 * Keeps one process-wide optional fixed moment: now and today return it while it is set, and the
 * system clock once reset clears it.
 */
#include "core/clock.h"

namespace ordilux::clock {

namespace {
// A function-local static, so the moment exists on first use whatever the order of static
// initialisation.
std::optional<QDateTime> &fixedMoment()
{
    static std::optional<QDateTime> moment;
    return moment;
}
} // namespace

QDateTime now()
{
    return fixedMoment() ? *fixedMoment() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime &moment)
{
    fixedMoment() = moment;
}

void reset()
{
    fixedMoment().reset();
}

} // namespace ordilux::clock
