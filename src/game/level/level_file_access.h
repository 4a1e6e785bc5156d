// File access of the level format: existence, length, bounded reads and whole writes.
// TEMPORARY until the engine's file layer lands; then this forwards to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/error.h"

namespace velmora {

class LevelFileAccess final {
public:
    static bool exists(const std::string &path);
    static std::optional<std::int64_t> length(const std::string &path);
    // The whole file, or nullopt when it cannot be read or is longer than `max_bytes`.
    static std::optional<std::string> read(const std::string &path, std::int64_t max_bytes);
    static engine::Error write(const std::string &path, std::string_view bytes);
};

}  // namespace velmora
