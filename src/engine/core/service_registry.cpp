/*
 * Keeps weak references by name in a vector searched linearly; a freed service's entry stays until
 * its name is replaced or removed.
 */
#include "engine/core/service_registry.h"

namespace engine {

void ServiceRegistry::add(const std::string &name, Object *service) {
    if (!service) {
        remove(name);
        return;
    }
    // Overwriting in place keeps one entry per name and its position in `names()`; removing and
    // re-adding moves it to the end.
    for (auto &[entry_name, ref] : _entries) {
        if (entry_name == name) {
            ref = WeakRef<Object>(service);
            return;
        }
    }
    _entries.emplace_back(name, WeakRef<Object>(service));
}

void ServiceRegistry::remove(const std::string &name) {
    std::erase_if(_entries, [&](const auto &entry) { return entry.first == name; });
}

Object *ServiceRegistry::find(const std::string &name) const {
    for (const auto &[entry_name, ref] : _entries)
        if (entry_name == name) return ref.get();
    return nullptr;
}

std::vector<std::string> ServiceRegistry::names() const {
    std::vector<std::string> out;
    // A freed service is skipped, yet its entry still holds its place for a later `add`.
    for (const auto &[entry_name, ref] : _entries)
        if (ref) out.push_back(entry_name);
    return out;
}

}  // namespace engine
