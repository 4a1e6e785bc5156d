/*
 * Turns a catalog entry into a JSON object keyed by member name.
 */
#include "game/level/catalog_entry.h"

namespace velmora {

engine::Json CatalogEntry::to_json() const {
    engine::Json json = engine::Json::object();
    json["id"] = id;
    json["title"] = title;
    json["category"] = category;
    json["scene_path"] = scene_path;
    json["animated"] = animated;
    json["placeable"] = placeable;
    json["unique"] = unique;
    json["description"] = description;
    // An unset member leaves its key out, so a reader can tell it from an empty list or from
    // false.
    if (runtime_dependencies) json["runtime_dependencies"] = *runtime_dependencies;
    if (interactive) json["interactive"] = *interactive;
    return json;
}

}  // namespace velmora
