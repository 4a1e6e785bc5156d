/*
 * Judges a level record without changing it and collects translated messages instead of stopping
 * at the first problem. LevelValidator::check() tests the head members, then walks the object list
 * once, running the per-object checks and counting portals for the verdict at the end. `complete`
 * demands a finished course, while `publication` adds the stricter title rules and a passed test
 * run. Values are read as they stand, not in the cleaned form of LevelStorage, so a value that
 * cleaning would quietly replace is reported here.
 */
#include "game/level/level_validator.h"

#include <cmath>
#include <deque>
#include <string_view>
#include <unordered_set>

#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/level_settings_table.h"
#include "game/level/level_value_reader.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {

namespace {

using Definition = VelmoraLevelDefinition;
using Reader = LevelValueReader;

// The largest finite 32-bit real: the engine holds positions, angles and scales in floats.
constexpr double MAX_ENGINE_REAL = 3.402823466385289e+38;

std::string object_message(const char *text, int index) {
    return engine::safe_format(engine::tr(text), {index});
}

std::string object_message(const char *text, int index, const std::string &name) {
    return engine::safe_format(engine::tr(text), {index, name});
}

// Stricter than the cleaning in LevelStorage, which turns an unknown or non-text track into
// "none"; here it is refused.
bool is_music_id(const engine::Json *value) {
    if (!value) return true;  // "none" when missing
    if (!value->is_string()) return false;
    for (const char *id : Definition::MUSIC_IDS)
        if (value->get_ref<const std::string &>() == id) return true;
    return false;
}

bool lives_are_valid(const engine::Json *value) {
    if (!value) return true;  // 5 when missing
    std::optional<double> lives = Reader::finite_number(value);
    if (!lives) return false;
    // Both ends are allowed, and a whole number stored as a real passes: 2.0 is accepted, while
    // 2.5 fails because floor() gives 2.
    return *lives >= 0.0 && *lives <= static_cast<double>(Definition::MAX_LIVES) &&
           std::floor(*lives) == *lives;
}

void check_title(const engine::Json &level, bool complete, bool publication,
                 ValidationResult &result) {
    const engine::Json *title = Reader::member(level, "title");
    if (publication) {
        static const engine::Json empty_text = "";
        std::string error = LevelValidator::publication_title_error(title ? *title : empty_text);
        // publication_title_error() returns the English source text, so the translation happens
        // here; an empty text means the title passed.
        if (!error.empty()) result.add(engine::tr(error));
        return;
    }
    if (title && !title->is_string()) {
        result.add(engine::tr("The level name must be text."));
        return;
    }
    const std::size_t length =
        title ? engine::utf8_length(engine::trim_text(title->get_ref<const std::string &>())) : 0;
    // Characters are counted after trimming, and a missing title counts as 0. A two-letter name is
    // therefore refused only for a complete level, whereas the upper limit holds for drafts too.
    if (complete && length < 3)
        result.add(engine::tr("The level name must contain at least 3 characters."));
    else if (length > static_cast<std::size_t>(Definition::MAX_TITLE_LENGTH))
        result.add(engine::tr("The level name is too long."));
}

// At most one message: the first problem of position, rotation or scale.
void check_transform(const engine::Json &object, int index, ValidationResult &result) {
    for (const char *key : {"position", "rotation_degrees", "scale"}) {
        const engine::Json *value = Reader::member(object, key);
        if (!value || !value->is_array() || value->size() != 3) {
            result.add(object_message("Object %d has an invalid %s.", index, engine::tr(key)));
            return;
        }
        const bool is_scale = std::string_view(key) == "scale";
        for (const engine::Json &component : *value) {
            if (!component.is_number()) {
                result.add(
                    object_message("Object %d has a non-numeric %s.", index, engine::tr(key)));
                return;
            }
            const double number = component.get<double>();
            // NaN needs this test of its own: it compares false with everything and would slip
            // through the range and scale tests below.
            if (!std::isfinite(number)) {
                result.add(
                    object_message("Object %d has a non-finite %s.", index, engine::tr(key)));
                return;
            }
            // The record holds 64-bit reals: 1e39 is finite there, but does not fit the 32-bit
            // float it ends up in.
            if (std::fabs(number) > MAX_ENGINE_REAL) {
                result.add(object_message("Object %d has a %s outside the engine's numeric range.",
                                          index, engine::tr(key)));
                return;
            }
            if (is_scale && number < Definition::MIN_SCALE) {
                result.add(object_message("Object %d is scaled too close to zero.", index));
                return;
            }
        }
    }
}

void check_animation_speed(const engine::Json &object, int index, ValidationResult &result) {
    const engine::Json *value = Reader::member(object, "animation_speed");
    // A missing speed is fine, as cleaning fills in 1.0; one that is present must be a finite
    // number within both bounds, which are themselves allowed.
    if (!value) return;
    std::optional<double> speed = Reader::finite_number(value);
    if (!speed || *speed < Definition::MIN_ANIMATION_SPEED ||
        *speed > Definition::MAX_ANIMATION_SPEED)
        result.add(object_message("Object %d has an invalid animation speed (0.1 to 4).", index));
}

void check_settings(const engine::Json &object, std::string_view asset_id, int index,
                    ValidationResult &result) {
    for (const SettingsField &field : LevelSettingsTable::shared_fields(asset_id)) {
        const engine::Json *value = Reader::member(object, field.key);
        // A missing setting is judged by its default, the same value that cleaning starts from.
        // Unlike check_transform(), this goes on after a failure, so each bad field gets its own
        // message.
        if (!Definition::setting_is_valid(value ? *value : field.default_value, field))
            result.add(object_message("Object %d has an invalid special-module setting: %s.", index,
                                      engine::tr(field.title)));
    }
}

}  // namespace

ValidationResult LevelValidator::check(const engine::Json &level, bool complete, bool publication) {
    ValidationResult result;
    // A wrong schema or version does not end the check, so the other problems are listed in the
    // same pass.
    if (Reader::text_form(Reader::member(level, "schema")) != Definition::SCHEMA_NAME)
        result.add(engine::tr("Unsupported level format."));
    if (Reader::whole_number(Reader::member(level, "schema_version")) != Definition::SCHEMA_VERSION)
        result.add(engine::tr("Unsupported level version."));
    check_title(level, complete, publication, result);

    // A missing creator counts as the default name, and a value that is not text is judged by its
    // text form instead of being refused for its kind.
    const std::string creator = engine::trim_text(
        Reader::text_form(Reader::member(level, "creator"), Definition::DEFAULT_CREATOR));
    if ((complete && creator.empty()) ||
        engine::utf8_length(creator) > static_cast<std::size_t>(Definition::MAX_CREATOR_LENGTH))
        result.add(engine::tr("The creator name is invalid."));

    if (!is_music_id(Reader::member(level, "music")))
        result.add(engine::tr("Choose a music track from the game library."));
    if (!lives_are_valid(Reader::member(level, "lives")))
        result.add(engine::tr("Choose a whole number of lives, or 0 for unlimited lives."));
    if (publication && !Reader::truthy(Reader::member(level, "test_passed")))
        result.add(engine::tr("Complete a successful test run before publishing."));

    const engine::Json *objects = Reader::member(level, "objects");
    // Only a list of the wrong kind ends the check early. A missing one goes on with both portal
    // counts at 0, which a draft passes and a complete level does not.
    if (objects && !objects->is_array()) {
        result.add(engine::tr("The object list is invalid."));
        return result;
    }

    int starts = 0;
    int finishes = 0;
    if (objects) {
        // Views into the level; ids that are not texts are kept in `id_texts`.
        std::unordered_set<std::string_view> seen_ids;
        // A deque leaves its elements in place when it grows at the end, so the views in
        // `seen_ids` stay valid. A vector would move its strings on growth and could leave those
        // views dangling.
        std::deque<std::string> id_texts;
        std::string asset_text;
        int index = 0;
        for (const engine::Json &object : *objects) {
            // Raised before any `continue`, so messages count from 1 and refused entries keep
            // their number: the third entry is always object 3.
            ++index;
            if (!object.is_object()) {
                result.add(object_message("Object %d is invalid.", index));
                continue;
            }
            const engine::Json *id = Reader::member(object, "object_id");
            std::string_view object_id;
            if (id && id->is_string()) {
                object_id = id->get_ref<const std::string &>();
            } else {
                id_texts.push_back(Reader::text_form(id));
                object_id = id_texts.back();
            }
            // The first bearer of an id is accepted and later ones are reported: with a, b, a,
            // only object 3 gets the message. The remaining checks still run for it.
            if (object_id.empty() || !seen_ids.insert(object_id).second)
                result.add(object_message("Object %d has an invalid identifier.", index));

            const std::string_view asset_id =
                Reader::text_view(Reader::member(object, "asset_id"), asset_text);
            if (asset_id == LevelAssetCatalog::PLAYER_ID ||
                !LevelAssetCatalog::has_asset(asset_id)) {
                result.add(object_message("Object %d uses an unavailable asset.", index));
                // Without a usable asset, the transform, speed and settings are not checked, so
                // such an object adds no further messages.
                continue;
            }
            if (asset_id == LevelAssetCatalog::START_ID) ++starts;
            if (asset_id == LevelAssetCatalog::FINISH_ID) ++finishes;

            check_transform(object, index, result);
            check_animation_speed(object, index, result);
            check_settings(object, asset_id, index, result);
        }
    }

    // A draft may still lack either portal but may not hold two of a kind; a complete level needs
    // exactly one of each.
    if (complete) {
        if (starts != 1) result.add(engine::tr("The level must contain exactly one Start Portal."));
        if (finishes != 1)
            result.add(engine::tr("The level must contain exactly one Finish Portal."));
    } else {
        if (starts > 1)
            result.add(engine::tr("Keep one Start Portal so the player has one starting point."));
        if (finishes > 1)
            result.add(engine::tr("Keep one Finish Portal to mark the end of the course."));
    }
    return result;
}

std::string LevelValidator::publication_title_error(const engine::Json &value) {
    if (!value.is_string()) return "Give your level a name before publishing.";
    const std::string &title = value.get_ref<const std::string &>();
    // Shrinking runs of blanks keeps extra spacing between words from hiding a default name in the
    // comparison below.
    const std::string collapsed = engine::collapse_whitespace(title);
    if (engine::utf8_length(collapsed) < 3)
        return "Give your level a name with at least 3 characters before publishing.";
    const std::string lowered = engine::to_lower(collapsed);
    // The title is lowered but the listed names are not, so an entry can match only if it is
    // itself written in lower case.
    for (const char *default_title : Definition::DEFAULT_PUBLICATION_TITLES)
        if (lowered == default_title)
            return "Replace the default name with your own level name before publishing.";
    // Measured on the trimmed title with its inner blanks kept, the form that sanitize_head() cuts
    // to the same limit, so an accepted name is not shortened when stored.
    if (engine::utf8_length(engine::trim_text(title)) >
        static_cast<std::size_t>(Definition::MAX_TITLE_LENGTH))
        return "The level name must contain no more than 48 characters.";
    return "";
}

}  // namespace velmora
