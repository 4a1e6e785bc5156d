// The community level format: its constants and every operation on a level record (a JSON object
// of course-wide values and an ordered list of placed objects). Stateless; the operations read
// only the asset catalog and are safe on worker threads once it is built.
//
// A `.velmora` file comes from strangers, so every reader here tolerates members of any kind and
// every size is bounded before it is stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/error.h"
#include "engine/io/json.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"
#include "game/level/cover_check_result.h"
#include "game/level/settings_field.h"
#include "game/level/validation_result.h"

namespace velmora {

class VelmoraLevelDefinition final {
public:
    static constexpr const char *SCHEMA_NAME = "velmora-community-level";
    static constexpr int SCHEMA_VERSION = 1;
    static constexpr const char *FILE_EXTENSION = ".velmora";
    static constexpr int MAX_TITLE_LENGTH = 48;
    static constexpr int MAX_CREATOR_LENGTH = 32;
    static constexpr std::int64_t MAX_COVER_BYTES = 2500000;
    static constexpr std::array<const char *, 3> DEFAULT_PUBLICATION_TITLES = {
        "untitled course", "untitled level", "blank canvas"};
    static constexpr std::int64_t MAX_LIVES = 2147483647;
    static constexpr double MAX_ABSOLUTE_POSITION = 10000000.0;
    static constexpr double MIN_SCALE = 0.0001;
    static constexpr double MAX_SCALE = 1000.0;
    static constexpr std::array<const char *, 7> MUSIC_IDS = {
        "none", "theme1", "theme2", "theme3", "theme4", "menu", "bonus"};
    static constexpr std::array<const char *, 7> MUSIC_TITLES = {
        "No music", "Theme 1", "Theme 2", "Theme 3", "Theme 4", "Menu theme", "Bonus theme"};

    static constexpr const char *DEFAULT_TITLE = "Untitled Course";
    static constexpr const char *DEFAULT_CREATOR = "Player";
    static constexpr const char *ENVIRONMENT = "default_sky";
    static constexpr std::int64_t DEFAULT_LIVES = 5;
    static constexpr int MAX_LEVEL_ID_LENGTH = 96;
    static constexpr int MAX_OBJECT_ID_LENGTH = 96;
    static constexpr int MAX_THUMBNAIL_HASH_LENGTH = 64;
    static constexpr double MIN_ANIMATION_SPEED = 0.1;
    static constexpr double MAX_ANIMATION_SPEED = 4.0;
    // Vectors are stored as multiples of this step.
    static constexpr double VECTOR_STEP = 0.0001;

    // --- records -----------------------------------------------------------------------------

    // A new record with every member at its default and both dates now.
    static engine::Json create_empty(std::string_view title = DEFAULT_TITLE);
    // The translated "Untitled Course" for a default title (trimmed, lower-cased), else `value`
    // exactly as given.
    static std::string display_title(std::string_view value);
    // A placed object of `asset_id` at `transform` with every setting at its default.
    static engine::Json create_object(std::string_view asset_id,
                                      const engine::Transform3D &transform,
                                      std::string_view object_id);

    // For each settings field of the record's asset, in table order: the record's value (the
    // field's default when missing) brought into the field's kind and range.
    static std::vector<std::pair<std::string, engine::Json>> object_settings(
        const engine::Json &object_record);
    static engine::Json normalize_setting(const engine::Json &value, const SettingsField &field);
    static bool setting_is_valid(const engine::Json &value, const SettingsField &field);

    // Position, YXZ Euler degrees and per-axis scale of the record as one transform.
    static engine::Transform3D object_transform(const engine::Json &object_record);
    // Overwrites `position`, `rotation_degrees` and `scale` (snapped) and nothing else.
    static void set_object_transform(engine::Json &object_record,
                                     const engine::Transform3D &transform);

    // Vector conversions shared by the record operations and the storage form.
    static double snap(double value);
    static engine::Json vector_to_list(const engine::Vector3 &vector);
    // `fallback` as a whole unless `value` is a list of exactly three finite numbers that also
    // fit in 32-bit reals.
    static engine::Vector3 list_to_vector(const engine::Json &value,
                                          const engine::Vector3 &fallback);
    static engine::Json normalized_vector_list(const engine::Json &value,
                                               const engine::Vector3 &fallback);

    // The current UTC date-time in the stored form.
    static std::string utc_now();
    // "<prefix>-<unix seconds>-<20 random hex digits>".
    static std::string new_identifier(std::string_view prefix);

    // --- validation and storage --------------------------------------------------------------

    // The complete check, or the publication check when `require_test` is true.
    static ValidationResult validate(const engine::Json &level, bool require_test = false);
    static ValidationResult validate_for_test(const engine::Json &level);
    // Empty when `value` is acceptable as a published title, else one English message.
    static std::string publication_title_error(const engine::Json &value);

    // A new bounded record holding only the known members; `level` is not changed.
    static engine::Json sanitize_for_storage(const engine::Json &level);
    // The storage form: the cleaned record as tab-indented canonical JSON.
    static std::string encode(const engine::Json &level);
    // The cleaned record, or an empty object when the text is not a level of this format.
    static engine::Json decode(std::string_view text);
    static engine::Error save_file(const std::string &path, const engine::Json &level);
    // The cleaned record read from `path`, or an empty object on any failure.
    static engine::Json load_file(const std::string &path);

    // --- fingerprints and cover --------------------------------------------------------------

    // SHA-256 (lower-case hex) of the compact JSON of the cleaned objects, reals in short form.
    static std::string geometry_fingerprint(const engine::Json &level);
    static CoverCheckResult validate_publication_cover(const engine::Json &level,
                                                       const std::string &thumbnail_path);
};

}  // namespace velmora
