// The server's SQLite database: schema, one connection in WAL mode, prepared statements with
// bound parameters only, and one transaction per mutation. Handlers run their reads and writes
// inside `transaction`, which serialises them and rolls back on any failure.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace community_server {

// Raised inside a transaction when SQLite fails; the transaction turns it into a failed result.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Blob {
    std::string_view bytes;
};
struct Null {};

class Statement final {
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement &operator=(Statement &&) = delete;

    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, std::string_view text);
    Statement &bind(int index, const std::string &text) {
        return bind(index, std::string_view(text));
    }
    Statement &bind(int index, const char *text) { return bind(index, std::string_view(text)); }
    Statement &bind(int index, Blob blob);
    Statement &bind(int index, Null);
    Statement &bind(int index, const std::optional<std::string> &text) {
        return text ? bind(index, *text) : bind(index, Null{});
    }

    // True while a row is there to read; false when done.
    bool step();
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    bool is_null(int column) const;

private:
    sqlite3 *_db = nullptr;
    sqlite3_stmt *_statement = nullptr;
};

class Database final {
public:
    template <class... Args>
    Statement query(const char *sql, Args &&...args) {
        Statement statement(_db, sql);
        int index = 1;
        (statement.bind(index++, std::forward<Args>(args)), ...);
        return statement;
    }
    // Runs a statement that returns no rows; the number of rows it changed.
    template <class... Args>
    int exec(const char *sql, Args &&...args) {
        Statement statement = query(sql, std::forward<Args>(args)...);
        while (statement.step()) {
        }
        return changes();
    }
    // The first column of the first row, when there is one.
    template <class... Args>
    std::optional<std::int64_t> single_integer(const char *sql, Args &&...args) {
        Statement statement = query(sql, std::forward<Args>(args)...);
        if (!statement.step() || statement.is_null(0)) return std::nullopt;
        return statement.integer(0);
    }
    template <class... Args>
    std::optional<std::string> single_text(const char *sql, Args &&...args) {
        Statement statement = query(sql, std::forward<Args>(args)...);
        if (!statement.step() || statement.is_null(0)) return std::nullopt;
        return statement.text(0);
    }
    int changes() const;

private:
    friend class CommunityStore;
    sqlite3 *_db = nullptr;
};

class CommunityStore final {
public:
    CommunityStore() = default;
    ~CommunityStore();
    CommunityStore(const CommunityStore &) = delete;
    CommunityStore &operator=(const CommunityStore &) = delete;

    // Opens or creates the database and its tables; false with `error` on failure.
    bool open(const std::string &path, std::string &error);
    void close();

    // Runs `work` in one IMMEDIATE transaction under the store's lock. Returns false (after a
    // rollback, with one log line) when SQLite fails or `work` returns false.
    bool transaction(const std::function<bool(Database &)> &work);

    // "ok" from PRAGMA integrity_check.
    bool integrity_ok();

private:
    std::mutex _mutex;
    Database _database;
};

}  // namespace community_server
