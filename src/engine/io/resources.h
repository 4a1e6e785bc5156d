// The packaged resources, by resource path: "Menu/Assets/menu_oak_sky.jpg" and
// "assets://Menu/Assets/menu_oak_sky.jpg" name the same file under asset_root(). A path may leave
// out the extension ("Menu/Assets/menu_oak_sky"): it then names the one file, or the one resource
// made in code, of that base name in its folder; two candidates make the path ambiguous (a
// packaging error the build check also finds). Resources made in code (scenes built by a
// factory) are registered by their path with extension and count like files for `exists` and
// folder listings, without bytes to read. Read-only and safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/error.h"

namespace engine {

struct ResolvedResource {
    Error error =
        ERR_FILE_NOT_FOUND;  // OK, ERR_FILE_BAD_PATH, ERR_FILE_NOT_FOUND, ERR_INVALID_DATA
    std::string path;        // the canonical path with extension, when OK
    std::vector<std::string> candidates;  // the clashing paths, for ERR_INVALID_DATA
    bool made_in_code = false;
};

// Which resource a packaged path names: the path itself when a file or a code resource has it;
// else, among the files and code resources of its folder, the one whose name is the path's last
// part followed by one extension. None gives ERR_FILE_NOT_FOUND; more than one
// ERR_INVALID_DATA with the candidates, and a file beside a code resource of the same path too.
ResolvedResource resolve_resource(std::string_view path);

// True when the path names exactly one resource (a file or one made in code); loads nothing.
bool resource_exists(std::string_view path);
// The bytes of the file the path names; nullopt when it is missing, unreadable, ambiguous,
// outside the package or made in code.
std::optional<std::string> read_resource(std::string_view path);
// Names of the files and code resources directly in a resource folder ("Module"), in code-point
// order, each once.
std::vector<std::string> list_resource_folder(std::string_view path);

// Resources made in code, by packaged path with extension ("Menu/startup_intro.scn").
void add_code_resource(std::string_view path);
void remove_code_resource(std::string_view path);
bool is_code_resource(std::string_view path);
// Every one registered, canonical ("assets://..."), in code-point order.
std::vector<std::string> code_resources();

}  // namespace engine
