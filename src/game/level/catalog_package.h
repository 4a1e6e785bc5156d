// What the asset catalog asks of the packaged resources: which scenes and files exist and which
// files a folder holds. The game reads the packaged resources (`from_resources`); tests supply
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

    // Packed scenes keep this one extension, so an extension-less scene path names "<path>.scn".
    static constexpr const char *SCENE_EXTENSION = ".scn";

    // A package that finds nothing.
    static CatalogPackage empty();
    // The packaged resources as the resource loader sees them: a packed scene is a ".scn" file or
    // a scene built in code and registered under its path; any other resource is found by its
    // path, or by its base name when the path has no extension (a behaviour, shader or material
    // of one packaged file of that name). The folder listing holds the packaged files.
    static CatalogPackage from_resources();
};

}  // namespace velmora
