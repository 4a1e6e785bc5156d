// The outcome of packing a level into a share file or unpacking one: `ok`, or a message for the
// player in `error`; the members that the operation fills on success.
#pragma once

#include <string>

#include "engine/io/json.h"

namespace velmora {

struct LevelPackageResult {
    bool ok = false;
    std::string error;
    // Packing: the share file's text and a file name for it.
    std::string text;
    std::string file_name;
    // Unpacking: the cleaned level, its cover's JPEG bytes (empty when none) and its content id.
    engine::Json level;
    std::string cover;
    std::string content_id;
};

}  // namespace velmora
