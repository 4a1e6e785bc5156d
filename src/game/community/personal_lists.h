// The player's own lists on this device: the levels voted for, the reports made, the levels
// hidden and the creators blocked, each kept whole in a store of its own in the community folder.
#pragma once

#include <functional>
#include <string>

#include "engine/io/json.h"

namespace velmora {

class PersonalLists {
public:
    static constexpr const char *VOTES_PATH = "votes.json";
    static constexpr const char *HIDDEN_PATH = "hidden_levels.json";
    static constexpr const char *BLOCKED_CREATORS_PATH = "blocked_creators.json";
    static constexpr const char *REPORTS_PATH = "reports.json";

    // How the lists reach their stores, by path relative to the community folder.
    struct Storage {
        // The object a store holds; {} when there is none or it cannot be read.
        std::function<engine::Json(const std::string &relative)> load;
        // Writes a store whole; false when it could not be written.
        std::function<bool(const std::string &relative, const engine::Json &value)> save;
    };

    explicit PersonalLists(Storage storage) : _storage(std::move(storage)) {}

    // Reads every list from its store.
    void load();

    bool has_voted(const std::string &level_id) const { return _votes.contains(level_id); }
    // Kept in memory even when the store cannot be written: the server has counted the vote.
    void record_vote(const std::string &level_id);

    // The level's report record, or {} when the player has not reported it.
    engine::Json report(const std::string &level_id) const;
    void record_report(const std::string &level_id, engine::Json record);

    // Each change is written at once; one that cannot be written leaves the list as it was and
    // answers false. Removing what the list does not hold answers false too.
    bool is_hidden(const std::string &level_id) const { return _hidden.contains(level_id); }
    bool hide(const std::string &level_id, engine::Json record);
    bool unhide(const std::string &level_id);
    // Level id -> record, as stored.
    const engine::Json &hidden() const { return _hidden; }

    bool is_blocked(const std::string &creator_id) const { return _blocked.contains(creator_id); }
    bool block(const std::string &creator_id, engine::Json record);
    bool unblock(const std::string &creator_id);
    // Creator id -> record, as stored.
    const engine::Json &blocked() const { return _blocked; }

private:
    bool _put(engine::Json &list, const char *path, const std::string &key, engine::Json record);
    bool _remove(engine::Json &list, const char *path, const std::string &key);

    Storage _storage;
    engine::Json _votes = engine::Json::object();
    engine::Json _reports = engine::Json::object();
    engine::Json _hidden = engine::Json::object();
    engine::Json _blocked = engine::Json::object();
};

}  // namespace velmora
