#pragma once
// The session settings a page's statement is sent with, speed only, held for that statement alone.
#include "data/session_setting.h"

#include <functional>
#include <span>

namespace ordilux {

class Query;

// What the statements over the dispensings set for themselves (the look-ups, the renewals and
// observance pages): no just-in-time compilation (it costs more than it saves here); room to sort
// and group a large result in memory, by sorting, so that grouping never spills to disk.
inline constexpr SettingValue dispensingSpeedSettings[] = {
    {"jit", "off"}, {"work_mem", "64MB"}, {"enable_hashagg", "off"}};

// Opens the query with `settings` held for it alone. An error (a setting the server refuses
// included) leaves the query closed and propagates.
void openWithSpeedSettings(Query &query, std::span<const SettingValue> settings);
// The same, the rows fetched in two parts (Query::openInParts).
void openInPartsWithSpeedSettings(Query &query, std::span<const SettingValue> settings, int firstRows,
                                  const std::function<void()> &firstPart);

} // namespace ordilux
