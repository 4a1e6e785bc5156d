/*
 * Turns the text of a material or a shader into a resource. A material's JSON is parsed, its class
 * is checked and instantiated through the class registry, and each property found in the text is
 * converted by the reader to its declared type and passed to its setter. Values without a declared
 * type are converted by their shape alone. Failures are logged and returned as ERR_PARSE_ERROR,
 * and the caller's reference is written only once the whole text has been accepted.
 */
#include "engine/render/material_text.h"

#include <cstdint>
#include <set>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"

namespace engine {

namespace {

bool is_number(const Json &v) {
    return v.is_number_integer() || v.is_number_float() || v.is_number_unsigned();
}

// Checks the length before writing, so callers can try several lengths in turn with one buffer. A
// wrong element midway leaves the earlier slots of `out` overwritten.
bool numbers(const Json &v, std::size_t count, float *out) {
    if (!v.is_array() || v.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!is_number(v[i])) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

// Each pass reads one pair of digits after the '#': three pairs in a 7-character text, four in a
// 9-character one. "#ff8000" gives 1, 128 / 255 (about 0.502) and 0, and the alpha keeps its
// preset 1. `out` is untouched when a digit is bad.
bool hex_colour(const std::string &text, Color &out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float parts[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        unsigned value = 0;
        for (char c : text.substr(1 + i * 2, 2)) {
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        parts[i] = float(value) / 255.0f;
    }
    out = Color(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool colour(const Json &v, Color &out) {
    float c[4] = {0, 0, 0, 1};
    // A list of four fails the first call on its length, before `c` is touched; a list of three
    // leaves the alpha at 1.
    if (numbers(v, 3, c) || numbers(v, 4, c)) {
        out = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    return v.is_string() && hex_colour(v.get<std::string>(), out);
}

// Converts JSON values to variants for one material file. It keeps only a reference to the path,
// so that string must outlive the reader.
class Reader {
public:
    explicit Reader(const std::string &path) : _path(path) {}

    // False (logged) when the file's resource cannot be loaded.
    bool resource(const std::string &member, const std::string &target, Variant &out) {
        Error error = OK;
        ResourceRef ref = ResourceLoader::instance().load(target, CacheMode::REUSE, &error);
        if (!ref) {
            log_error("Material %s: %s refers to %s, which cannot be loaded (%s)", _path, member,
                      target, error_name(error));
            return false;
        }
        out = Variant(std::move(ref));
        return true;
    }

    // Any value where the kind is free (dictionary entries).
    bool free_value(const std::string &member, const Json &v, Variant &out) {
        // The order of the tests decides the result. Lists of two, three or four numbers become
        // vectors or colours before the general list is tried, so [1, 2, 3] is a Vector3 while [1,
        // 2, 3, 4, 5] stays an array. An object is a resource only if "resource" is its single
        // member and holds text; otherwise it becomes a dictionary.
        float c[4];
        if (v.is_null())
            out = Variant();
        else if (v.is_boolean())
            out = Variant(v.get<bool>());
        else if (v.is_number_integer() || v.is_number_unsigned())
            out = Variant(v.get<std::int64_t>());
        else if (v.is_number_float())
            out = Variant(v.get<double>());
        else if (v.is_string())
            out = Variant(v.get<std::string>());
        else if (numbers(v, 2, c))
            out = Variant(Vector2(c[0], c[1]));
        else if (numbers(v, 3, c))
            out = Variant(Vector3(c[0], c[1], c[2]));
        else if (numbers(v, 4, c))
            out = Variant(Color(c[0], c[1], c[2], c[3]));
        else if (v.is_object() && v.size() == 1 && v.contains("resource") &&
                 v["resource"].is_string())
            return resource(member, v["resource"].get<std::string>(), out);
        else if (v.is_array()) {
            VariantArray items;
            for (const Json &item : v) {
                Variant value;
                // Nested items follow the same rules, so [[0, 1], [2, 3]] becomes an array of two
                // Vector2. One bad item fails the whole list.
                if (!free_value(member, item, value)) return false;
                items.push_back(std::move(value));
            }
            out = Variant(std::move(items));
        } else if (v.is_object()) {
            VariantDictionary entries;
            for (const auto &[key, item] : v.items()) {
                Variant value;
                // The dotted name, such as "shader_parameters.noise", shows in the log which
                // entry's resource failed to load.
                if (!free_value(member + "." + key, item, value)) return false;
                entries[Variant(key)] = std::move(value);
            }
            out = Variant(std::move(entries));
        } else {
            return false;
        }
        return true;
    }

    // The value for a property of `type`; false when the text holds another kind.
    bool typed_value(const std::string &member, Variant::Type type, const Json &v, Variant &out) {
        float c[3];
        Color col;
        switch (type) {
            case Variant::Type::BOOL:
                if (!v.is_boolean()) return false;
                out = Variant(v.get<bool>());
                return true;
            case Variant::Type::INT:
                // A floating-point number is refused here, not rounded.
                if (!v.is_number_integer() && !v.is_number_unsigned()) return false;
                out = Variant(v.get<std::int64_t>());
                return true;
            case Variant::Type::REAL:
                // Whole numbers are accepted too, so 1 can stand for 1.0.
                if (!is_number(v)) return false;
                out = Variant(v.get<double>());
                return true;
            case Variant::Type::STRING:
                if (!v.is_string()) return false;
                out = Variant(v.get<std::string>());
                return true;
            case Variant::Type::VECTOR2:
                if (!numbers(v, 2, c)) return false;
                out = Variant(Vector2(c[0], c[1]));
                return true;
            case Variant::Type::VECTOR3:
                if (!numbers(v, 3, c)) return false;
                out = Variant(Vector3(c[0], c[1], c[2]));
                return true;
            case Variant::Type::COLOR:
                if (!colour(v, col)) return false;
                out = Variant(col);
                return true;
            case Variant::Type::RESOURCE:
                // Null is a valid value here and reaches the setter as an empty variant.
                if (v.is_null()) {
                    out = Variant();
                    return true;
                }
                return v.is_string() && resource(member, v.get<std::string>(), out);
            case Variant::Type::DICTIONARY:
            case Variant::Type::ARRAY:
                // Only the outer shape is checked; the entries have no declared type, so
                // free_value() picks theirs.
                if (type == Variant::Type::DICTIONARY ? !v.is_object() : !v.is_array())
                    return false;
                return free_value(member, v, out);
            default:
                return free_value(member, v, out);
        }
    }

private:
    const std::string &_path;
};

}  // namespace

Error load_material_text(std::string_view bytes, const std::string &path, ResourceRef &out) {
    JsonParseResult parsed = parse_json(bytes);
    if (!parsed.ok || !parsed.value.is_object()) {
        log_error("Material %s is not a JSON object: %s", path,
                  parsed.ok ? std::string("another kind of value") : parsed.error);
        return ERR_PARSE_ERROR;
    }
    const Json &text = parsed.value;
    auto class_member = text.find("class");
    if (class_member == text.end() || !class_member->is_string()) {
        log_error("Material %s names no class", path);
        return ERR_PARSE_ERROR;
    }
    const std::string class_name = class_member->get<std::string>();
    ClassDB &db = ClassDB::instance();
    if (!db.is_parent_class(class_name, "Material")) {
        log_error("Material %s: %s is not a material class", path, class_name);
        return ERR_PARSE_ERROR;
    }
    ResourceRef material = db.instantiate_resource(class_name);
    if (!material) {
        log_error("Material %s: the class %s cannot be made", path, class_name);
        return ERR_PARSE_ERROR;
    }
    // Collects the matched members so that the last loop can report the rest. "class" is entered
    // up front because it is not looked up as a property.
    std::set<std::string> known = {"class"};
    Reader reader(path);
    // Walks the class's properties, not the text's members, so the setters run in the class's
    // order however the text is arranged. A property the text leaves out is not set at all.
    for (const PropertyInfo *property : db.properties(class_name)) {
        auto it = text.find(property->name);
        if (it == text.end()) continue;
        known.insert(property->name);
        if (!property->stored) {
            log_error("Material %s: %s cannot be set", path, property->name);
            return ERR_PARSE_ERROR;
        }
        Variant value;
        if (!reader.typed_value(property->name, property->type, *it, value)) {
            log_error("Material %s: %s holds a value of the wrong kind", path, property->name);
            return ERR_PARSE_ERROR;
        }
        property->setter(ClassObject(material), value);
    }
    // Catches misspelt members, which the loop above never looks at. Setters have already run by
    // now, but the material is dropped on return.
    for (const auto &[member, value] : text.items()) {
        if (known.count(member)) continue;
        log_error("Material %s: %s has no property %s", path, class_name, member);
        return ERR_PARSE_ERROR;
    }
    out = std::move(material);
    return OK;
}

Error load_shader_source(std::string_view bytes, const std::string &path, ResourceRef &out) {
    std::string problem;
    std::shared_ptr<Shader> shader = Shader::from_code(std::string(bytes), &problem);
    if (!shader) {
        log_error("Unable to read the shader %s: %s", path, problem);
        return ERR_PARSE_ERROR;
    }
    out = ResourceRef(std::move(shader));
    return OK;
}

}  // namespace engine
