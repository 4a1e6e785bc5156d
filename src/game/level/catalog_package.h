// What the asset catalog asks of the packaged resources: which scenes and files exist and which
// files a folder holds. The resource layer supplies the real answers at start-up; tests supply
// fixture lists. Paths are packaged resource paths without scheme, as the catalog writes them
// ("Module/Special/cannon", "Dev/map_start_stop").
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora {

struct CatalogPackage {
    // The names (with extension) of the folder's own files, sub-folders left out; any order.
    std::function<std::vector<std::string>(const std::string &folder)> list_files;
    // Whether a packed scene can be loaded from this path (with or without its extension).
    std::function<bool(const std::string &path)> is_packed_scene;
    // Whether the package holds a resource other than a scene at this path: a behaviour, shader,
    // material or font, packaged as a file or registered in code.
    std::function<bool(const std::string &path)> has_file;

    // A package that finds nothing, so that an uninstalled source gives an empty catalog.
    static CatalogPackage empty();
};

}  // namespace velmora
