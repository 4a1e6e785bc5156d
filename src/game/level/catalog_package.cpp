#include "game/level/catalog_package.h"

#include <algorithm>
#include <string_view>

#include "engine/io/resources.h"
#include "engine/resource/resource_loader.h"
#include "game/modules/module_registry.h"

namespace velmora {

namespace {

std::string_view folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool has_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0;
}

std::string_view base_name(std::string_view name) {
    return has_extension(name) ? name.substr(0, name.rfind('.')) : name;
}

}  // namespace

CatalogPackage CatalogPackage::empty() {
    CatalogPackage package;
    package.list_files = [](const std::string &) { return std::vector<std::string>{}; };
    package.is_packed_scene = [](const std::string &) { return false; };
    package.has_file = [](const std::string &) { return false; };
    return package;
}

CatalogPackage CatalogPackage::from_resources() {
    CatalogPackage package;
    package.list_files = [](const std::string &folder) {
        std::vector<std::string> files = engine::list_resource_folder(folder);
        // Pieces built in code lie in the folder as their scene files would.
        for (const CoursePieceDescription *piece : ModuleRegistry::pieces()) {
            const std::string path = piece->scene_path();
            if (folder_of(path) != folder) continue;
            std::string name(name_of(path));
            if (std::find(files.begin(), files.end(), name) == files.end())
                files.push_back(std::move(name));
        }
        return files;
    };
    // The loader knows scenes built in code as well as packaged files.
    package.is_packed_scene = [](const std::string &path) {
        const engine::ResourceLoader &loader = engine::ResourceLoader::instance();
        const std::string_view name = name_of(path);
        if (!has_extension(name))
            return loader.exists(path) || loader.exists(path + SCENE_EXTENSION);
        return name.ends_with(SCENE_EXTENSION) && loader.exists(path);
    };
    package.has_file = [](const std::string &path) {
        // Only files count: a scene registered under the same path is the module, not a
        // behaviour file it depends on.
        if (has_extension(name_of(path))) return engine::resource_exists(path);
        const std::vector<std::string> files =
            engine::list_resource_folder(std::string(folder_of(path)));
        const std::string_view wanted = name_of(path);
        // The scene of the same name is not the behaviour it carries.
        return std::any_of(files.begin(), files.end(), [&](const std::string &file) {
            return base_name(file) == wanted && !std::string_view(file).ends_with(SCENE_EXTENSION);
        });
    };
    return package;
}

}  // namespace velmora
