// Levels the community tests hand to the service and its parts.
#pragma once

#include <string>

#include "engine/io/json.h"
#include "game/level/velmora_level_definition.h"

namespace velmora::test {

// A level that passes the complete check: a title, a creator, one Start and one Finish.
inline engine::Json complete_level(const std::string &title = "Sky Run",
                                   const std::string &id = "") {
    engine::Json level = VelmoraLevelDefinition::create_empty(title);
    level["creator"] = "Ann";
    if (!id.empty()) level["level_id"] = id;
    level["objects"] = engine::Json::array(
        {VelmoraLevelDefinition::create_object("system:start", engine::Transform3D(), "s1"),
         VelmoraLevelDefinition::create_object(
             "system:finish", engine::Transform3D(engine::Basis(), engine::Vector3(0, 0, -12)),
             "f1")});
    return level;
}

}  // namespace velmora::test
