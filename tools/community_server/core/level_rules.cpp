/*
 * Checks and normalises what creators send, without touching the database or the request. Titles
 * are collapsed for display and put in lower case to form the key that decides whether two names
 * are the same. The level check reuses the title rule, and the checks report a fault as text, with
 * an empty text meaning accepted.
 */
#include "core/level_rules.h"

#include <array>

#include "engine/io/unicode.h"

namespace community_server {

std::string display_title(std::string_view title) {
    return engine::collapse_whitespace(title);
}

std::string title_key(std::string_view title) {
    return engine::to_lower(display_title(title));
}

// Returns the first fault found, so the order decides which message the player sees. Callers may
// read the value as a string only after an empty result.
std::string publication_title_error(const engine::Json &value) {
    if (!value.is_string()) return "Give your level a name before publishing.";
    const std::string text = value.get<std::string>();
    const std::string collapsed = display_title(text);
    // The minimum counts the collapsed title, so padding does not help: "a", ten spaces and "b"
    // count as 3 characters.
    if (engine::utf8_length(collapsed) < 3)
        return "Give your level a name with at least 3 characters before publishing.";
    // Compared with the collapsed, lower-case title, so entries must be written that way. "
    // Untitled   LEVEL " is caught too.
    static constexpr std::array<std::string_view, 3> defaults = {"untitled course",
                                                                 "untitled level", "blank canvas"};
    const std::string lower = engine::to_lower(collapsed);
    for (std::string_view name : defaults)
        if (lower == name)
            return "Replace the default name with your own level name before publishing.";
    // The maximum counts the trimmed title before collapsing, so inner spaces count in full: "a",
    // 60 spaces and "b" are 62 characters and are refused.
    if (engine::utf8_length(engine::trim_text(text)) > 48)
        return "The level name must contain no more than 48 characters.";
    return {};
}

// Each member is found and its type tested before its value is read, so a malformed record ends in
// a reason and not in a JSON type error.
std::string publishable_level_error(const engine::Json &level) {
    if (!level.is_object()) return "the level is not an object";
    auto schema = level.find("schema");
    if (schema == level.end() || *schema != LEVEL_SCHEMA) return "unknown schema";
    auto version = level.find("schema_version");
    if (version == level.end() || !version->is_number() || *version != 1)
        return "unknown schema version";
    auto title = level.find("title");
    if (title == level.end() || !publication_title_error(*title).empty()) return "unusable title";
    auto creator = level.find("creator");
    if (creator == level.end() || !creator->is_string()) return "no creator";
    std::size_t creator_length =
        engine::utf8_length(engine::trim_text(creator->get<std::string>()));
    if (creator_length < 1 || creator_length > 32) return "unusable creator";
    auto tested = level.find("test_passed");
    if (tested == level.end() || !tested->is_boolean() || !tested->get<bool>()) return "not tested";
    auto objects = level.find("objects");
    if (objects == level.end() || !objects->is_array() || objects->size() > MAX_OBJECTS)
        return "unusable object list";
    for (const auto &object : *objects) {
        if (!object.is_object()) return "an object record is not an object";
        auto id = object.find("object_id");
        auto asset = object.find("asset_id");
        if (id == object.end() || !id->is_string() || asset == object.end() || !asset->is_string())
            return "an object record lacks its ids";
    }
    // Lives may be absent. When present they must be an integer from 0 to the largest signed
    // 32-bit value.
    auto lives = level.find("lives");
    if (lives != level.end() &&
        !(lives->is_number_integer() && *lives >= 0 && *lives <= 2147483647))
        return "unusable lives";
    return {};
}

// Looks only at the opening bytes and does not decode the image.
std::optional<std::string> cover_kind(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
        return "image/png";
    // Bytes 4 to 7 of a RIFF file hold its size and are skipped. The length test comes first
    // because substr throws when its start lies past the end.
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    return std::nullopt;
}

std::string clean_display_name(std::string_view name) {
    // Controls go first, so spaces they were hiding are trimmed as well, and the cut comes last so
    // that only kept characters count towards 32. The result may be empty.
    return engine::utf8_cut(engine::trim_text(engine::strip_controls(name)), 32);
}

// Compares plain ASCII ranges, so the locale plays no part and a dot, slash or non-ASCII byte is
// refused.
bool is_safe_id(std::string_view id) {
    if (id.empty() || id.size() > 96) return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace community_server
