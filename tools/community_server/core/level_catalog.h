// The published levels as the database holds them: adding one (publication and seeding), the
// metadata every reply carries, and the stored reply bytes with their strong ETag, rebuilt
// whenever the level's reply changes (revision, vote count) so repeated GETs match byte for byte.
#pragma once

#include <optional>
#include <string>

#include "core/server_context.h"

namespace community_server {

struct NewLevel {
    engine::Json level;  // the record as sent; stored with its id, creator and test flag
    std::string owner_key;
    std::string creator;  // the display name written into the stored level
    std::string creator_id;
    std::string publication_id;  // empty for seeded levels
    std::string cover;           // bytes; empty when none
    std::string cover_type;
    std::int64_t votes = 0;
};

struct LevelRow {
    std::string id;
    std::string owner;
    std::string title;
    std::string creator;
    std::string creator_id;
    std::int64_t lives = 0;
    std::int64_t votes = 0;
    std::string revision;
    std::string level_json;
    std::string reply;
    std::string etag;
    std::string created_at;
    std::string updated_at;
    bool active = true;
};

enum class InsertOutcome { Stored, TitleTaken, TooLarge };

class LevelCatalog final {
public:
    explicit LevelCatalog(ServerContext &context) : _context(context) {}

    // Inside a transaction. On Stored, `receipt` is the publication reply {"id", "level",
    // metadata}.
    InsertOutcome insert(Database &db, const NewLevel &level, engine::Json &receipt);
    // Whether the level's download reply would stay within what the client may receive.
    bool reply_fits(const NewLevel &level) const;
    std::optional<LevelRow> find(Database &db, const std::string &id);
    // The ten metadata keys of a row.
    engine::Json metadata(const LevelRow &row) const;
    // Rebuilds the stored reply and ETag after a change of the row's revision or votes.
    void refresh_reply(Database &db, const std::string &id);

    bool title_taken(Database &db, const std::string &key);

    // Test control: each returns false when the level does not exist.
    bool set_votes(const std::string &id, std::int64_t votes);
    // A new revision: the stored level's `updated_at` changes, so its content and digest change.
    std::optional<std::string> bump_revision(const std::string &id);
    bool remove(const std::string &id);

    static std::string etag_for(const std::string &reply);

private:
    // The row and stored level that `level` becomes under `id`, with its reply bytes.
    LevelRow _prepare(const NewLevel &level, const std::string &id, engine::Json &stored) const;

    ServerContext &_context;
};

}  // namespace community_server
