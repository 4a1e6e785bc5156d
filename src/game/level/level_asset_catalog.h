// The one list of everything a level may place: the portals, the checkpoint, the special modules
// as their descriptions state them (`ModuleRegistry`, in registration order) and every course
// piece found among the packaged module scenes, with each asset's settings table.
//
// The entry list is the one piece of process-wide state here: it is built once and read from any
// thread afterwards (downloads are validated and prepared on workers). It comes from the packaged
// resources unless another package is installed, and only the main thread (or the thread that
// installed the package) builds or rebuilds it; another thread that finds it empty reads it as
// empty, which makes every asset unavailable rather than racing a second build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/level/catalog_entry.h"
#include "game/level/catalog_package.h"
#include "game/level/settings_field.h"

namespace velmora {

class LevelAssetCatalog final {
public:
    static constexpr const char *MODULE_DIRECTORY = "Module";
    static constexpr const char *SPECIAL_DIRECTORY = "Module/Special";

    static constexpr const char *START_ID = "system:start";
    static constexpr const char *FINISH_ID = "system:finish";
    static constexpr const char *CHECKPOINT_ID = "system:checkpoint";
    static constexpr const char *PLAYER_ID = "system:player";

    static constexpr const char *CANNON_ID = "module:special_cannon";
    static constexpr const char *TRAMPOLINE_ID = "module:special_trampoline";
    static constexpr const char *ACCELERATOR_ID = "module:special_accelerator";
    static constexpr const char *FAN_ID = "module:special_fan";
    static constexpr const char *TELEPORTER_ID = "module:special_teleporter";
    static constexpr const char *PRESSURE_SWITCH_ID = "module:special_pressure_switch";
    static constexpr const char *SWITCH_DOOR_ID = "module:special_switch_door";
    static constexpr const char *FRAGILE_TILE_ID = "module:special_fragile_tile";
    static constexpr const char *PUSHABLE_CUBE_ID = "module:special_pushable_cube";
    static constexpr const char *DESTRUCTIBLE_BLOCK_ID = "module:special_destructible_block";
    static constexpr const char *TILTING_PLATFORM_ID = "module:special_tilting_platform";
    static constexpr const char *UNFOLDING_BRIDGE_ID = "module:special_unfolding_bridge";
    static constexpr const char *PNEUMATIC_INTAKE_ID = "module:special_pneumatic_intake";
    static constexpr const char *PNEUMATIC_STRAIGHT_ID = "module:special_pneumatic_straight";
    static constexpr const char *PNEUMATIC_ELBOW_45_ID = "module:special_pneumatic_elbow_45";
    static constexpr const char *PNEUMATIC_ELBOW_90_ID = "module:special_pneumatic_elbow_90";
    static constexpr const char *SIZE_MINIATURE_ID = "module:special_size_miniature";
    static constexpr const char *SIZE_GIANT_ID = "module:special_size_giant";
    static constexpr const char *SIZE_NORMAL_ID = "module:special_size_normal";
    static constexpr const char *BRAKE_ZONE_ID = "module:special_brake_zone";
    static constexpr const char *TEXT_ID = "module:special_text";
    static constexpr const char *CUBE_ID = "module:special_cube";

    // Installs where the catalog finds its scenes and forgets any list built from an earlier
    // package. The calling thread becomes the one that builds the list.
    static void install_package(CatalogPackage package);

    static std::vector<CatalogEntry> all_entries();
    static std::vector<CatalogEntry> placeable_entries();
    // An empty entry for an id that is not in the catalog.
    static CatalogEntry entry(std::string_view asset_id);
    static bool has_asset(std::string_view asset_id);
    static std::string scene_path(std::string_view asset_id);
    static bool is_animated(std::string_view asset_id);
    // The asset's fields in table order, built afresh on every call; needs no catalog build.
    static std::vector<SettingsField> settings_fields(std::string_view asset_id);
    // Forgets the list and builds it again (from the building thread only).
    static void refresh();

    // The two naming rules for scanned pieces, public because the editor and tests name pieces.
    static std::string piece_category(std::string_view base_name);
    static std::string piece_title(std::string_view base_name);
};

}  // namespace velmora
