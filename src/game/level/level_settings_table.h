// The per-asset settings table: which setting keys an object of each asset carries, with their
// kinds, ranges, defaults and inspector texts, as each module's own description states them.
#pragma once

#include <string_view>
#include <vector>

#include "game/level/settings_field.h"

namespace velmora {

class LevelSettingsTable final {
public:
    // The asset's fields in table order; empty for assets without settings and unknown ids.
    static std::vector<SettingsField> fields(std::string_view asset_id);
    // The same fields, read-only and shared, for the level operations that only read them.
    static const std::vector<SettingsField> &shared_fields(std::string_view asset_id);
};

}  // namespace velmora
