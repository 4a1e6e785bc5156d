// The long-lived services by name. Services are nodes created at start-up and registered in
// that order; screens look them up and must cope with a null answer:
//
//   if (auto *audio = services().find<AudioManager>("AudioManager")) audio->enter_menu();
//
// Entries are weak: a freed service reads as absent.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class ServiceRegistry {
public:
    // Registers (or replaces) `name`. A null object removes the entry.
    void add(const std::string &name, Object *service);
    void remove(const std::string &name);

    Object *find(const std::string &name) const;
    template <class T>
    T *find(const std::string &name) const {
        return dynamic_cast<T *>(find(name));
    }
    bool has(const std::string &name) const { return find(name) != nullptr; }
    // Live services in registration order.
    std::vector<std::string> names() const;

private:
    std::vector<std::pair<std::string, WeakRef<Object>>> _entries;
};

}  // namespace engine
