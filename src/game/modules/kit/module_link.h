// How the linked modules (switches and doors, teleporters, tube pieces) find their partners:
// within one link scope, by a link name compared exactly.
#pragma once

#include <string>
#include <string_view>

namespace engine {
class Node;
}

namespace velmora {

class ModuleLink final {
public:
    // The meta the course builder puts on the root of a community course.
    static constexpr const char *SCOPE_META = "special_module_scope";

    // The scope of a module root: walking up from its parent, the first ancestor that carries
    // the scope meta with a true value or is the root of an instanced scene; the walk stops below
    // the tree's root. Without such an ancestor the module's parent is the scope (null for a
    // module without a parent).
    static engine::Node *scope_of(const engine::Node &module);
    // The scope a node reports through its `get_link_scope` operation; null when it offers none.
    static engine::Node *reported_scope(engine::Node &node);
    // The link name trimmed of surrounding white space; empty names link nothing.
    static std::string trimmed(std::string_view name);
};

}  // namespace velmora
