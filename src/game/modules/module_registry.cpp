/*
 * Builds one process-wide registry on first use, from the module list and course_pieces(), then
 * answers look-ups and takes additions. Readers hold the mutex shared; the add functions hold it
 * exclusively while inserting and register classes and scenes after releasing it. Records are
 * const, heap-allocated and never removed, so the pointers handed out stay valid once the lock is
 * gone.
 */
#include "game/modules/module_registry.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/core/log.h"
#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"
#include "game/modules/motion/motion_classes.h"
#include "game/modules/pieces/course_pieces.h"

namespace velmora {

// First pass over the list: each line becomes a function declaration, such as cannon_modules(). It
// must stay outside the unnamed namespace below, or the names would no longer refer to the
// functions the module folders define.
#define VELMORA_MODULE(name) std::vector<ModuleDescription> name##_modules();
#include "game/modules/module_list.h"
#undef VELMORA_MODULE

namespace {

using ModuleList = std::vector<ModuleDescription> (*)();

// Second pass over the same list: each line becomes a function pointer, so the order of lines
// there is the order of records in the registry.
const ModuleList BUILT_IN[] = {
#define VELMORA_MODULE(name) &name##_modules,
#include "game/modules/module_list.h"
#undef VELMORA_MODULE
};

// Looked up by the views that level records hold, without a string made per look-up.
struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};

// Records never move once added (a deque of stable pointers), so readers on workers may keep
// references to a module's settings while the main thread adds another.
struct Registry {
    std::shared_mutex mutex;
    std::deque<std::unique_ptr<const ModuleDescription>> modules;
    // A find() by string_view needs both the transparent hash and std::equal_to<>; with either one
    // missing it would not compile.
    std::unordered_map<std::string, const ModuleDescription *, IdHash, std::equal_to<>> by_id;
    std::deque<std::unique_ptr<const CoursePieceDescription>> pieces;
    // Modules at or beyond this index came through add(), which registers them itself, so
    // install() stops here.
    std::size_t built_in_count = 0;

    // Needs no lock, since it runs inside the initialisation of the static in registry(), before
    // another thread can reach the instance.
    Registry() {
        for (ModuleList list : BUILT_IN)
            for (ModuleDescription &description : list()) add_locked(std::move(description));
        built_in_count = modules.size();
        for (CoursePieceDescription &piece : course_pieces())
            pieces.push_back(std::make_unique<const CoursePieceDescription>(std::move(piece)));
    }

    // Apart from the constructor, callers must hold the mutex exclusively. The first record with
    // an id wins; a later one is logged and dropped, and null is returned.
    const ModuleDescription *add_locked(ModuleDescription description) {
        if (description.id.empty() || by_id.contains(description.id)) {
            engine::log_error("Special module described twice or without an id: %s",
                              description.id.c_str());
            return nullptr;
        }
        auto record = std::make_unique<const ModuleDescription>(std::move(description));
        const ModuleDescription *added = record.get();
        // The key is copied from the stored record because `description` has been moved from by
        // now.
        by_id.emplace(added->id, added);
        modules.push_back(std::move(record));
        return added;
    }
};

Registry &registry() {
    // Lives for the process: the catalog and the settings table hand out references into it.
    static Registry instance;
    return instance;
}

// The two parts are independent: a module with no class or no scene function just skips that step.
void register_runtime(const ModuleDescription &module, engine::ClassDB &classes,
                      engine::ResourceLoader &loader) {
    if (module.register_class) module.register_class(classes);
    if (module.build_scene) loader.register_scene(module.scene_path(), module.build_scene);
}

void register_piece(const CoursePieceDescription &piece, engine::ResourceLoader &loader) {
    if (piece.build_scene) loader.register_scene(piece.scene_path(), piece.build_scene);
}

}  // namespace

// Returns a snapshot: a module added later is missing from it, but the pointers in it stay good.
std::vector<const ModuleDescription *> ModuleRegistry::modules() {
    Registry &r = registry();
    std::shared_lock lock(r.mutex);
    std::vector<const ModuleDescription *> out;
    out.reserve(r.modules.size());
    for (const auto &module : r.modules) out.push_back(module.get());
    return out;
}

const ModuleDescription *ModuleRegistry::find(std::string_view asset_id) {
    Registry &r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.by_id.find(asset_id);
    return it == r.by_id.end() ? nullptr : it->second;
}

std::vector<const CoursePieceDescription *> ModuleRegistry::pieces() {
    Registry &r = registry();
    std::shared_lock lock(r.mutex);
    std::vector<const CoursePieceDescription *> out;
    for (const auto &piece : r.pieces) out.push_back(piece.get());
    return out;
}

void ModuleRegistry::install(engine::ClassDB &classes, engine::ResourceLoader &loader) {
    register_motion_classes(classes);
    Registry &r = registry();
    // The registration callbacks run with this lock held, so they must not call back into
    // ModuleRegistry: locking a shared_mutex again on the same thread is undefined.
    std::shared_lock lock(r.mutex);
    for (std::size_t i = 0; i < r.built_in_count; ++i)
        register_runtime(*r.modules[i], classes, loader);
    for (const auto &piece : r.pieces) register_piece(*piece, loader);
}

bool ModuleRegistry::add(ModuleDescription description) {
    return add(std::move(description), engine::ClassDB::instance(),
               engine::ResourceLoader::instance());
}

bool ModuleRegistry::add(ModuleDescription description, engine::ClassDB &classes,
                         engine::ResourceLoader &loader) {
    Registry &r = registry();
    const ModuleDescription *added = nullptr;
    {
        // The lock ends with this block, so the module's callbacks run unlocked. Other threads can
        // therefore find the record shortly before its class and scene are registered.
        std::unique_lock lock(r.mutex);
        added = r.add_locked(std::move(description));
    }
    if (!added) return false;
    register_runtime(*added, classes, loader);
    return true;
}

bool ModuleRegistry::add_piece(CoursePieceDescription piece) {
    return add_piece(std::move(piece), engine::ResourceLoader::instance());
}

bool ModuleRegistry::add_piece(CoursePieceDescription piece, engine::ResourceLoader &loader) {
    Registry &r = registry();
    const CoursePieceDescription *added = nullptr;
    {
        std::unique_lock lock(r.mutex);
        for (const auto &known : r.pieces)
            if (known->base_name == piece.base_name || piece.base_name.empty()) return false;
        r.pieces.push_back(std::make_unique<const CoursePieceDescription>(std::move(piece)));
        // `piece` is empty after the move, so registration below reads the stored record, which
        // stays in place when the deque grows.
        added = r.pieces.back().get();
    }
    register_piece(*added, loader);
    return true;
}

}  // namespace velmora
