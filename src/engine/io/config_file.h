// Section-and-key configuration files (settings, progress, privacy, small state) with typed
// values that read back exactly as written:
//
//   [audio]
//   music_enabled=true
//   music_volume=0.68
//   layout_version=6
//   move_anchor=Vector2(0.835, 0.765)
//   keyboard_bindings={"jump": 32, "left": [65, 4194319]}
//
// An int is digits only; a real always has a "." or an exponent (or is inf, -inf, nan), so int 3
// and real 3.0 never turn into each other. Texts are JSON strings. Vector2, Vector3, Color and
// Transform3D are written by name with their float components; arrays as [a, b], dictionaries as
// {key: value} with keys of any kind. Sections and keys keep the order they were first set in.
// Names outside [A-Za-z0-9_./-] are written as JSON strings ("[\"a b\"]", "\"a=b\"=1").
#pragma once

#include "engine/core/error.h"
#include "engine/core/variant.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class ConfigFile final {
public:
    // Adds the section and key at the end when new; otherwise replaces the value in place. An
    // empty section or key name is refused (logged).
    void set_value(std::string_view section, std::string_view key, Variant value);
    Variant get_value(std::string_view section, std::string_view key, Variant fallback = {}) const;
    const Variant *find_value(std::string_view section, std::string_view key) const;

    bool has_section(std::string_view section) const;
    bool has_section_key(std::string_view section, std::string_view key) const;
    std::vector<std::string> get_sections() const;
    std::vector<std::string> get_section_keys(std::string_view section) const;
    void erase_section(std::string_view section);
    void erase_section_key(std::string_view section, std::string_view key);
    void clear() { _sections.clear(); }

    // Replaces the contents with the parsed text: OK, or ERR_PARSE_ERROR (contents left empty).
    Error parse(std::string_view text);
    // The file's text. Object handles, which cannot be stored, are written as null.
    std::string encode_to_text() const;

    // OK; ERR_FILE_NOT_FOUND when there is no file ("missing"); ERR_FILE_CANT_OPEN,
    // ERR_FILE_CANT_READ, ERR_FILE_BAD_PATH when it exists but cannot be read, ERR_PARSE_ERROR when
    // its text is damaged ("unreadable"). On any failure the contents are left empty.
    Error load(std::string_view path);
    // Atomic replacement of the file (see atomic_write); `temp_path` where a format names it.
    Error save(std::string_view path, std::string_view temp_path = {}) const;

    // One value in the file's syntax, and back (ERR_PARSE_ERROR unless the whole text is one
    // value).
    static std::string encode_value(const Variant &value);
    static Error parse_value(std::string_view text, Variant &out);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, Variant>> keys;
    };
    Section *_find(std::string_view section);
    const Section *_find(std::string_view section) const;

    std::vector<Section> _sections;
};

}  // namespace engine
