/*
 * Holds one JSON record per draft and answers from its "state" text whether the draft is published
 * or pending. Changes go to memory first and then to the store; `store` and `remove` take them
 * back when the write fails, while `record_receipt` lets them stand. `load` decides whether
 * changes are accepted at all, so it comes before them.
 */
#include "game/community/publication_records.h"

#include <utility>

#include "game/community/creator_identity.h"

namespace velmora {

void PublicationRecords::load() {
    std::optional<engine::Json> stored = _storage.load(STORE_PATH);
    // An unreadable store may stand for uploads the server already accepted: every draft stays
    // locked until a start finds the file readable, and the file is never overwritten meanwhile.
    _store_unreadable = !stored;
    _records = stored ? std::move(*stored) : engine::Json::object();
}

engine::Json PublicationRecords::record(const std::string &draft_id) const {
    auto it = _records.find(draft_id);
    return it != _records.end() ? *it : engine::Json::object();
}

// A record that is not an object matches no state, so such a draft counts as neither published nor
// pending here.
bool PublicationRecords::_state_is(const std::string &draft_id, const char *state) const {
    auto it = _records.find(draft_id);
    return it != _records.end() && it->is_object() && engine::json_text(*it, "state") == state;
}

bool PublicationRecords::_save() {
    return _storage.save(STORE_PATH, _records);
}

bool PublicationRecords::store(const std::string &draft_id, engine::Json record) {
    if (_store_unreadable) return false;
    auto it = _records.find(draft_id);
    // Stays empty for a draft without a record, so that a failed write erases the new key instead
    // of leaving an empty record under it.
    std::optional<engine::Json> previous;
    if (it != _records.end()) previous = *it;
    _records[draft_id] = std::move(record);
    if (_save()) return true;
    if (previous)
        _records[draft_id] = std::move(*previous);
    else
        _records.erase(draft_id);
    return false;
}

bool PublicationRecords::remove(const std::string &draft_id) {
    if (_store_unreadable) return false;
    auto it = _records.find(draft_id);
    if (it == _records.end()) return false;
    // Copied before the erase, since the failed write below needs the record again.
    engine::Json kept = *it;
    _records.erase(draft_id);
    if (_save()) return true;
    _records[draft_id] = std::move(kept);
    return false;
}

bool PublicationRecords::record_receipt(const std::string &draft_id, engine::Json record) {
    if (_store_unreadable) return false;
    _records[draft_id] = std::move(record);
    return _save();
}

// The record is judged before the account: without a "play_games" provider and a player id,
// signing in again could not help. After that both provider and player id must equal those of the
// current account.
std::string PublicationRecords::retry_identity_error(const engine::Json &record) {
    const engine::Json identity_record =
        record.is_object() ? record.value("creator_identity", engine::Json::object())
                           : engine::Json::object();
    const std::string provider = engine::json_text(identity_record, "provider");
    const std::string player = engine::json_text(identity_record, "player_id");
    if (provider != "play_games" || player.empty())
        return "This older publication has no verified player account. It remains safely locked "
               "until its original server receipt can be recovered.";
    const PlayGamesIdentity current = CreatorIdentity::publication_identity();
    if (!current.ok)
        return current.error.empty()
                   ? "Reconnect your original Google Play Games account to confirm publication."
                   : current.error;
    if (current.provider != provider || current.player_id != player)
        return "Reconnect the Google Play Games account used for this publication. Your submitted "
               "course remains unchanged.";
    return "";
}

}  // namespace velmora
