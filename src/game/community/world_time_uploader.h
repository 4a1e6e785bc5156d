// The world times of finished community runs on their way to the server: the journal of times
// waiting for upload (pending_world_times.json, one best time per course, player and address),
// at most two workers that confirm the account, the course and its revision before each
// submission, a retry every 30 seconds, and the status line of each course's latest time. Also
// the strictly checked Top 10 of a course. The child "WorldTimeUploader" of its host (the
// community service); every operation runs on the main loop.
//
//   uploader->queue_completed(level, 41.25);   // journalled, then uploaded when it may be
//   engine::Json line = uploader->sync_state(level_id);   // {"state": "pending", ...}
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/io/json.h"
#include "game/community/community_result.h"
#include "game/community/creator_identity.h"
#include "game/community/library_entry.h"

namespace engine {
class Timer;
}

namespace velmora {

class WorldTimeUploader final : public engine::Node {
public:
    static constexpr const char *JOURNAL_PATH = "pending_world_times.json";
    static constexpr double RETRY_SECONDS = 30.0;
    static constexpr int MAX_WORKERS = 2;
    // How long an entry rests after an upload of it began, whatever came of it.
    static constexpr std::int64_t GATE_MSEC = 30000;

    // How the journal reaches its store, by path relative to the community folder.
    struct Storage {
        // The object the store holds; {} when there is none or it cannot be read.
        std::function<engine::Json(const std::string &relative)> load;
        // Writes the store whole; false when it could not be written.
        std::function<bool(const std::string &relative, const engine::Json &value)> save;
    };

    // What the uploader asks of its owner: the service address and whether the game may go
    // online, the verified account and its sign-in context, the protected requests, and the
    // library's record of a played course.
    struct Host {
        // The configured service address, trimmed, without one trailing "/".
        std::function<std::string()> api_base_url;
        std::function<bool()> api_configured;
        // Whether an address may be reached at all (a journal entry names the one it is for).
        std::function<bool(const std::string &url)> address_allowed;
        // Whether the privacy settings let the game go online, and the failure to give when not.
        std::function<bool()> online_access_allowed;
        std::function<CommunityResult()> online_access_error;
        // The verified account the times belong to; not ok while no one is signed in.
        std::function<PlayGamesIdentity()> account;
        // Counts the account, privacy and address changes; an upload keeps the one it began with.
        std::function<std::uint64_t()> auth_epoch;
        // The back-off of a refused sign-in in this context, or {} when a sign-in may be tried.
        std::function<engine::Json(const std::string &base, std::uint64_t epoch,
                                   const std::string &player_id)>
            sign_in_backoff;
        // The back-off of the current account's sign-in, or {}.
        std::function<engine::Json()> authentication_retry_state;
        // Waits out an identity refresh; true while the context is still the one given.
        std::function<engine::Task<bool>(std::string base, std::uint64_t epoch,
                                         std::string player_id)>
            context_matches;
        // A request to the service, signed in as `expected_player_id` where the endpoint needs it.
        std::function<engine::Task<CommunityResult>(std::string method, std::string endpoint,
                                                    engine::Json payload,
                                                    std::string expected_player_id)>
            request;
        // The library's entry of a level, if it has one.
        std::function<std::optional<LibraryEntry>(const std::string &level_id)> course;
    };

    // An upload ended, with the server's answer or why it did not get one.
    engine::Signal<std::string, CommunityResult> submission_finished;
    // The status line of the level's time changed.
    engine::Signal<std::string> sync_changed;

    WorldTimeUploader(Host host, Storage storage);
    ~WorldTimeUploader() override;
    const char *class_name() const override { return "WorldTimeUploader"; }

    // Reads the journal, keeping only its well-formed entries.
    void load();
    // The journal as held: key -> {level_id, milliseconds, course_revision, fingerprint,
    // api_url, owner}.
    const engine::Json &pending() const { return _pending; }

    // Journals the time of a finished run when it may go online and beats what is already
    // waiting or was accepted in this run; the status line says which it was.
    void queue_completed(const engine::Json &level, double elapsed);
    // Lifts the rest of the current player's times and starts their uploads.
    void sync_pending();
    // Starts the uploads that may start now.
    void retry_pending();

    // The status line of the current player's latest time of the level, or {}.
    engine::Json sync_state(const std::string &level_id) const;
    // An empty `player_id` stands for the current verified player.
    void set_sync_state(const std::string &level_id, std::int64_t milliseconds, engine::Json state,
                        const std::string &player_id = "");

    // The level's Top 10; every failure carries an empty "rows" and says whether to try again.
    engine::Task<CommunityResult> top_times(std::string level_id);

    // The sign-in error code when it is one the player may see, else "".
    static std::string public_error_code(const std::string &code);
    // What a sign-in failure means for a waiting time.
    static std::string auth_explanation(const std::string &error_code, const std::string &fallback);

protected:
    void _enter_tree() override;

private:
    // One upload of a journal entry: the entry's fields plus the context it started in.
    struct Upload {
        engine::Json entry;
        std::uint64_t epoch = 0;
        std::string player_id;
        std::string acknowledged_key;
        std::string pending_key;
        std::string level_id() const;
        std::int64_t milliseconds() const;
    };

    std::int64_t _now_msec() const;
    std::string _current_player() const;
    std::string _key(const std::string &level_id, const std::string &player_id) const;
    void _save_journal();
    engine::Task<void> _flush(std::string worker_key);
    engine::Task<bool> _context_matches(const Upload &record);
    bool _pending_matches(const Upload &record) const;
    void _acknowledge(const Upload &record);
    void _failed(const Upload &record, CommunityResult result, const std::string &stage);
    // `milliseconds` replaces the record's own time in the state (an earlier accepted time).
    void _record_state(const Upload &record, engine::Json state,
                       std::optional<std::int64_t> milliseconds = std::nullopt);
    static bool _target_unavailable(const CommunityResult &result);

    Host _host;
    Storage _storage;
    engine::Json _pending = engine::Json::object();
    bool _save_failed = false;
    // Accepted times of this run, by address, level, player, fingerprint and revision.
    std::map<std::string, std::int64_t> _acknowledged;
    std::map<std::string, std::int64_t> _retry_after;
    std::map<std::string, Upload> _queue;
    std::set<std::string> _workers;
    std::map<std::string, engine::Json> _sync_states;
    engine::Timer *_timer = nullptr;
};

}  // namespace velmora
