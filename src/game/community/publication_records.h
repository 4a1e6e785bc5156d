// What became of each draft sent for publication, kept whole in publications.json: "pending"
// from before the first upload until the server's answer is settled (the full request, and the
// server's receipt once it came), then "published" with the server's id. A pending record locks
// its draft; a store that cannot be read locks every draft, and is never overwritten.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/io/json.h"

namespace velmora {

class PublicationRecords {
public:
    static constexpr const char *STORE_PATH = "publications.json";

    // How the records reach their store, by path relative to the community folder.
    struct Storage {
        // The object the store holds: {} when there is no store, nullopt when there is one that
        // cannot be read or holds no object.
        std::function<std::optional<engine::Json>(const std::string &relative)> load;
        // Writes the store whole; false when it could not be written.
        std::function<bool(const std::string &relative, const engine::Json &value)> save;
    };

    explicit PublicationRecords(Storage storage) : _storage(std::move(storage)) {}

    // Reads the store; an unreadable one leaves no record and every draft locked.
    void load();
    bool store_unreadable() const { return _store_unreadable; }

    // Draft id -> record, as held.
    const engine::Json &all() const { return _records; }
    // The draft's record, or {} when there is none.
    engine::Json record(const std::string &draft_id) const;
    bool is_published(const std::string &draft_id) const {
        return _state_is(draft_id, "published");
    }
    // True for every draft while the store is unreadable.
    bool is_pending(const std::string &draft_id) const {
        return _store_unreadable || _state_is(draft_id, "pending");
    }

    // Each change is written at once; one that cannot be written (or meets an unreadable store)
    // leaves the records as they were and answers false.
    bool store(const std::string &draft_id, engine::Json record);
    bool remove(const std::string &draft_id);
    // The server's receipt stays in memory even when the store cannot be written, so that a
    // confirmation in this run finishes without uploading again; false when it was not written.
    bool record_receipt(const std::string &draft_id, engine::Json record);

    // Why the draft's publication cannot be confirmed by the account signed in now; "" when it
    // can.
    static std::string retry_identity_error(const engine::Json &record);

private:
    bool _state_is(const std::string &draft_id, const char *state) const;
    bool _save();

    Storage _storage;
    engine::Json _records = engine::Json::object();
    bool _store_unreadable = false;
};

}  // namespace velmora
