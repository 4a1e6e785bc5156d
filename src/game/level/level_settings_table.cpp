#include "game/level/level_settings_table.h"

#include "game/modules/module_registry.h"

namespace velmora {

std::vector<SettingsField> LevelSettingsTable::fields(std::string_view asset_id) {
    return shared_fields(asset_id);
}

const std::vector<SettingsField> &LevelSettingsTable::shared_fields(std::string_view asset_id) {
    // Each module states its settings in its own description, which lives for the process and
    // never changes: every level check and every cleaned object reads it in place, since a fresh
    // copy per object would dominate the cost of reading a level.
    static const std::vector<SettingsField> none;
    const ModuleDescription *module = ModuleRegistry::find(asset_id);
    return module ? module->settings : none;
}

}  // namespace velmora
