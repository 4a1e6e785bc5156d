/*
 * Turns a library entry into JSON and back, and merges web service replies into it. from_json
 * starts from the defaults and takes over only members of the expected kind, while to_json leaves
 * unset optionals out, so the difference between unset and false survives a round trip.
 * with_server_metadata is built on both: it writes the entry out, lays the filtered reply over it
 * and reads the result back, so merged values pass the same kind checks as an index file.
 */
#include "game/community/library_entry.h"

#include "engine/io/hex.h"

namespace velmora {
namespace {

// Leaves `out` as it was when the key is missing or its value has the wrong kind, which is how the
// defaults of the struct survive.
template <typename T>
void read(const engine::Json &value, const char *key, T &out) {
    auto it = value.find(key);
    if (it == value.end()) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) out = it->template get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) out = it->template get<bool>();
    } else if constexpr (std::is_same_v<T, double>) {
        // Accepts integers too, so a time stored as 12 is read as 12.0.
        if (it->is_number()) out = it->template get<double>();
    } else {
        // A whole number written as 3.0 is still accepted and becomes 3; a fraction is cut toward
        // zero, so 3.7 gives 3 as well.
        if (it->is_number_integer()) out = it->template get<std::int64_t>();
        else if (it->is_number_float()) out = static_cast<std::int64_t>(it->template get<double>());
    }
}

// Sets `out` only for a member of the right kind, so a stored false gives an optional that holds
// false, not an empty one. Every type but string is tested as a boolean; another type needs its
// own branch here.
template <typename T>
void read_optional(const engine::Json &value, const char *key, std::optional<T> &out) {
    if (!value.contains(key)) return;
    T parsed{};
    bool present = false;
    const auto &member = value[key];
    if constexpr (std::is_same_v<T, std::string>) present = member.is_string();
    else present = member.is_boolean();
    if (!present) return;
    read(value, key, parsed);
    out = parsed;
}

}  // namespace

LibraryEntry LibraryEntry::from_json(const engine::Json &value) {
    LibraryEntry entry;
    if (!value.is_object()) return entry;
    read(value, "id", entry.id);
    read(value, "level_id", entry.level_id);
    read(value, "title", entry.title);
    read(value, "creator", entry.creator);
    read(value, "lives", entry.lives);
    read(value, "votes", entry.votes);
    read(value, "voted", entry.voted);
    read(value, "created_at", entry.created_at);
    read(value, "updated_at", entry.updated_at);
    read(value, "local_path", entry.local_path);
    read(value, "thumbnail_path", entry.thumbnail_path);
    read(value, "thumbnail_url", entry.thumbnail_url);
    read(value, "source", entry.source);
    read(value, "cached", entry.cached);
    read(value, "owned", entry.owned);
    read(value, "best_time", entry.best_time);
    read(value, "test_passed", entry.test_passed);
    read(value, "object_count", entry.object_count);
    read_optional(value, "origin", entry.origin);
    read_optional(value, "api_url", entry.api_url);
    read_optional(value, "course_fingerprint", entry.course_fingerprint);
    read_optional(value, "creator_id", entry.creator_id);
    // Kept as raw JSON of whatever kind it has. Null counts as absent, so a reply with a null
    // revision clears the stored one in with_server_metadata.
    if (auto it = value.find("course_revision"); it != value.end() && !it->is_null())
        entry.course_revision = *it;
    read_optional(value, "published", entry.published);
    read_optional(value, "immutable", entry.immutable);
    read_optional(value, "source_draft_id", entry.source_draft_id);
    read_optional(value, "publication_pending", entry.publication_pending);
    return entry;
}

engine::Json LibraryEntry::to_json() const {
    engine::Json out = {
        {"id", id},
        {"level_id", level_id},
        {"title", title},
        {"creator", creator},
        {"lives", lives},
        {"votes", votes},
        {"voted", voted},
        {"created_at", created_at},
        {"updated_at", updated_at},
        {"local_path", local_path},
        {"thumbnail_path", thumbnail_path},
        {"thumbnail_url", thumbnail_url},
        {"source", source},
        {"cached", cached},
        {"owned", owned},
        {"best_time", best_time},
        {"test_passed", test_passed},
        {"object_count", object_count},
    };
    if (origin) out["origin"] = *origin;
    if (api_url) out["api_url"] = *api_url;
    if (course_fingerprint) out["course_fingerprint"] = *course_fingerprint;
    if (creator_id) out["creator_id"] = *creator_id;
    if (course_revision) out["course_revision"] = *course_revision;
    if (published) out["published"] = *published;
    if (immutable) out["immutable"] = *immutable;
    if (source_draft_id) out["source_draft_id"] = *source_draft_id;
    // list_drafts sets this on its own copies, so an entry taken from that list must not go back
    // into the index unchanged.
    if (publication_pending) out["publication_pending"] = *publication_pending;
    return out;
}

bool LibraryEntry::is_server_copy() const {
    return engine::is_lower_hex(id, 32) && origin.value_or("") == "server" &&
           (source == SOURCE_DOWNLOADED || source == SOURCE_PUBLISHED);
}

engine::Json LibraryEntry::server_metadata(const engine::Json &payload) {
    engine::Json metadata = engine::Json::object();
    if (!payload.is_object()) return metadata;
    // Only these keys can change a stored entry; local_path, source, owned and best_time are out
    // of a reply's reach. A key the reply lacks is not added, so the stored value stays.
    for (const char *key : {"id", "title", "creator", "creator_id", "lives", "votes",
                            "thumbnail_url", "created_at", "updated_at", "course_revision"}) {
        if (auto it = payload.find(key); it != payload.end()) metadata[key] = *it;
    }
    return metadata;
}

LibraryEntry LibraryEntry::with_server_metadata(const engine::Json &payload) const {
    engine::Json merged = to_json();
    const engine::Json metadata = server_metadata(payload);
    for (const auto &[key, value] : metadata.items()) merged[key] = value;
    return from_json(merged);
}

}  // namespace velmora
