/*
 * Opens a query while given session settings are held for it: hold() makes one SessionSetting per
 * value on the query's connection, and each open function keeps them alive across its open call.
 */
#include "pages/speed_settings.h"

#include "data/query.h"

#include <memory>
#include <vector>

namespace ordilux {

namespace {

std::vector<std::unique_ptr<SessionSetting>> hold(Query &query, std::span<const SettingValue> settings)
{
    std::vector<std::unique_ptr<SessionSetting>> held;
    for (const SettingValue &setting : settings)
        held.push_back(std::make_unique<SessionSetting>(query.connection(), setting));
    return held;
}

} // namespace

void openWithSpeedSettings(Query &query, std::span<const SettingValue> settings)
{
    // Named so it outlives open(); dropped on return or throw.
    const auto held = hold(query, settings);
    query.open();
}

void openInPartsWithSpeedSettings(Query &query, std::span<const SettingValue> settings, int firstRows,
                                  const std::function<void()> &firstPart)
{
    const auto held = hold(query, settings);
    query.openInParts(firstRows, firstPart);
}

} // namespace ordilux
