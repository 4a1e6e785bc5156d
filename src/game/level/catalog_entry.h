// One asset a level may place: the packaged scene the builder instances for it, how the editor
// files and shows it, and the behaviour flags the builder and the inspector read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace velmora {

struct CatalogEntry {
    std::string id;
    std::string title;
    std::string category;
    std::string scene_path;
    bool animated = false;
    bool placeable = true;
    bool unique = false;
    std::string description;
    // Set for special modules only; scanned pieces and system entries carry neither member.
    std::optional<std::vector<std::string>> runtime_dependencies;
    std::optional<bool> interactive;

    // An entry asked for by an unknown id comes back empty.
    bool empty() const { return id.empty(); }

    // Every member, the two special-only ones only when set.
    engine::Json to_json() const;
};

}  // namespace velmora
