/*
 * Builds the level records that tests edit, each on top of the one before, and reads fixture files
 * below the folder given by VELMORA_TEST_FIXTURES.
 */
#include "level_fixture_levels.h"

#include <fstream>
#include <sstream>

#include "game/level/velmora_level_definition.h"

namespace velmora::test {

engine::Json object(const std::string &id, const std::string &asset, engine::Json position) {
    return {{"object_id", id},
            {"asset_id", asset},
            {"position", std::move(position)},
            {"rotation_degrees", engine::Json::array({0, 0, 0})},
            {"scale", engine::Json::array({1, 1, 1})}};
}

engine::Json complete_level() {
    engine::Json level = VelmoraLevelDefinition::create_empty("Sky Steps");
    level["creator"] = "Mira";
    // Tests address the Start as object 0 and the Finish as object 1, so keep this order.
    level["objects"].push_back(object("start", "system:start"));
    level["objects"].push_back(object("finish", "system:finish", engine::Json::array({0, 0, 40})));
    return level;
}

engine::Json publishable_level() {
    engine::Json level = complete_level();
    level["test_passed"] = true;
    return level;
}

std::string fixture_path(const std::string &name) {
    return std::string(VELMORA_TEST_FIXTURES) + "/level/" + name;
}

std::string fixture_text(const std::string &name) {
    // Binary mode keeps line endings as stored, which the byte-for-byte test needs. A file that
    // does not open gives an empty text.
    std::ifstream in(fixture_path(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace velmora::test
