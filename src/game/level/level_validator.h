// The one routine behind the three level checks (test, complete, publication), with the
// publication title rules. Every problem becomes a translated message; no kind of value stops it.
#pragma once

#include <string>

#include "engine/io/json.h"
#include "game/level/validation_result.h"

namespace velmora {

class LevelValidator final {
public:
    // `complete` asks for a title, a creator and exactly one Start and one Finish Portal;
    // `publication` adds the published-title and test-run rules.
    static ValidationResult check(const engine::Json &level, bool complete, bool publication);
    // Empty, or one English message (not yet translated).
    static std::string publication_title_error(const engine::Json &value);
};

}  // namespace velmora
