/*
 * Keeps four JSON objects in memory, keyed by level or creator id, and writes an object whole to
 * its store after each change to it. Hiding and blocking pass through `_put` and `_remove`, which
 * undo the change when the write fails, while votes and reports stay in memory whatever the write
 * answers. `load` replaces all four objects, so it has to run before the first change.
 */
#include "game/community/personal_lists.h"

#include <utility>

namespace velmora {

void PersonalLists::load() {
    _votes = _storage.load(VOTES_PATH);
    _hidden = _storage.load(HIDDEN_PATH);
    _blocked = _storage.load(BLOCKED_CREATORS_PATH);
    _reports = _storage.load(REPORTS_PATH);
}

void PersonalLists::record_vote(const std::string &level_id) {
    _votes[level_id] = true;
    _storage.save(VOTES_PATH, _votes);
}

engine::Json PersonalLists::report(const std::string &level_id) const {
    return _reports.value(level_id, engine::Json::object());
}

void PersonalLists::record_report(const std::string &level_id, engine::Json record) {
    _reports[level_id] = std::move(record);
    _storage.save(REPORTS_PATH, _reports);
}

bool PersonalLists::hide(const std::string &level_id, engine::Json record) {
    return _put(_hidden, HIDDEN_PATH, level_id, std::move(record));
}

bool PersonalLists::unhide(const std::string &level_id) {
    return _remove(_hidden, HIDDEN_PATH, level_id);
}

bool PersonalLists::block(const std::string &creator_id, engine::Json record) {
    return _put(_blocked, BLOCKED_CREATORS_PATH, creator_id, std::move(record));
}

bool PersonalLists::unblock(const std::string &creator_id) {
    return _remove(_blocked, BLOCKED_CREATORS_PATH, creator_id);
}

bool PersonalLists::_put(engine::Json &list, const char *path, const std::string &key,
                         engine::Json record) {
    // The copy of the whole list also covers a key that was already there: a failed write brings
    // its old record back.
    const engine::Json previous = list;
    list[key] = std::move(record);
    if (_storage.save(path, list)) return true;
    list = previous;
    return false;
}

bool PersonalLists::_remove(engine::Json &list, const char *path, const std::string &key) {
    auto it = list.find(key);
    if (it == list.end()) return false;
    // Copied before the erase, which invalidates the iterator.
    const engine::Json record = *it;
    list.erase(key);
    if (_storage.save(path, list)) return true;
    list[key] = record;
    return false;
}

}  // namespace velmora
