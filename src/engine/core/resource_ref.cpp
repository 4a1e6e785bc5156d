#include "engine/core/resource_ref.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace engine::detail {

namespace {
struct CastLink {
    std::type_index base;
    ResourceCastFn up;
    ResourceCastFn down;
};

struct CastTable {
    std::shared_mutex mutex;
    std::unordered_map<std::type_index, CastLink> links;
};

CastTable &cast_table() {
    static CastTable *table = new CastTable();  // leaked: used by workers until exit
    return *table;
}
}  // namespace

void register_resource_cast(std::type_index derived, std::type_index base, ResourceCastFn up,
                            ResourceCastFn down) {
    CastTable &table = cast_table();
    std::unique_lock lock(table.mutex);
    table.links.insert_or_assign(derived, CastLink{base, up, down});
}

void *resource_convert(void *object, std::type_index from, std::type_index dynamic,
                       std::type_index to) {
    if (from == to) return object;
    CastTable &table = cast_table();
    std::shared_lock lock(table.mutex);
    // Up from the stored type.
    void *p = object;
    for (std::type_index current = from;;) {
        auto it = table.links.find(current);
        if (it == table.links.end()) break;
        p = it->second.up(p);
        current = it->second.base;
        if (current == to) return p;
    }
    // Down towards the object's own type: the chain from the dynamic type up to the stored one
    // holds every class the object also is.
    std::vector<std::type_index> chain{dynamic};
    while (chain.back() != from) {
        auto it = table.links.find(chain.back());
        if (it == table.links.end()) return nullptr;
        chain.push_back(it->second.base);
    }
    size_t target = chain.size();
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        if (chain[i] == to) target = i;
    if (target == chain.size()) return nullptr;
    p = object;
    for (size_t i = chain.size() - 1; i > target; --i) p = table.links.at(chain[i - 1]).down(p);
    return p;
}

}  // namespace engine::detail
