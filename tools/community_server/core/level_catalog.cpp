#include "core/level_catalog.h"

#include "core/level_rules.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"

namespace community_server {

namespace {

constexpr const char *ROW_COLUMNS =
    "id, owner, title, creator, creator_id, lives, votes, revision, level_json, reply, etag, "
    "created_at, updated_at, status";

LevelRow read_row(const Statement &row) {
    LevelRow level;
    level.id = row.text(0);
    level.owner = row.text(1);
    level.title = row.text(2);
    level.creator = row.text(3);
    level.creator_id = row.text(4);
    level.lives = row.integer(5);
    level.votes = row.integer(6);
    level.revision = row.text(7);
    level.level_json = row.text(8);
    level.reply = row.text(9);
    level.etag = row.text(10);
    level.created_at = row.text(11);
    level.updated_at = row.text(12);
    level.active = row.text(13) == "active";
    return level;
}

std::string reply_bytes(const engine::Json &metadata, const engine::Json &level) {
    engine::Json reply = metadata;
    reply["level"] = level;
    return engine::canonical_json(reply);
}

}  // namespace

std::string LevelCatalog::etag_for(const std::string &reply) {
    return "\"" + engine::sha256_hex(reply).substr(0, 32) + "\"";
}

engine::Json LevelCatalog::metadata(const LevelRow &row) const {
    std::string cover = "covers/" + row.id + ".jpg";
    if (_context.config.absolute_cover_urls && !_context.base_url.empty())
        cover = _context.base_url + "/" + cover;
    return {{"id", row.id},
            {"title", row.title},
            {"creator", row.creator},
            {"creator_id", row.creator_id},
            {"lives", row.lives},
            {"votes", row.votes},
            {"thumbnail_url", cover},
            {"created_at", row.created_at},
            {"updated_at", row.updated_at},
            {"course_revision", row.revision}};
}

bool LevelCatalog::title_taken(Database &db, const std::string &key) {
    return db.single_integer("SELECT 1 FROM levels WHERE title_key = ? AND status = 'active'", key)
        .has_value();
}

LevelRow LevelCatalog::_prepare(const NewLevel &input, const std::string &id,
                                engine::Json &stored) const {
    LevelRow row;
    row.id = id;
    row.owner = input.owner_key;
    row.creator = input.creator;
    row.creator_id = input.creator_id;
    row.votes = input.votes;
    row.title = input.level.value("title", std::string());
    row.created_at = row.updated_at = _context.now_text();
    stored = input.level;
    stored["level_id"] = row.id;
    stored["creator"] = input.creator;
    stored["test_passed"] = true;
    row.lives = whole_number(stored.value("lives", engine::Json(5))).value_or(5);
    row.level_json = engine::canonical_json(stored);
    row.revision = engine::sha256_hex(row.level_json);
    row.reply = reply_bytes(metadata(row), stored);
    return row;
}

bool LevelCatalog::reply_fits(const NewLevel &input) const {
    // Ids, dates and revisions have one length each, so a stand-in id measures the real reply.
    engine::Json stored;
    return _prepare(input, std::string(32, '0'), stored).reply.size() <= MAX_REPLY_BYTES;
}

InsertOutcome LevelCatalog::insert(Database &db, const NewLevel &input, engine::Json &receipt) {
    engine::Json stored;
    LevelRow row = _prepare(input, _context.random_hex(16), stored);
    const std::string &title = row.title;
    const std::string key = title_key(title);
    if (title_taken(db, key)) return InsertOutcome::TitleTaken;
    if (row.reply.size() > MAX_REPLY_BYTES) return InsertOutcome::TooLarge;
    row.etag = etag_for(row.reply);
    receipt = metadata(row);
    receipt["level"] = stored;
    db.exec(
        "INSERT INTO levels (id, owner, publication_id, title_key, title, title_lower, creator, "
        "creator_lower, creator_id, lives, votes, revision, level_json, reply, etag, receipt, "
        "cover, cover_type, created_at, updated_at, published_unix, status) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'active')",
        row.id, row.owner,
        input.publication_id.empty() ? std::optional<std::string>()
                                     : std::optional<std::string>(input.publication_id),
        key, title, engine::to_lower(title), row.creator, engine::to_lower(row.creator),
        row.creator_id, row.lives, row.votes, row.revision, row.level_json, Blob{row.reply},
        row.etag, engine::canonical_json(receipt), Blob{input.cover},
        input.cover.empty() ? std::optional<std::string>() : std::optional(input.cover_type),
        row.created_at, row.updated_at, _context.now());
    return InsertOutcome::Stored;
}

std::optional<LevelRow> LevelCatalog::find(Database &db, const std::string &id) {
    std::string sql = std::string("SELECT ") + ROW_COLUMNS + " FROM levels WHERE id = ?";
    Statement row = db.query(sql.c_str(), id);
    if (!row.step()) return std::nullopt;
    return read_row(row);
}

void LevelCatalog::refresh_reply(Database &db, const std::string &id) {
    auto row = find(db, id);
    if (!row) return;
    auto level = engine::parse_json(row->level_json, MAX_BODY_DEPTH + 8);
    if (!level.ok) throw StoreError("stored level unreadable: " + id);
    row->reply = reply_bytes(metadata(*row), level.value);
    row->etag = etag_for(row->reply);
    db.exec("UPDATE levels SET reply = ?, etag = ? WHERE id = ?", Blob{row->reply}, row->etag, id);
}

bool LevelCatalog::set_votes(const std::string &id, std::int64_t votes) {
    bool found = false;
    _context.store.transaction([&](Database &db) {
        found = db.exec("UPDATE levels SET votes = ? WHERE id = ?",
                        std::max<std::int64_t>(0, votes), id) == 1;
        if (found) refresh_reply(db, id);
        return true;
    });
    return found;
}

std::optional<std::string> LevelCatalog::bump_revision(const std::string &id) {
    std::optional<std::string> revision;
    _context.store.transaction([&](Database &db) {
        auto row = find(db, id);
        if (!row) return true;
        auto level = engine::parse_json(row->level_json, MAX_BODY_DEPTH + 8);
        if (!level.ok) return false;
        // The revision counter makes every bump a new content even within one clock second.
        std::int64_t bumps = level.value.value("revision_counter", 0) + 1;
        level.value["revision_counter"] = bumps;
        level.value["updated_at"] = _context.now_text();
        std::string json = engine::canonical_json(level.value);
        std::string digest = engine::sha256_hex(json);
        db.exec("UPDATE levels SET level_json = ?, revision = ?, updated_at = ? WHERE id = ?", json,
                digest, _context.now_text(), id);
        refresh_reply(db, id);
        revision = digest;
        return true;
    });
    return revision;
}

bool LevelCatalog::remove(const std::string &id) {
    bool found = false;
    _context.store.transaction([&](Database &db) {
        found = db.exec("UPDATE levels SET status = 'removed' WHERE id = ?", id) == 1;
        return true;
    });
    return found;
}

}  // namespace community_server
