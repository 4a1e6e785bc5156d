/*
 * Looks settings up in one sorted map; the typed getters go through get_setting, so a missing name
 * reaches as_string or as_bool as a default Variant.
 */
#include "engine/core/project_settings.h"

#include "engine/core/build_info.h"

namespace engine {

Variant ProjectSettings::get_setting(const std::string &name, const Variant &fallback) const {
    auto it = _values.find(name);
    return it == _values.end() ? fallback : it->second;
}

std::string ProjectSettings::get_string(const std::string &name,
                                        const std::string &fallback) const {
    return get_setting(name).as_string(fallback);
}

bool ProjectSettings::get_bool(const std::string &name, bool fallback) const {
    return get_setting(name).as_bool(fallback);
}

void ProjectSettings::set_setting(const std::string &name, Variant value) {
    // Storing null removes the name, so afterwards get_setting answers the fallback for it and
    // has_setting answers false.
    if (value.is_null())
        _values.erase(name);
    else
        _values[name] = std::move(value);
}

std::vector<std::string> ProjectSettings::names() const {
    std::vector<std::string> out;
    for (const auto &[name, value] : _values) out.push_back(name);
    return out;
}

bool ProjectSettings::is_debug_build() {
    return IS_DEBUG_BUILD;
}

}  // namespace engine
