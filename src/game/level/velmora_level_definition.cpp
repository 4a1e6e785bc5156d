/*
 * Creates level and object records, converts between transforms and their stored lists, and brings
 * asset settings into range. A new object gets its asset id and transform first and then its
 * settings, which object_settings() reads from the record, with defaults for absent values.
 * Transforms are written through vector_to_list(), rounded to a fixed step, and read back through
 * list_to_vector(), which swaps a malformed list for a fallback. Checks, file work and the cover
 * test are handed on to LevelValidator, LevelStorage and LevelCoverCheck.
 */
#include "game/level/velmora_level_definition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/io/secure_random.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/io/utc_date.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/level_cover_check.h"
#include "game/level/level_settings_table.h"
#include "game/level/level_storage.h"
#include "game/level/level_validator.h"
#include "game/level/level_value_reader.h"

namespace velmora {

namespace {

using Reader = LevelValueReader;

// Multiplied when angles are written to a record and divided when they are read, so both
// directions must keep using the same constant.
constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Takes '#' and exactly eight hex digits in either case, such as "#FF8800cc"; the six-digit form
// is refused.
bool is_color_text(const std::string &text) {
    if (text.size() != 9 || text[0] != '#') return false;
    return std::all_of(text.begin() + 1, text.end(), is_hex_digit);
}

// Touches only A to Z, so the bytes of multi-byte UTF-8 characters pass unchanged and the locale
// plays no part.
std::string ascii_lower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Every CR LF pair and every lone CR becomes LF.
std::string unify_line_ends(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // The line end is written at the CR and an LF right after it is skipped, so CR LF CR
            // gives two line ends, not three.
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A number out of range is clamped, while a wrong kind or a non-finite number takes the default,
// or 0 when the default is no number. The default passes through the same clamp. With a range of 0
// to 10, 12.6 becomes 10.
engine::Json normalize_number(const engine::Json &value, const SettingsField &field) {
    double number;
    if (value.is_number() && std::isfinite(value.get<double>()))
        number = value.get<double>();
    else
        number = field.default_value.is_number() ? field.default_value.get<double>() : 0.0;
    // An absent bound becomes an infinity, which leaves that side open. std::clamp needs low <=
    // high, so a field must not have a minimum above its maximum.
    const double low = field.min.value_or(-std::numeric_limits<double>::infinity());
    const double high = field.max.value_or(std::numeric_limits<double>::infinity());
    number = std::clamp(number, low, high);
    // Int fields are stored as JSON integers, with halves rounded away from zero: 2.5 gives 3 and
    // -2.5 gives -3.
    if (field.type_name() == "int") {
        // The table's ranges are small; the clamp keeps the cast defined for any other.
        double rounded = std::round(number);
        rounded = std::clamp(rounded, -9.0e18, 9.0e18);
        return static_cast<std::int64_t>(rounded);
    }
    return number;
}

}  // namespace

engine::Json VelmoraLevelDefinition::create_empty(std::string_view title) {
    // Read once, so both time stamps of a new level are equal.
    const std::string now = utc_now();
    engine::Json level = engine::Json::object();
    level["schema"] = SCHEMA_NAME;
    level["schema_version"] = SCHEMA_VERSION;
    level["level_id"] = "";
    level["title"] = std::string(title);
    level["creator"] = DEFAULT_CREATOR;
    level["created_at"] = now;
    level["updated_at"] = now;
    level["lives"] = DEFAULT_LIVES;
    level["environment"] = ENVIRONMENT;
    level["music"] = "none";
    level["test_passed"] = false;
    level["thumbnail_hash"] = "";
    level["objects"] = engine::Json::array();
    level["rights"] = engine::Json::object();
    return level;
}

std::string VelmoraLevelDefinition::display_title(std::string_view value) {
    // Trimmed and lowered for the comparison only; any other title comes back with its own spacing
    // and case. Entries of DEFAULT_PUBLICATION_TITLES must be in lower case, or they can never
    // match.
    const std::string lowered = engine::to_lower(engine::trim_text(value));
    for (const char *title : DEFAULT_PUBLICATION_TITLES)
        if (lowered == title) return engine::tr(DEFAULT_TITLE);
    return std::string(value);
}

engine::Json VelmoraLevelDefinition::create_object(std::string_view asset_id,
                                                   const engine::Transform3D &transform,
                                                   std::string_view object_id) {
    engine::Json object = engine::Json::object();
    object["object_id"] = std::string(object_id);
    object["asset_id"] = std::string(asset_id);
    set_object_transform(object, transform);
    object["animation_speed"] = 1.0;
    // asset_id has to be in the record by now, because it selects the fields. The returned list is
    // a temporary that lives until the loop ends, so its values can be moved out.
    for (auto &[key, value] : object_settings(object)) object[key] = std::move(value);
    return object;
}

// Returns the settings in table order and leaves the record as it is. Members that the asset's
// fields do not name are not in the result.
std::vector<std::pair<std::string, engine::Json>> VelmoraLevelDefinition::object_settings(
    const engine::Json &object_record) {
    std::vector<std::pair<std::string, engine::Json>> settings;
    const std::string asset_id = Reader::text_form(Reader::member(object_record, "asset_id"));
    for (const SettingsField &field : LevelSettingsTable::shared_fields(asset_id)) {
        const engine::Json *value = Reader::member(object_record, field.key);
        // A JSON null arrives here as nullptr, so it takes the default like an absent member.
        settings.emplace_back(field.key,
                              normalize_setting(value ? *value : field.default_value, field));
    }
    return settings;
}

engine::Json VelmoraLevelDefinition::normalize_setting(const engine::Json &value,
                                                       const SettingsField &field) {
    const std::string type = field.type_name();
    if (type == "string") {
        if (!value.is_string()) return field.default_value;
        // Line ends are unified before the length is limited, so a CR LF pair does not use up two
        // characters.
        std::string text = unify_line_ends(value.get<std::string>());
        // Trimming comes before the cut, so outer spaces do not count against the limit: with a
        // limit of 3, "  abcd" gives "abc".
        if (!field.is_multiline()) text = engine::trim_text(text);
        // A negative max_length counts as 0, here and in setting_is_valid(); cast directly, it
        // would become a huge limit.
        text =
            engine::utf8_cut(text, static_cast<std::size_t>(std::max(0, field.text_max_length())));
        engine::Json result = text;
        // The trimmed and shortened text can still fail the field's pattern. The default then
        // replaces it whole and is returned without a check of its own.
        return setting_is_valid(result, field) ? result : field.default_value;
    }
    if (type == "color") {
        if (!setting_is_valid(value, field)) return field.default_value;
        // One stored form for equal colors: "#FF8800CC" becomes "#ff8800cc".
        return ascii_lower(value.get<std::string>());
    }
    if (type == "choice") return setting_is_valid(value, field) ? value : field.default_value;
    return normalize_number(value, field);
}

// Judges a value without changing it: 12 against a maximum of 10 is refused here, while
// normalize_setting() would turn it into 10.
bool VelmoraLevelDefinition::setting_is_valid(const engine::Json &value,
                                              const SettingsField &field) {
    const std::string type = field.type_name();
    if (type == "string") {
        if (!value.is_string()) return false;
        const std::string &text = value.get_ref<const std::string &>();
        if (engine::utf8_length(text) >
            static_cast<std::size_t>(std::max(0, field.text_max_length())))
            return false;
        return !field.pattern || engine::matches_pattern(text, *field.pattern);
    }
    if (type == "color") return value.is_string() && is_color_text(value.get<std::string>());
    if (type == "choice") {
        // A choice field without a list accepts nothing, so normalizing such a field gives its
        // default.
        if (!value.is_string() || !field.values) return false;
        const std::string &text = value.get_ref<const std::string &>();
        return std::find(field.values->begin(), field.values->end(), text) != field.values->end();
    }
    // Any type name not handled above is checked as a number. Both bounds are inclusive.
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    // NaN would slip through the range tests below, since each comparison with it is false.
    if (!std::isfinite(number)) return false;
    if (field.min && number < *field.min) return false;
    if (field.max && number > *field.max) return false;
    // A real with no fraction passes for an int field: 3.0 is accepted and 3.5 is not.
    return type != "int" || std::floor(number) == number;
}

engine::Transform3D VelmoraLevelDefinition::object_transform(const engine::Json &object_record) {
    // Gives the lambda something to refer to when a member is absent; list_to_vector() sees that
    // null is no array and returns the fallback.
    static const engine::Json missing;
    auto list = [&](const char *key) -> const engine::Json & {
        const engine::Json *value = Reader::member(object_record, key);
        return value ? *value : missing;
    };
    const engine::Vector3 position = list_to_vector(list("position"), engine::Vector3::zero());
    const engine::Vector3 degrees =
        list_to_vector(list("rotation_degrees"), engine::Vector3::zero());
    // Falls back to one, not zero, because a zero scale would collapse the object.
    const engine::Vector3 scale = list_to_vector(list("scale"), engine::Vector3::one());
    const engine::Vector3 radians(static_cast<float>(degrees.x / DEGREES_PER_RADIAN),
                                  static_cast<float>(degrees.y / DEGREES_PER_RADIAN),
                                  static_cast<float>(degrees.z / DEGREES_PER_RADIAN));
    // Scaled along the object's own axes first, then rotated.
    const engine::Basis basis = engine::Basis::from_euler(radians).scaled_local(scale);
    return {basis, position};
}

void VelmoraLevelDefinition::set_object_transform(engine::Json &object_record,
                                                  const engine::Transform3D &transform) {
    // Writing a member by name into a list, text or number would throw, so any other kind is
    // replaced by a new object and its old content is lost.
    if (!object_record.is_object()) object_record = engine::Json::object();
    // Takes the scale out first, so that the angles describe the rotation alone.
    engine::Basis rotation = transform.basis.orthonormalized();
    // A mirrored basis orthonormalises to minus a rotation; the mirror goes into the negated
    // scale, so the angles must be those of the rotation itself or reading them back would turn
    // the object.
    if (rotation.determinant() < 0.0f)
        rotation = engine::Basis(-rotation.x, -rotation.y, -rotation.z);
    const engine::Vector3 euler = rotation.get_euler();
    object_record["position"] = vector_to_list(transform.origin);
    engine::Json degrees = engine::Json::array();
    for (int axis = 0; axis < 3; ++axis)
        degrees.push_back(snap(static_cast<double>(euler[axis]) * DEGREES_PER_RADIAN));
    object_record["rotation_degrees"] = std::move(degrees);
    // Example: a basis mirrored along x, diag(-1, 1, 1), stores the angles of diag(1, -1, -1), a
    // half turn about x, with the scale (-1, -1, -1). Multiplied together on reading, they give
    // the mirrored basis again.
    object_record["scale"] = vector_to_list(transform.basis.get_scale());
}

// Rounds to the nearest multiple of VECTOR_STEP with halves going up, also below zero: 2.5 steps
// become 3 and -2.5 steps become -2.
double VelmoraLevelDefinition::snap(double value) {
    return std::floor(value / VECTOR_STEP + 0.5) * VECTOR_STEP;
}

engine::Json VelmoraLevelDefinition::vector_to_list(const engine::Vector3 &vector) {
    // Built in place: every cleaned object holds three of these.
    engine::Json list = engine::Json::array();
    auto &items = list.get_ref<engine::Json::array_t &>();
    items.reserve(3);
    for (int axis = 0; axis < 3; ++axis)
        items.emplace_back(snap(static_cast<double>(vector[axis])));
    return list;
}

engine::Vector3 VelmoraLevelDefinition::list_to_vector(const engine::Json &value,
                                                       const engine::Vector3 &fallback) {
    // The list is taken whole or not at all: [1, null, 3] gives the complete fallback, not a mix
    // of both.
    if (!value.is_array() || value.size() != 3) return fallback;
    engine::Vector3 vector;
    for (int axis = 0; axis < 3; ++axis) {
        const engine::Json &element = value[static_cast<std::size_t>(axis)];
        if (!element.is_number()) return fallback;
        const double number = element.get<double>();
        if (!std::isfinite(number)) return fallback;
        const float component = static_cast<float>(number);
        // Tested again after narrowing, because a finite double such as 1e300 is beyond the range
        // of a float and can become infinite.
        if (!std::isfinite(component)) return fallback;
        vector[axis] = component;
    }
    return vector;
}

engine::Json VelmoraLevelDefinition::normalized_vector_list(const engine::Json &value,
                                                            const engine::Vector3 &fallback) {
    // The trip through a vector always ends in three snapped numbers. A fallback is snapped as
    // well, so it may differ slightly from the one passed in.
    return vector_to_list(list_to_vector(value, fallback));
}

std::string VelmoraLevelDefinition::utc_now() {
    const auto now = std::chrono::system_clock::now();
    // Fractions of a second are dropped, so two calls within one second can give the same text.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return engine::utc_datetime_from_unix(static_cast<std::int64_t>(seconds));
}

std::string VelmoraLevelDefinition::new_identifier(std::string_view prefix) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // Identifiers with the same prefix made in the same second differ only in the random part.
    return std::string(prefix) + "-" + std::to_string(seconds) + "-" +
           engine::secure_random_hex(20);
}

ValidationResult VelmoraLevelDefinition::validate(const engine::Json &level, bool require_test) {
    // Completeness is asked for in either case; `require_test` adds the publication rules on top.
    return LevelValidator::check(level, /*complete=*/true, /*publication=*/require_test);
}

ValidationResult VelmoraLevelDefinition::validate_for_test(const engine::Json &level) {
    // Both flags are off, so an unfinished level can be tried out before it has a title or its
    // portals.
    return LevelValidator::check(level, /*complete=*/false, /*publication=*/false);
}

std::string VelmoraLevelDefinition::publication_title_error(const engine::Json &value) {
    return LevelValidator::publication_title_error(value);
}

// This and the functions below pass their arguments on and add no checks, so a change in behaviour
// belongs in LevelStorage or LevelCoverCheck.
engine::Json VelmoraLevelDefinition::sanitize_for_storage(const engine::Json &level) {
    return LevelStorage::sanitize(level);
}

std::string VelmoraLevelDefinition::encode(const engine::Json &level) {
    return LevelStorage::encode(level);
}

engine::Json VelmoraLevelDefinition::decode(std::string_view text) {
    return LevelStorage::decode(text);
}

engine::Error VelmoraLevelDefinition::save_file(const std::string &path,
                                                const engine::Json &level) {
    return LevelStorage::save_file(path, level);
}

engine::Json VelmoraLevelDefinition::load_file(const std::string &path) {
    return LevelStorage::load_file(path);
}

std::string VelmoraLevelDefinition::geometry_fingerprint(const engine::Json &level) {
    return LevelStorage::geometry_fingerprint(level);
}

CoverCheckResult VelmoraLevelDefinition::validate_publication_cover(
    const engine::Json &level, const std::string &thumbnail_path) {
    return LevelCoverCheck::check(level, thumbnail_path);
}

}  // namespace velmora
