#include "pages/speed_settings.h"

#include "data/query.h"

#include <memory>
#include <vector>

namespace ordilux {

void openWithSpeedSettings(Query &query, std::span<const SettingValue> settings)
{
    std::vector<std::unique_ptr<SessionSetting>> held;
    for (const SettingValue &setting : settings)
        held.push_back(std::make_unique<SessionSetting>(query.connection(), setting));
    query.open();
}

} // namespace ordilux
