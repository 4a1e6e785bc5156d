// One level that the device holds (an own draft, an own published copy or another player's
// download), as stored in the library index and handed to the browser and the editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/io/json.h"

namespace velmora {

struct LibraryEntry {
    static constexpr const char *SOURCE_DRAFT = "draft";
    static constexpr const char *SOURCE_PUBLISHED = "published";
    static constexpr const char *SOURCE_DOWNLOADED = "downloaded";

    std::string id;
    std::string level_id;
    std::string title;
    std::string creator;
    std::int64_t lives = 5;
    std::int64_t votes = 0;
    bool voted = false;
    std::string created_at;
    std::string updated_at;
    std::string local_path;
    std::string thumbnail_path;
    std::string thumbnail_url;
    std::string source;
    bool cached = true;
    bool owned = true;
    double best_time = -1.0;
    bool test_passed = false;
    std::int64_t object_count = 0;

    // Server copies (downloads and own published copies) only.
    std::optional<std::string> origin;
    std::optional<std::string> api_url;
    std::optional<std::string> course_fingerprint;
    std::optional<std::string> creator_id;
    std::optional<engine::Json> course_revision;
    // Own published copies only.
    std::optional<bool> published;
    std::optional<bool> immutable;
    std::optional<std::string> source_draft_id;
    // Set on the copies that the draft list returns; never stored.
    std::optional<bool> publication_pending;

    // Members of the wrong kind fall back to their defaults, so a hand-edited index still loads.
    static LibraryEntry from_json(const engine::Json &value);
    // A copy of a level that came from the web service (a download or an own published copy):
    // the only kind that takes votes and world times.
    bool is_server_copy() const;
    engine::Json to_json() const;

    // The fields of a web service reply that a stored copy takes over (id, title, creator,
    // votes, cover address, dates, revision); the rest of a reply is not the library's.
    static engine::Json server_metadata(const engine::Json &payload);
    LibraryEntry with_server_metadata(const engine::Json &payload) const;
};

}  // namespace velmora
