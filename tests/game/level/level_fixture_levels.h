// Small level records for the format tests: a complete one and helpers that place objects.
#pragma once

#include <string>

#include "engine/io/json.h"

namespace velmora::test {

// An object record of `asset` at `position` with the identity rotation and scale.
engine::Json object(const std::string &id, const std::string &asset,
                    engine::Json position = engine::Json::array({0, 0, 0}));

// A level that passes the complete check: a title, a creator, a Start and a Finish Portal.
engine::Json complete_level();

// The complete level with the test flag set and a title that may be published.
engine::Json publishable_level();

// Reads a fixture file of tests/fixtures/level.
std::string fixture_text(const std::string &name);
std::string fixture_path(const std::string &name);

}  // namespace velmora::test
