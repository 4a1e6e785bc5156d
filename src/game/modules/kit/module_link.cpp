/*
 * Settles which part of the tree a linked module belongs to and brings link names into a
 * comparable form. The scope is found by walking up the parents, or by asking a node that reports
 * its own.
 */
#include "game/modules/kit/module_link.h"

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant.h"
#include "engine/resource/class_db.h"

namespace velmora {

engine::Node *ModuleLink::scope_of(const engine::Node &module) {
    engine::Node *parent = module.parent();
    if (!parent) return nullptr;
    // Outside a tree `top` is null, so the walk runs on to the last ancestor.
    const engine::Node *top = module.is_inside_tree() ? module.tree()->root() : nullptr;
    for (engine::Node *node = parent; node && node != top; node = node->parent()) {
        const engine::Variant marked = node->get_meta(SCOPE_META);
        // The meta must hold a real bool: a number 1 does not mark a scope.
        if (marked.is<bool>() && marked.as_bool()) return node;
        if (!node->scene_file_path().empty()) return node;
    }
    return parent;
}

engine::Node *ModuleLink::reported_scope(engine::Node &node) {
    engine::ClassDB &classes = engine::ClassDB::instance();
    if (!classes.has_method(node, "get_link_scope")) return nullptr;
    std::optional<engine::Variant> scope = classes.call(node, "get_link_scope", {});
    return scope ? scope->as_object<engine::Node>() : nullptr;
}

// Only the ends are cut and inner blanks stay; a name of blanks alone becomes empty.
std::string ModuleLink::trimmed(std::string_view name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    return std::string(name);
}

}  // namespace velmora
