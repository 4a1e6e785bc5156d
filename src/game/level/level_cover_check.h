// Decides whether a level's cover file may go out with a publication: the cover must belong to
// the level's current geometry, be a real JPEG, PNG or WebP picture of bounded size, and use a
// 16:9 frame within the allowed sizes.
#pragma once

#include <string>
#include <string_view>

#include "engine/io/json.h"
#include "game/level/cover_check_result.h"

namespace velmora {

class LevelCoverCheck final {
public:
    static constexpr int MIN_WIDTH = 320;
    static constexpr int MAX_WIDTH = 1920;
    static constexpr int MIN_HEIGHT = 180;
    static constexpr int MAX_HEIGHT = 1080;
    static constexpr double ASPECT = 16.0 / 9.0;
    static constexpr double ASPECT_TOLERANCE = 0.03;

    static CoverCheckResult check(const engine::Json &level, const std::string &thumbnail_path);

    // The picture checks alone (steps after the file was read): empty when `bytes` is a usable
    // cover, else the one English message.
    static std::string image_error(std::string_view bytes);
};

}  // namespace velmora
