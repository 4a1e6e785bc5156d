// The packaged resources, by resource path: "Menu/Assets/menu_oak_sky.jpg" and
// "assets://Menu/Assets/menu_oak_sky.jpg" name the same file under asset_root(). Read-only and
// safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// True when the resource is a file of the package; loads nothing.
bool resource_exists(std::string_view path);
// The resource's bytes; nullopt when it is missing, unreadable or outside the package.
std::optional<std::string> read_resource(std::string_view path);
// Names of the files directly in a resource folder ("Menu/Assets"), in code-point order.
std::vector<std::string> list_resource_folder(std::string_view path);

}  // namespace engine
