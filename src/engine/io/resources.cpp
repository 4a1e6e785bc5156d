#include "engine/io/resources.h"

#include "engine/io/file_system.h"
#include "engine/io/paths.h"

namespace engine {

namespace {

std::string resource_file(std::string_view path) {
    const std::string canonical = canonical_resource_path(path);
    return canonical.empty() ? std::string() : globalize_path(canonical);
}

}  // namespace

bool resource_exists(std::string_view path) {
    const std::string file = resource_file(path);
    return !file.empty() && file_exists(file);
}

std::optional<std::string> read_resource(std::string_view path) {
    const std::string file = resource_file(path);
    if (file.empty()) return std::nullopt;
    FileReadResult result = read_file(file);
    if (result.error != OK) return std::nullopt;
    return std::move(result.bytes);
}

std::vector<std::string> list_resource_folder(std::string_view path) {
    const std::string folder = resource_file(path);
    if (folder.empty()) return {};
    return list_files(folder);
}

}  // namespace engine
