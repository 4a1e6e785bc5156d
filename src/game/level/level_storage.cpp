/*
 * Rebuilds a level record from its known members, with defaults for missing or unusable ones, and
 * converts between that record and its file text. Saving goes from save_file() through encode()
 * and the copying sanitize() to an atomic write; loading goes from load_file() through decode() to
 * the sanitize() that takes over the parsed record. Objects are cleaned either into a new object
 * by cleaned_object() or where they lie by clean_object_in_place(). Both ways must give the same
 * result, so a change to one rule belongs in both, and in cleans_to_itself() as well.
 */
#include "game/level/level_storage.h"

#include <algorithm>
#include <bit>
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
        // size() counts bytes, and valid UTF-8 never has more characters than bytes, so a text
        // that passes here cannot need the cut. One with more bytes may still fit and takes the
        // slower way below.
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
    // Clamped before the cast, because converting a double beyond the integer's range is
    // undefined. The fraction is then dropped: 2.9 becomes 2, and -3 becomes 0, which stands for
    // unlimited lives.
    const double clamped = std::clamp(*lives, 0.0, static_cast<double>(Definition::MAX_LIVES));
    return static_cast<std::int64_t>(std::trunc(clamped));
}

// Only an exact match with a listed id survives; a missing, non-text or unknown track becomes
// "none".
std::string cleaned_music(const engine::Json *value) {
    if (value && value->is_string()) {
        for (const char *id : Definition::MUSIC_IDS)
            if (value->get_ref<const std::string &>() == id) return id;
    }
    return "none";
}

double cleaned_animation_speed(const engine::Json *value) {
    std::optional<double> speed = Reader::finite_number(value);
    // No usable number means normal speed, whereas a number out of range moves to the nearer
    // bound.
    if (!speed) return 1.0;
    return std::clamp(*speed, Definition::MIN_ANIMATION_SPEED, Definition::MAX_ANIMATION_SPEED);
}

// The player is refused by its id before the catalog is asked, so a cleaned object list never
// holds one.
bool is_stored_asset(std::string_view asset_id) {
    return asset_id != LevelAssetCatalog::PLAYER_ID && LevelAssetCatalog::has_asset(asset_id);
}

engine::Json cleaned_object(const engine::Json &object, std::string_view asset_id) {
    // Static, because `member` returns a reference to it for an absent key, and that reference
    // must outlive the lambda call.
    static const engine::Json missing;
    auto member = [&](const char *key) -> const engine::Json & {
        const engine::Json *value = Reader::member(object, key);
        return value ? *value : missing;
    };
    engine::Json out = engine::Json::object();
    // The fixed members go in in key order, each at the end of the map.
    auto &members = out.get_ref<engine::Json::object_t &>();
    // The end is the right hint only while the calls below stay in ascending key order; a new
    // fixed member belongs at its sorted place, and in FIXED_KEYS too.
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
        // A field whose key repeats a fixed member or an earlier field overwrites that value here,
        // so the last one wins. keys_stand_apart() detects such tables for the in-place cleaning.
        out[field.key] = Definition::normalize_setting(value ? *value : field.default_value, field);
    }
    return out;
}

// The members every cleaned object holds whatever its asset, in key order.
constexpr std::string_view FIXED_KEYS[] = {"animation_speed", "asset_id",         "object_id",
                                           "position",        "rotation_degrees", "scale"};

bool is_fixed_key(std::string_view key) {
    return std::find(std::begin(FIXED_KEYS), std::end(FIXED_KEYS), key) != std::end(FIXED_KEYS);
}

// Whether each settings key of a table is its own and no fixed member's: then every member of
// a cleaned object comes from the input member of the same name alone, and an object can be
// cleaned member by member where it lies.
bool keys_stand_apart(const std::vector<SettingsField> &fields) {
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        if (is_fixed_key(field->key)) return false;
        // With a repeated key, cleaning in place would feed the second field the first one's
        // result instead of the input value. The fixed keys are barred above for the same reason.
        for (auto earlier = fields.begin(); earlier != field; ++earlier)
            if (earlier->key == field->key) return false;
    }
    return true;
}

bool is_kept_member(std::string_view key, const std::vector<SettingsField> &fields) {
    if (is_fixed_key(key)) return true;
    for (const SettingsField &field : fields)
        if (field.key == key) return true;
    return false;
}

// The member `key` of `members`, added as null when it is missing.
engine::Json &member_slot(engine::Json::object_t &members, std::string_view key) {
    // One search serves both purposes: it finds the member, or the place where a new one is
    // inserted without searching again.
    auto it = members.lower_bound(key);
    if (it == members.end() || it->first != key)
        it = members.emplace_hint(it, std::string(key), nullptr);
    return it->second;
}

// A null member reads as a missing one, as LevelValueReader::member() has it.
const engine::Json *present(const engine::Json &value) {
    return value.is_null() ? nullptr : &value;
}

// An object id that bounded_text() keeps exactly as it is.
bool is_bounded_id(const engine::Json &value) {
    // Mirrors the shortcut in bounded_text() and has to change together with it; otherwise the
    // in-place cleaning could keep an id that the copying one alters.
    if (!value.is_string()) return false;
    const std::string &text = value.get_ref<const std::string &>();
    return text.size() <= static_cast<std::size_t>(Definition::MAX_OBJECT_ID_LENGTH) &&
           engine::is_valid_utf8(text);
}

void normalize_vector_in_place(engine::Json &list, const engine::Vector3 &fallback) {
    // All three components are read before the first is overwritten. The existing array is reused
    // when it has three elements; any other value is replaced by a new list.
    const engine::Vector3 vector = Definition::list_to_vector(list, fallback);
    if (!list.is_array() || list.size() != 3) {
        list = Definition::vector_to_list(vector);
        return;
    }
    for (int axis = 0; axis < 3; ++axis)
        list[static_cast<std::size_t>(axis)] = Definition::snap(static_cast<double>(vector[axis]));
}

// Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to itself when the bits match.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Equal in kind and in every bit, as the canonical writer would tell them apart: 1 and 1.0, or
// 0.0 and -0.0, are different here.
bool identical(const engine::Json &a, const engine::Json &b) {
    if (a.type() != b.type()) return false;
    if (a.is_number_float()) return same_bits(a.get<double>(), b.get<double>());
    // Nested values are compared through their canonical text, so that a difference such as 1
    // against 1.0 inside a list counts as well.
    if (a.is_array() || a.is_object())
        return engine::canonical_json(a) == engine::canonical_json(b);
    return a == b;
}

bool is_clean_vector(const engine::Json *list, const engine::Vector3 &fallback) {
    if (!list || !list->is_array() || list->size() != 3) return false;
    const engine::Vector3 vector = Definition::list_to_vector(*list, fallback);
    for (int axis = 0; axis < 3; ++axis) {
        const engine::Json &element = (*list)[static_cast<std::size_t>(axis)];
        // A whole number such as 1 fails even though its value is right, since cleaning would
        // store it as a real and so change the written text.
        if (!element.is_number_float() ||
            !same_bits(element.get<double>(), Definition::snap(static_cast<double>(vector[axis]))))
            return false;
    }
    return true;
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
    // Starts from the empty level, so a member that is not assigned below keeps the value
    // create_empty() gave it. The input's own schema and version are not read here; decode()
    // checks them.
    engine::Json out = Definition::create_empty();
    out["level_id"] = bounded_text(Reader::member(level, "level_id"), "",
                                   Definition::MAX_LEVEL_ID_LENGTH, /*trim=*/true);
    out["title"] = bounded_text(Reader::member(level, "title"), Definition::DEFAULT_TITLE,
                                Definition::MAX_TITLE_LENGTH, /*trim=*/true);
    out["creator"] = bounded_text(Reader::member(level, "creator"), Definition::DEFAULT_CREATOR,
                                  Definition::MAX_CREATOR_LENGTH, /*trim=*/true);
    // Without a creation time in the input, the one from create_empty() stays.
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

engine::Json LevelStorage::sanitize(engine::Json &&level) {
    // The head is built first, while `level` is still whole; the object list is moved out of it
    // afterwards.
    engine::Json out = sanitize_head(level);
    engine::Json *input = Reader::member(level, "objects");
    if (input && input->is_array()) {
        engine::Json &objects = out["objects"];
        // Takes over the list's storage, so the caller's record has lost its objects after this
        // call. When the input has no array, the empty list from sanitize_head() stays.
        objects = std::move(*input);
        clean_list_in_place(objects);
    }
    return out;
}

void LevelStorage::for_each_clean_object(const engine::Json &level,
                                         const std::function<void(engine::Json &&)> &take) {
    const engine::Json *input = Reader::member(level, "objects");
    if (!input || !input->is_array()) return;
    // One variable serves all rounds: `take` may empty it by moving, and clean_object() assigns it
    // anew before the next call. Objects that are left out cause no call.
    engine::Json cleaned;
    for (const engine::Json &object : *input) {
        if (clean_object(object, cleaned)) take(std::move(cleaned));
    }
}

bool LevelStorage::clean_object(const engine::Json &object, engine::Json &out) {
    if (!object.is_object()) return false;
    // Gives text_view() a place for the text of an id that is not stored as a string, so it has to
    // live as long as `asset_id`.
    std::string asset_text;
    const std::string_view asset_id =
        Reader::text_view(Reader::member(object, "asset_id"), asset_text);
    if (!is_stored_asset(asset_id)) return false;
    out = cleaned_object(object, asset_id);
    return true;
}

bool LevelStorage::clean_object_in_place(engine::Json &object) {
    if (!object.is_object()) return false;
    std::string asset_text;
    const std::string_view asset_id =
        Reader::text_view(Reader::member(object, "asset_id"), asset_text);
    if (!is_stored_asset(asset_id)) return false;
    const std::vector<SettingsField> &fields = LevelSettingsTable::shared_fields(asset_id);
    if (!keys_stand_apart(fields)) {
        // The new object is complete before the assignment destroys the old one, which `asset_id`
        // may still point into while it is being built.
        object = cleaned_object(object, asset_id);
        return true;
    }
    auto &members = object.get_ref<engine::Json::object_t &>();
    // The asset id's own member is kept, so `asset_id` stays valid throughout.
    std::erase_if(members,
                  [&](const auto &member) { return !is_kept_member(member.first, fields); });

    engine::Json &speed = member_slot(members, "animation_speed");
    speed = cleaned_animation_speed(present(speed));
    engine::Json &asset = member_slot(members, "asset_id");
    // An id that is already text stays untouched, because `asset_id` may be a view of that very
    // string.
    if (!asset.is_string()) asset = std::string(asset_id);
    engine::Json &id = member_slot(members, "object_id");
    if (!is_bounded_id(id))
        id = bounded_text(present(id), "", Definition::MAX_OBJECT_ID_LENGTH, /*trim=*/false);
    normalize_vector_in_place(member_slot(members, "position"), engine::Vector3::zero());
    normalize_vector_in_place(member_slot(members, "rotation_degrees"), engine::Vector3::zero());
    normalize_vector_in_place(member_slot(members, "scale"), engine::Vector3::one());
    for (const SettingsField &field : fields) {
        engine::Json &value = member_slot(members, field.key);
        value = Definition::normalize_setting(value.is_null() ? field.default_value : value, field);
    }
    return true;
}

// Counts on its input coming from clean_object(): it does not look for surplus members or ask the
// catalog about the asset. A false answer only means that the second cleaning has to be run.
bool LevelStorage::cleans_to_itself(const engine::Json &cleaned) {
    const engine::Json *asset = Reader::member(cleaned, "asset_id");
    if (!asset || !asset->is_string()) return false;
    const std::vector<SettingsField> &fields =
        LevelSettingsTable::shared_fields(asset->get_ref<const std::string &>());
    if (!keys_stand_apart(fields)) return false;

    const engine::Json *speed = Reader::member(cleaned, "animation_speed");
    if (!speed || !speed->is_number_float() ||
        !same_bits(speed->get<double>(), cleaned_animation_speed(speed)))
        return false;
    const engine::Json *id = Reader::member(cleaned, "object_id");
    if (!id || !is_bounded_id(*id)) return false;
    if (!is_clean_vector(Reader::member(cleaned, "position"), engine::Vector3::zero()) ||
        !is_clean_vector(Reader::member(cleaned, "rotation_degrees"), engine::Vector3::zero()) ||
        !is_clean_vector(Reader::member(cleaned, "scale"), engine::Vector3::one()))
        return false;
    static const engine::Json missing;
    for (const SettingsField &field : fields) {
        const engine::Json *value = Reader::member(cleaned, field.key);
        const engine::Json again =
            Definition::normalize_setting(value ? *value : field.default_value, field);
        // An absent setting is compared as null, so it fails unless its normalized default is null
        // too; cleaning would otherwise add the member.
        if (!identical(again, value ? *value : missing)) return false;
    }
    return true;
}

void LevelStorage::clean_list_in_place(engine::Json &list,
                                       const std::function<void(const engine::Json &)> &take) {
    // Closes the gaps in one pass: `kept` is the next free place and never runs ahead of the
    // object being read. From A, x, B with x refused, A stays at 0, B moves to 1, and the tail
    // from index 2 is erased once at the end.
    auto &objects = list.get_ref<engine::Json::array_t &>();
    std::size_t kept = 0;
    for (engine::Json &object : objects) {
        if (!clean_object_in_place(object)) continue;
        // Called before the object moves to its final place, so `take` must not hold on to the
        // reference.
        if (take) take(object);
        if (&objects[kept] != &object) objects[kept] = std::move(object);
        ++kept;
    }
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(kept), objects.end());
}

std::string LevelStorage::encode(const engine::Json &level) {
    // Cleans first whatever the caller passes, so every text written by save_file() is that of a
    // cleaned record.
    return engine::canonical_json(sanitize(level), engine::JsonForm::Tabs,
                                  engine::JsonReals::RoundTrip);
}

engine::Json LevelStorage::decode(std::string_view text) {
    engine::JsonParseResult parsed = engine::parse_json(text);
    // Each failure yields an empty object. A decoded level is never empty, since sanitize_head()
    // always sets its members, so callers can tell the two apart.
    if (!parsed.ok || !parsed.value.is_object()) return engine::Json::object();
    engine::Json &level = parsed.value;
    // Has to come before the cleaning, which starts from create_empty() and would turn a foreign
    // record into an ordinary level.
    if (Reader::text_form(Reader::member(level, "schema")) != Definition::SCHEMA_NAME)
        return engine::Json::object();
    if (Reader::whole_number(Reader::member(level, "schema_version")) != Definition::SCHEMA_VERSION)
        return engine::Json::object();
    return sanitize(std::move(parsed.value));
}

engine::Error LevelStorage::save_file(const std::string &path, const engine::Json &level) {
    // Replaced in one step, so a crash mid-write never leaves half a level behind.
    return engine::atomic_write(path, encode(level));
}

engine::Json LevelStorage::load_file(const std::string &path) {
    if (!engine::file_exists(path)) return engine::Json::object();
    // An absent file, a failed read and a text that decode() refuses all end in the same empty
    // object, so the cause is not reported.
    engine::FileReadResult read = engine::read_file(path, MAX_FILE_BYTES);
    if (read.error != engine::OK) return engine::Json::object();
    return decode(read.bytes);
}

std::string LevelStorage::geometry_fingerprint(const engine::Json &level) {
    // Only the cleaned objects are hashed: a new title or number of lives keeps the fingerprint,
    // while a changed object id, setting or object order gives another. Levels without any kept
    // object all share one fingerprint.
    const engine::Json cleaned = sanitize(level);
    return engine::sha256_hex(engine::canonical_json(cleaned["objects"], engine::JsonForm::Compact,
                                                     engine::JsonReals::Short));
}

}  // namespace velmora
