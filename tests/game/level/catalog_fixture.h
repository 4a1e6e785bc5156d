// A packaged-resource stand-in for the asset catalog: every system and special scene with its
// behaviour, plus a folder of course pieces, so tests see the catalog a full package gives.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "game/level/catalog_package.h"

namespace velmora::test {

struct FixturePackage {
    // Files of the folder "Module" itself, with extensions; "*.scn" are packed scenes.
    std::vector<std::string> module_files;
    // Packed scenes elsewhere (extension-less paths, as the catalog asks for them).
    std::set<std::string> scenes;
    // Behaviours, shaders, materials and fonts.
    std::set<std::string> files;

    CatalogPackage package() const;
};

// Every scene and behaviour the catalog names, and a few pieces of each category.
FixturePackage full_package();

// Installs `fixture` (or the full package) on the calling thread.
void install_catalog(const FixturePackage &fixture);
void install_full_catalog();

}  // namespace velmora::test
