#include "game/level/catalog_package.h"

namespace velmora {

CatalogPackage CatalogPackage::empty() {
    CatalogPackage package;
    package.list_files = [](const std::string &) { return std::vector<std::string>{}; };
    package.is_packed_scene = [](const std::string &) { return false; };
    package.has_file = [](const std::string &) { return false; };
    return package;
}

}  // namespace velmora
