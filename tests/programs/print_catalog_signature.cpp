// Prints the catalog signature of the packaged game, as a fresh game process computes it, on one
// line: the prepared-scene tests start this program to see that nothing of one process (a kept
// signature, an address, a random seed) leaks into the signature another process finds.
#include <cstdio>
#include <string>

#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/prepared_level_cache.h"

int main() {
    velmora::register_game_resources();
    velmora::LevelAssetCatalog::install_package(velmora::CatalogPackage::from_resources());
    const std::string signature = velmora::PreparedLevelCache::catalog_signature();
    std::printf("%s\n", signature.c_str());
    return signature.empty() ? 1 : 0;
}
