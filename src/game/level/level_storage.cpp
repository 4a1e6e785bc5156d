#include "game/level/level_storage.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/io/atomic_write.h"
#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/level_settings_table.h"
#include "game/level/level_value_reader.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {

namespace {

using Definition = VelmoraLevelDefinition;
using Reader = LevelValueReader;

std::string bounded_text(const engine::Json *value, std::string_view missing, std::size_t length,
                         bool trim) {
    if (!trim && value && value->is_string()) {
        // A text already within bounds is kept as it is, without cutting a copy of it.
        const std::string &given = value->get_ref<const std::string &>();
        if (given.size() <= length && engine::is_valid_utf8(given)) return given;
    }
    std::string text = Reader::text_form(value, missing);
    if (!trim) return engine::utf8_cut(text, length);
    // Trimmed again after the cut: a cut that ends on a blank would otherwise store a text that
    // the next cleaning shortens, and a course read back from its own file would change its
    // content id.
    return engine::trim_text(engine::utf8_cut(engine::trim_text(text), length));
}

std::int64_t cleaned_lives(const engine::Json *value) {
    std::optional<double> lives = Reader::finite_number(value);
    if (!lives) return Definition::DEFAULT_LIVES;
    const double clamped = std::clamp(*lives, 0.0, static_cast<double>(Definition::MAX_LIVES));
    return static_cast<std::int64_t>(std::trunc(clamped));
}

std::string cleaned_music(const engine::Json *value) {
    if (value && value->is_string()) {
        for (const char *id : Definition::MUSIC_IDS)
            if (value->get_ref<const std::string &>() == id) return id;
    }
    return "none";
}

double cleaned_animation_speed(const engine::Json *value) {
    std::optional<double> speed = Reader::finite_number(value);
    if (!speed) return 1.0;
    return std::clamp(*speed, Definition::MIN_ANIMATION_SPEED, Definition::MAX_ANIMATION_SPEED);
}

bool is_stored_asset(std::string_view asset_id) {
    return asset_id != LevelAssetCatalog::PLAYER_ID && LevelAssetCatalog::has_asset(asset_id);
}

engine::Json cleaned_object(const engine::Json &object, std::string_view asset_id) {
    static const engine::Json missing;
    auto member = [&](const char *key) -> const engine::Json & {
        const engine::Json *value = Reader::member(object, key);
        return value ? *value : missing;
    };
    engine::Json out = engine::Json::object();
    // The fixed members go in in key order, each at the end of the map.
    auto &members = out.get_ref<engine::Json::object_t &>();
    const auto add = [&](const char *key, engine::Json value) {
        members.emplace_hint(members.end(), key, std::move(value));
    };
    add("animation_speed", cleaned_animation_speed(Reader::member(object, "animation_speed")));
    add("asset_id", std::string(asset_id));
    add("object_id", bounded_text(Reader::member(object, "object_id"), "",
                                  Definition::MAX_OBJECT_ID_LENGTH, /*trim=*/false));
    add("position",
        Definition::normalized_vector_list(member("position"), engine::Vector3::zero()));
    add("rotation_degrees",
        Definition::normalized_vector_list(member("rotation_degrees"), engine::Vector3::zero()));
    add("scale", Definition::normalized_vector_list(member("scale"), engine::Vector3::one()));
    // As object_settings(), with the asset already read.
    for (const SettingsField &field : LevelSettingsTable::shared_fields(asset_id)) {
        const engine::Json *value = Reader::member(object, field.key);
        out[field.key] = Definition::normalize_setting(value ? *value : field.default_value, field);
    }
    return out;
}

}  // namespace

engine::Json LevelStorage::sanitize(const engine::Json &level) {
    engine::Json out = sanitize_head(level);
    engine::Json &objects = out["objects"];
    for_each_clean_object(level,
                          [&](engine::Json &&object) { objects.push_back(std::move(object)); });
    return out;
}

engine::Json LevelStorage::sanitize_head(const engine::Json &level) {
    engine::Json out = Definition::create_empty();
    out["level_id"] = bounded_text(Reader::member(level, "level_id"), "",
                                   Definition::MAX_LEVEL_ID_LENGTH, /*trim=*/true);
    out["title"] = bounded_text(Reader::member(level, "title"), Definition::DEFAULT_TITLE,
                                Definition::MAX_TITLE_LENGTH, /*trim=*/true);
    out["creator"] = bounded_text(Reader::member(level, "creator"), Definition::DEFAULT_CREATOR,
                                  Definition::MAX_CREATOR_LENGTH, /*trim=*/true);
    if (const engine::Json *created = Reader::member(level, "created_at"))
        out["created_at"] = Reader::text_form(created);
    out["lives"] = cleaned_lives(Reader::member(level, "lives"));
    out["music"] = cleaned_music(Reader::member(level, "music"));
    out["test_passed"] = Reader::truthy(Reader::member(level, "test_passed"));
    out["thumbnail_hash"] = bounded_text(Reader::member(level, "thumbnail_hash"), "",
                                         Definition::MAX_THUMBNAIL_HASH_LENGTH, /*trim=*/true);
    // Copied whole: the reader's nesting limit already bounds what a stranger's file can hold.
    const engine::Json *rights = Reader::member(level, "rights");
    out["rights"] = rights && rights->is_object() ? *rights : engine::Json::object();
    out["objects"] = engine::Json::array();
    return out;
}

void LevelStorage::for_each_clean_object(const engine::Json &level,
                                         const std::function<void(engine::Json &&)> &take) {
    const engine::Json *input = Reader::member(level, "objects");
    if (!input || !input->is_array()) return;
    engine::Json cleaned;
    for (const engine::Json &object : *input) {
        if (clean_object(object, cleaned)) take(std::move(cleaned));
    }
}

bool LevelStorage::clean_object(const engine::Json &object, engine::Json &out) {
    if (!object.is_object()) return false;
    std::string asset_text;
    const std::string_view asset_id =
        Reader::text_view(Reader::member(object, "asset_id"), asset_text);
    if (!is_stored_asset(asset_id)) return false;
    out = cleaned_object(object, asset_id);
    return true;
}

std::string LevelStorage::encode(const engine::Json &level) {
    return engine::canonical_json(sanitize(level), engine::JsonForm::Tabs,
                                  engine::JsonReals::RoundTrip);
}

engine::Json LevelStorage::decode(std::string_view text) {
    engine::JsonParseResult parsed = engine::parse_json(text);
    if (!parsed.ok || !parsed.value.is_object()) return engine::Json::object();
    const engine::Json &level = parsed.value;
    if (Reader::text_form(Reader::member(level, "schema")) != Definition::SCHEMA_NAME)
        return engine::Json::object();
    if (Reader::whole_number(Reader::member(level, "schema_version")) != Definition::SCHEMA_VERSION)
        return engine::Json::object();
    return sanitize(level);
}

engine::Error LevelStorage::save_file(const std::string &path, const engine::Json &level) {
    // Replaced in one step, so a crash mid-write never leaves half a level behind.
    return engine::atomic_write(path, encode(level));
}

engine::Json LevelStorage::load_file(const std::string &path) {
    if (!engine::file_exists(path)) return engine::Json::object();
    engine::FileReadResult read = engine::read_file(path, MAX_FILE_BYTES);
    if (read.error != engine::OK) return engine::Json::object();
    return decode(read.bytes);
}

std::string LevelStorage::geometry_fingerprint(const engine::Json &level) {
    const engine::Json cleaned = sanitize(level);
    return engine::sha256_hex(engine::canonical_json(cleaned["objects"], engine::JsonForm::Compact,
                                                     engine::JsonReals::Short));
}

}  // namespace velmora
