// The long-lived services. Services are nodes created at start-up and registered in that order;
// screens look them up by type and must cope with a null answer:
//
//   if (auto *audio = services().find<AudioManager>()) audio->enter_menu();
//
// The name a service is registered under comes from its class (`SERVICE_NAME`), so a look-up
// of a class that is not a service, or under a misspelt name, does not compile. An interface
// that one service serves names the service that serves it. Entries are weak: a freed service
// reads as absent.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// A class that is registered as a long-lived service, under the name it declares.
template <class T>
concept NamedService = requires {
    { T::SERVICE_NAME } -> std::convertible_to<std::string_view>;
};

class ServiceRegistry {
public:
    // Registers (or replaces) `service` under its class's name. A null pointer removes the entry.
    template <NamedService T>
    void add(T *service) {
        add(std::string(T::SERVICE_NAME), static_cast<Object *>(service));
    }
    // The live service registered under T's name, when it is a T.
    template <NamedService T>
    T *find() const {
        return dynamic_cast<T *>(find(std::string(T::SERVICE_NAME)));
    }
    template <NamedService T>
    bool has() const {
        return find<T>() != nullptr;
    }

    // By name, for what walks the registry as a whole (the start-up and its checks).
    void add(const std::string &name, Object *service);
    void remove(const std::string &name);
    Object *find(const std::string &name) const;
    bool has(const std::string &name) const { return find(name) != nullptr; }
    // Live services in registration order.
    std::vector<std::string> names() const;

private:
    std::vector<std::pair<std::string, WeakRef<Object>>> _entries;
};

}  // namespace engine
