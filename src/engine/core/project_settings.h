// The packaged, read-only project settings ("application/config/version" and the game's own
// keys), read once at start. Names are "section/key" paths; the first segment is the file's
// section. The engine names only its own keys; the game's live with the game.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/variant.h"

namespace engine {

class ProjectSettings {
public:
    static constexpr const char *VERSION = "application/config/version";
    // The packaged file the program reads at start, as a resource path.
    static constexpr const char *PACKAGED_PATH = "assets://project.cfg";

    bool has_setting(const std::string &name) const { return _values.count(name) > 0; }
    Variant get_setting(const std::string &name, const Variant &fallback = {}) const;
    std::string get_string(const std::string &name, const std::string &fallback = {}) const;
    bool get_bool(const std::string &name, bool fallback = false) const;
    void set_setting(const std::string &name, Variant value);
    std::vector<std::string> names() const;

    // Reads a settings file: each `[section]` key `k` becomes the setting "section/k", with the
    // value's own kind. Settings already present stay unless the file names them. OK, or the
    // file's error (ERR_FILE_NOT_FOUND when it is missing, ERR_PARSE_ERROR when damaged; nothing
    // is taken from a damaged file). The file format is io's, so the reading is defined there
    // (io/project_settings_file.cpp).
    Error load(std::string_view path);

    // Whether this build is a debug build (which admits plain-http loopback addresses).
    static bool is_debug_build();

private:
    std::map<std::string, Variant> _values;
};

}  // namespace engine
