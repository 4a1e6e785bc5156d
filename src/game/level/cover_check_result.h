// The outcome of the publication cover check: the shape of a ValidationResult (one message when
// invalid) plus the cover file's bytes when it passed.
#pragma once

#include <string>

#include "game/level/validation_result.h"

namespace velmora {

struct CoverCheckResult : ValidationResult {
    std::string bytes;
};

}  // namespace velmora
