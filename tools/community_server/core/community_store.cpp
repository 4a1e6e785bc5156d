/*
 * Wraps one SQLite connection so that the rest of the server sees prepared statements and
 * transactions instead of the C interface. Statement turns SQLite failures into StoreError, and
 * the store catches these at its edge, rolls back and reports false. Opening creates the tables
 * that do not exist yet. One mutex covers opening, closing, transactions and the integrity check,
 * so work passed to a transaction has the connection to itself.
 */
#include "core/community_store.h"

#include <sqlite3.h>

#include "engine/core/log.h"

namespace community_server {

namespace {

// Every table the server keeps. Player ids never appear: players are known by the SHA-256 of
// "play_games:" + id, sessions by the SHA-256 of their token.
constexpr const char *SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS players (
    player_key TEXT PRIMARY KEY, display_name TEXT NOT NULL, creator_id TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY, player_key TEXT NOT NULL, display_name TEXT NOT NULL,
    mode TEXT NOT NULL, verified INTEGER NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS used_codes (nonce TEXT PRIMARY KEY, used_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS levels (
    id TEXT PRIMARY KEY, owner TEXT NOT NULL, publication_id TEXT UNIQUE,
    title_key TEXT NOT NULL, title TEXT NOT NULL, title_lower TEXT NOT NULL,
    creator TEXT NOT NULL, creator_lower TEXT NOT NULL, creator_id TEXT NOT NULL,
    lives INTEGER NOT NULL, votes INTEGER NOT NULL DEFAULT 0, revision TEXT NOT NULL,
    level_json TEXT NOT NULL, reply BLOB NOT NULL, etag TEXT NOT NULL, receipt TEXT,
    cover BLOB, cover_type TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
    published_unix INTEGER NOT NULL, status TEXT NOT NULL DEFAULT 'active');
CREATE UNIQUE INDEX IF NOT EXISTS levels_active_title ON levels (title_key) WHERE status = 'active';
CREATE INDEX IF NOT EXISTS levels_owner ON levels (owner, published_unix);
CREATE TABLE IF NOT EXISTS votes (
    level_id TEXT NOT NULL, installation TEXT NOT NULL, player_key TEXT, voted_at INTEGER NOT NULL,
    PRIMARY KEY (level_id, installation));
CREATE TABLE IF NOT EXISTS level_reports (
    level_id TEXT NOT NULL, reporter TEXT NOT NULL, installation TEXT NOT NULL, player_key TEXT,
    reason TEXT NOT NULL, reported_at INTEGER NOT NULL, PRIMARY KEY (level_id, reporter));
CREATE TABLE IF NOT EXISTS creator_reports (
    creator_id TEXT NOT NULL, level_id TEXT NOT NULL, reporter TEXT NOT NULL, reason TEXT NOT NULL,
    reported_at INTEGER NOT NULL, PRIMARY KEY (creator_id, level_id, reporter));
CREATE TABLE IF NOT EXISTS world_times (
    level_id TEXT NOT NULL, player_key TEXT NOT NULL, player_name TEXT NOT NULL,
    milliseconds INTEGER NOT NULL, revision TEXT NOT NULL, submitted_at INTEGER NOT NULL,
    submitted_seq INTEGER NOT NULL, PRIMARY KEY (level_id, player_key));
CREATE TABLE IF NOT EXISTS deletion_requests (
    reference TEXT PRIMARY KEY, player_key TEXT NOT NULL, requested_at INTEGER NOT NULL,
    done INTEGER NOT NULL DEFAULT 0);
)SQL";

// The message belongs to the connection's latest failure, so this has to be called before another
// SQLite call replaces it.
[[noreturn]] void fail(sqlite3 *db, const char *what) {
    throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

}  // namespace

// If preparing fails, the exception leaves the constructor and the destructor does not run.
// Nothing leaks, because SQLite sets the statement pointer to null on such an error.
Statement::Statement(sqlite3 *db, const char *sql) : _db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr) != SQLITE_OK) fail(db, "prepare");
}

Statement::~Statement() {
    if (_statement) sqlite3_finalize(_statement);
}

// The source gives up its pointer, so the statement is finalized once, by the new owner.
Statement::Statement(Statement &&other) noexcept : _db(other._db), _statement(other._statement) {
    other._statement = nullptr;
}

Statement &Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(_statement, index, value) != SQLITE_OK) fail(_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // away before step(). Parameter indexes start at 1, while the column indexes used for reading
    // start at 0.
    if (sqlite3_bind_text64(_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, Blob blob) {
    if (sqlite3_bind_blob64(_statement, index, blob.bytes.data(), blob.bytes.size(),
                            SQLITE_TRANSIENT) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, Null) {
    if (sqlite3_bind_null(_statement, index) != SQLITE_OK) fail(_db, "bind");
    return *this;
}

// True means a row is ready to read and false means the statement has finished. Other results, a
// lock that outlasted the busy timeout included, throw.
bool Statement::step() {
    int result = sqlite3_step(_statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    fail(_db, "step");
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(_statement, column);
}

// Reading through the blob call serves TEXT and BLOB columns alike and keeps embedded zero bytes.
// NULL and a zero-length value both come back as an empty string; is_null() tells them apart.
std::string Statement::text(int column) const {
    const void *data = sqlite3_column_blob(_statement, column);
    int size = sqlite3_column_bytes(_statement, column);
    return data ? std::string(static_cast<const char *>(data), static_cast<std::size_t>(size))
                : std::string();
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

// Counts the rows of the latest INSERT, UPDATE or DELETE on this connection, so read it before
// running another one. An insert skipped by ON CONFLICT DO NOTHING counts 0.
int Database::changes() const {
    return sqlite3_changes(_db);
}

CommunityStore::~CommunityStore() {
    close();
}

bool CommunityStore::open(const std::string &path, std::string &error) {
    std::lock_guard lock(_mutex);
    // An open store stays on its current database, and the path given here is then ignored.
    if (_database._db) return true;
    sqlite3 *db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite may hand back a connection even when opening fails; it carries the message and
        // still has to be closed. Closing a null pointer does nothing.
        error = std::string("Unable to open the database: ") + (db ? sqlite3_errmsg(db) : path);
        sqlite3_close(db);
        return false;
    }
    // Waits up to 5000 milliseconds for a lock held by another connection before giving up.
    sqlite3_busy_timeout(db, 5000);
    char *message = nullptr;
    const char *setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
    if (sqlite3_exec(db, setup, nullptr, nullptr, &message) != SQLITE_OK ||
        sqlite3_exec(db, SCHEMA, nullptr, nullptr, &message) != SQLITE_OK) {
        error = std::string("Unable to prepare the database: ") + (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
        return false;
    }
    // Published only after the setup and the tables have succeeded, so a failed open leaves the
    // store closed and open() can be tried again.
    _database._db = db;
    return true;
}

void CommunityStore::close() {
    std::lock_guard lock(_mutex);
    if (_database._db) sqlite3_close(_database._db);
    _database._db = nullptr;
}

// Runs the work between BEGIN and COMMIT. A false result rolls back without a log line, which
// suits an ordinary refusal, while a StoreError is logged first. The work must not start another
// transaction, since SQLite does not nest BEGIN.
bool CommunityStore::transaction(const std::function<bool(Database &)> &work) {
    std::lock_guard lock(_mutex);
    sqlite3 *db = _database._db;
    if (!db) return false;
    // IMMEDIATE takes the write lock at once, so what the work reads cannot be changed by another
    // connection before it writes.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        engine::log_error("Community store: unable to begin: %s", sqlite3_errmsg(db));
        return false;
    }
    bool ok = false;
    try {
        ok = work(_database);
    } catch (const StoreError &error) {
        engine::log_error("Community store: %s", error.what());
        ok = false;
    }
    if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    if (ok) engine::log_error("Community store: unable to commit: %s", sqlite3_errmsg(db));
    // Reached when the work declined, threw a StoreError or could not be committed. The result is
    // ignored because SQLite may already have rolled back by itself after some errors.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool CommunityStore::integrity_ok() {
    std::lock_guard lock(_mutex);
    if (!_database._db) return false;
    try {
        // A sound database yields a single row reading "ok"; otherwise the rows describe the
        // problems, and the comparison fails on the first.
        Statement check(_database._db, "PRAGMA integrity_check");
        return check.step() && check.text(0) == "ok";
    } catch (const StoreError &) {
        return false;
    }
}

}  // namespace community_server
