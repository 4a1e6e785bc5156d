// The process-wide list of special modules and course pieces, each from its own description:
// the modules built into the game (one line each in module_list.h) and any added at run time.
// The level catalog and the settings table read it from any thread; only the main thread adds.
#pragma once

#include <string_view>
#include <vector>

#include "game/modules/module_description.h"

namespace engine {
class ClassDB;
class ResourceLoader;
}  // namespace engine

namespace velmora {

class ModuleRegistry final {
public:
    // Every special module in catalog order: the built-in ones, then those added.
    static std::vector<const ModuleDescription *> modules();
    // Null for an id that no module describes. The record lives as long as the process.
    static const ModuleDescription *find(std::string_view asset_id);
    static std::vector<const CoursePieceDescription *> pieces();

    // Registers the behaviour classes and scenes of every built-in module and piece, and the
    // trap motions the animated pieces carry. Call once
    // on the main thread at start-up, before the catalog is first read.
    static void install(engine::ClassDB &classes, engine::ResourceLoader &loader);

    // Adds a module (or piece) after the built-in ones and registers its class and scene at
    // once. A description whose id is already known replaces nothing and is refused (false).
    static bool add(ModuleDescription description);
    static bool add(ModuleDescription description, engine::ClassDB &classes,
                    engine::ResourceLoader &loader);
    static bool add_piece(CoursePieceDescription piece);
    static bool add_piece(CoursePieceDescription piece, engine::ResourceLoader &loader);
};

}  // namespace velmora
