#include "game/level/level_settings_table.h"

#include <iterator>
#include <string>
#include <unordered_map>

#include "game/level/level_asset_catalog.h"

namespace velmora {

namespace {

using Catalog = LevelAssetCatalog;

// Stands for each of the four pneumatic pieces, which share identical fields.
constexpr const char *PNEUMATIC = "pneumatic";

struct NumberRow {
    const char *asset;
    const char *key;
    bool whole;
    const char *title;
    double min;
    double max;
    double default_value;
    double step;
    const char *suffix;
    const char *help;
};

// clang-format off
const NumberRow NUMBER_ROWS[] = {
    {Catalog::CANNON_ID, "launch_speed", false, "LAUNCH POWER", 8.0, 40.0, 22.0, 1.0, "m/s", "Higher power sends the ball farther. Rotate the cannon to choose its direction."},
    {Catalog::CANNON_ID, "elevation_degrees", false, "FIRING ANGLE", 0.0, 80.0, 25.0, 5.0, "°", "0° fires along the base; a larger angle aims higher above it."},
    {Catalog::CANNON_ID, "capture_duration", false, "HOLD BEFORE FIRING", 0.2, 1.5, 0.55, 0.05, "s", "How long the ball waits inside the cannon before it fires."},
    {Catalog::CANNON_ID, "rearm_delay", false, "RELOAD TIME", 0.2, 5.0, 1.2, 0.1, "s", "Minimum delay before the cannon accepts another ball."},
    {Catalog::TRAMPOLINE_ID, "bounce_speed", false, "BOUNCE POWER", 6.0, 30.0, 12.0, 1.0, "m/s", "Higher power bounces the ball higher. The pad launches away from its top surface."},
    {Catalog::ACCELERATOR_ID, "target_speed", false, "BOOST SPEED", 8.0, 40.0, 24.0, 0.5, "m/s", "The arrows show the launch direction. Rotate the strip to aim it."},
    {Catalog::ACCELERATOR_ID, "acceleration", false, "BOOST STRENGTH", 8.0, 100.0, 48.0, 1.0, "m/s²", "How quickly the strip reaches its target speed while the ball touches it."},
    {Catalog::FAN_ID, "wind_acceleration", false, "WIND POWER", 0.0, 60.0, 22.0, 1.0, "m/s²", "The air blows away from the fan face. Rotate the whole fan to choose a direction."},
    {Catalog::FAN_ID, "max_wind_speed", false, "WIND SPEED", 1.0, 35.0, 18.0, 0.5, "m/s", "Maximum speed added in the direction of the air stream."},
    {Catalog::FAN_ID, "wind_length", false, "WIND REACH", 1.0, 16.0, 7.0, 0.5, "m", "Length of the air stream measured from the fan face."},
    {Catalog::FAN_ID, "wind_radius", false, "WIND RADIUS", 0.6, 3.0, 1.5, 0.1, "m", "Width of the air stream around its center."},
    {Catalog::PRESSURE_SWITCH_ID, "open_duration", false, "DOOR OPEN TIME", 0.0, 120.0, 0.0, 0.5, "s", "0 keeps the doors open. Otherwise this timer starts when the ball or cube leaves the switch."},
    {Catalog::FRAGILE_TILE_ID, "break_delay", false, "TIME BEFORE COLLAPSE", 0.15, 5.0, 0.8, 0.05, "s", "The tile shakes after contact, then disappears after this delay."},
    {Catalog::FRAGILE_TILE_ID, "respawn_delay", false, "TIME BEFORE RETURN", 0.5, 30.0, 4.0, 0.25, "s", "Delay before the tile can return. It waits if a body would be trapped inside it."},
    {Catalog::PUSHABLE_CUBE_ID, "body_mass", false, "BLOCK WEIGHT", 0.1, 10.0, 0.65, 0.05, "kg", "Lighter blocks are easier to push. Resize any axis to create a movable box of another shape."},
    {Catalog::DESTRUCTIBLE_BLOCK_ID, "break_speed", false, "BREAKING SPEED", 1.0, 20.0, 4.0, 0.25, "m/s", "The ball or a movable block must hit this fast to break it. Resize any axis to change its shape."},
    {Catalog::TILTING_PLATFORM_ID, "max_tilt_degrees", false, "MAXIMUM TILT", 0.0, 45.0, 30.0, 0.5, "°", "The flat platform tilts toward the ball in every direction. It returns to level when empty."},
    {Catalog::TILTING_PLATFORM_ID, "response_speed", false, "TILT RESPONSE", 0.3, 6.0, 2.0, 0.1, "", "Higher values make the platform react faster to the ball's position."},
    {Catalog::TILTING_PLATFORM_ID, "width", false, "PLATFORM WIDTH", 8.0, 18.0, 10.0, 0.5, "m", "Width of the wooden deck before object scaling."},
    {Catalog::TILTING_PLATFORM_ID, "depth", false, "PLATFORM LENGTH", 10.0, 24.0, 12.0, 0.5, "m", "Length of the wooden deck before object scaling."},
    {Catalog::UNFOLDING_BRIDGE_ID, "panel_count", true, "NUMBER OF PANELS", 4.0, 32.0, 10.0, 1.0, "", "More panels make a longer bridge. The end landing moves with them."},
    {Catalog::UNFOLDING_BRIDGE_ID, "panel_length", false, "PANEL LENGTH", 0.8, 2.5, 1.4, 0.1, "m", "Length of each hinged wooden panel."},
    {Catalog::UNFOLDING_BRIDGE_ID, "width", false, "BRIDGE WIDTH", 2.0, 6.0, 3.4, 0.1, "m", "Width of the bridge and its two fixed landings."},
    {Catalog::UNFOLDING_BRIDGE_ID, "unfold_speed", false, "UNFOLD SPEED", 0.5, 5.0, 2.6, 0.1, "", "How quickly each panel opens. Use Test Level to check your crossing speed."},
    {Catalog::UNFOLDING_BRIDGE_ID, "fold_delay", false, "FOLD DELAY", 0.25, 8.0, 1.2, 0.25, "s", "Time before a panel folds after the ball passes. A panel waits while a body blocks it."},
    {Catalog::UNFOLDING_BRIDGE_ID, "ahead_distance", false, "OPEN AHEAD", 3.0, 15.0, 7.0, 0.5, "m", "How far ahead of the ball the bridge prepares its panels."},
    {PNEUMATIC, "transit_speed", false, "TUBE TRAVEL SPEED", 4.0, 30.0, 12.0, 0.5, "m/s", "Speed inside this segment. Join matching ends to continue into another tube."},
    {PNEUMATIC, "exit_speed", false, "TUBE EXIT SPEED", 4.0, 35.0, 16.0, 0.5, "m/s", "Launch speed at an open end. Connected ends carry the ball straight into the next segment."},
    {Catalog::SIZE_MINIATURE_ID, "target_size", false, "BALL SIZE", 0.35, 0.95, 0.45, 0.05, "×", "A value of 0.45 makes the ball 45% of its usual size. Use a Normal Size Gate to restore it."},
    {Catalog::SIZE_GIANT_ID, "target_size", false, "BALL SIZE", 1.05, 2.5, 2.0, 0.05, "×", "A value of 2 doubles the ball size. Growth waits until there is enough free space."},
    {Catalog::BRAKE_ZONE_ID, "stop_duration", false, "FULL STOP DURATION", 0.15, 2.0, 0.35, 0.05, "s", "Stops movement and spin completely, then returns control. Leave the pad before it can stop you again."},
};
// clang-format on

struct LinkRow {
    const char *asset;
    const char *default_value;
    const char *help;
};

// A switch's link name comes before its door timer.
const LinkRow LINK_ROWS[] = {
    {Catalog::TELEPORTER_ID, "portal-a",
     "Give exactly two teleporters the same link name. Each pair needs its own name."},
    {Catalog::PRESSURE_SWITCH_ID, "door-a",
     "Use the same link name on this switch and every door it should open."},
    {Catalog::SWITCH_DOOR_ID, "door-a",
     "Use the same link name as its pressure switch. Several doors can share one switch."},
};

constexpr const char *LINK_PATTERN = "^[A-Za-z0-9_-]{1,40}$";
constexpr const char *LINK_HELP_TAIL = " Use letters, numbers, hyphens or underscores.";

bool is_pneumatic(std::string_view asset_id) {
    return asset_id == Catalog::PNEUMATIC_INTAKE_ID || asset_id == Catalog::PNEUMATIC_STRAIGHT_ID ||
           asset_id == Catalog::PNEUMATIC_ELBOW_45_ID || asset_id == Catalog::PNEUMATIC_ELBOW_90_ID;
}

bool row_applies(const char *row_asset, std::string_view asset_id) {
    if (std::string_view(row_asset) == PNEUMATIC) return is_pneumatic(asset_id);
    return asset_id == row_asset;
}

SettingsField number_field(const NumberRow &row) {
    SettingsField field;
    field.key = row.key;
    if (row.whole) field.type = "int";
    field.title = row.title;
    field.help = row.help;
    field.min = row.min;
    field.max = row.max;
    field.default_value = row.default_value;
    field.step = row.step;
    field.suffix = row.suffix;
    return field;
}

SettingsField link_field(const LinkRow &row) {
    SettingsField field;
    field.key = "link_id";
    field.type = "string";
    field.title = "LINK NAME";
    field.help = std::string(row.help) + LINK_HELP_TAIL;
    field.default_value = row.default_value;
    field.max_length = 40;
    field.pattern = LINK_PATTERN;
    return field;
}

void add_floating_text_fields(std::vector<SettingsField> &fields) {
    SettingsField text;
    text.key = "text_content";
    text.type = "string";
    text.title = "TEXT";
    text.help =
        "Write a message for players. The floating text has no collision, so the ball passes "
        "through it.";
    text.multiline = true;
    text.max_length = 500;
    text.default_value = "Your text";
    fields.push_back(std::move(text));

    SettingsField color;
    color.key = "text_color";
    color.type = "color";
    color.title = "TEXT COLOR";
    color.help =
        "Choose the color of the letters. Move, rotate and resize the text like any other object.";
    color.default_value = "#51e3efff";
    fields.push_back(std::move(color));

    SettingsField font;
    font.key = "font_id";
    font.type = "choice";
    font.title = "FONT";
    font.help = "Choose one of the fonts included in the game.";
    font.default_value = "sans";
    font.values = std::vector<std::string>{"sans", "serif", "mono", "display"};
    font.labels = std::vector<std::string>{"Sans serif", "Serif", "Monospace", "Display"};
    fields.push_back(std::move(font));
}

std::vector<SettingsField> build_fields(std::string_view asset_id) {
    std::vector<SettingsField> fields;
    for (const LinkRow &row : LINK_ROWS)
        if (asset_id == row.asset) fields.push_back(link_field(row));
    for (const NumberRow &row : NUMBER_ROWS)
        if (row_applies(row.asset, asset_id)) fields.push_back(number_field(row));
    if (asset_id == Catalog::TEXT_ID) add_floating_text_fields(fields);
    return fields;
}

// Every asset that has settings.
const char *const SETTINGS_ASSETS[] = {
    Catalog::CANNON_ID,
    Catalog::TRAMPOLINE_ID,
    Catalog::ACCELERATOR_ID,
    Catalog::FAN_ID,
    Catalog::TELEPORTER_ID,
    Catalog::PRESSURE_SWITCH_ID,
    Catalog::SWITCH_DOOR_ID,
    Catalog::FRAGILE_TILE_ID,
    Catalog::PUSHABLE_CUBE_ID,
    Catalog::DESTRUCTIBLE_BLOCK_ID,
    Catalog::TILTING_PLATFORM_ID,
    Catalog::UNFOLDING_BRIDGE_ID,
    Catalog::PNEUMATIC_INTAKE_ID,
    Catalog::PNEUMATIC_STRAIGHT_ID,
    Catalog::PNEUMATIC_ELBOW_45_ID,
    Catalog::PNEUMATIC_ELBOW_90_ID,
    Catalog::SIZE_MINIATURE_ID,
    Catalog::SIZE_GIANT_ID,
    Catalog::BRAKE_ZONE_ID,
    Catalog::TEXT_ID,
};

}  // namespace

std::vector<SettingsField> LevelSettingsTable::fields(std::string_view asset_id) {
    return shared_fields(asset_id);
}

const std::vector<SettingsField> &LevelSettingsTable::shared_fields(std::string_view asset_id) {
    // Built once from the rows above and never changed: every level check and every cleaned
    // object reads it, and a fresh copy per object would dominate the cost of reading a level.
    static const std::unordered_map<std::string, std::vector<SettingsField>> table = [] {
        std::unordered_map<std::string, std::vector<SettingsField>> built;
        for (const char *asset : SETTINGS_ASSETS) built.emplace(asset, build_fields(asset));
        return built;
    }();
    static const std::vector<SettingsField> none;
    auto it = table.find(std::string(asset_id));
    return it == table.end() ? none : it->second;
}

}  // namespace velmora
