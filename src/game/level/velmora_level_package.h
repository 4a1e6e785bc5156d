// The content id that names a course as played, and the share envelope that carries one level
// (with an optional JPEG cover) as a single text file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/io/json.h"
#include "game/level/level_package_result.h"

namespace velmora {

class VelmoraLevelPackage final {
public:
    static constexpr const char *FORMAT = "velmora-level-share";
    static constexpr int VERSION = 1;
    static constexpr std::size_t MAX_TEXT_BYTES = 16777216;
    static constexpr std::size_t MAX_THUMBNAIL_BYTES = 2097152;
    static constexpr int MAX_FILE_NAME_LENGTH = 64;

    // "import-" and the SHA-256 of the compact canonical JSON (round-trip reals) of the cleaned
    // record without its identity, dates, test flag, cover marker and rights.
    static std::string content_id(const engine::Json &level);

    // The envelope text of a level that passes the complete check, with `cover` (JPEG bytes)
    // when it is not empty.
    static LevelPackageResult encode(const engine::Json &level, std::string_view cover = {});
    // An envelope or a bare level object, checked and cleaned.
    static LevelPackageResult decode(std::string_view text);
    static std::string file_name(std::string_view title);

    // The JPEG size check: at most MAX_THUMBNAIL_BYTES, and a baseline, extended or progressive
    // frame of 1 to 1920 by 1 to 1080 pixels.
    static bool jpeg_fits(std::string_view bytes);
};

}  // namespace velmora
