/*
 * Wraps std::filesystem and the standard file streams so that failures come back as false, nullopt
 * or an engine::Error code, with no state kept between calls.
 */
#include "game/level/level_file_access.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmora {

bool LevelFileAccess::exists(const std::string &path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::optional<std::int64_t> LevelFileAccess::length(const std::string &path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(size);
}

std::optional<std::string> LevelFileAccess::read(const std::string &path, std::int64_t max_bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so an overlong file is given up at most 65,536 bytes past the
        // limit instead of being read whole.
        if (static_cast<std::int64_t>(bytes.size()) > max_bytes) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

engine::Error LevelFileAccess::write(const std::string &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return engine::ERR_FILE_CANT_OPEN;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the stream is tested, so a failure while emptying its buffer still reaches
    // the returned code.
    out.flush();
    return out ? engine::OK : engine::ERR_FILE_CANT_WRITE;
}

}  // namespace velmora
