// Connects the solo best times with the Play Games leaderboards: which board belongs to each of
// the 37 courses and to the full game (from the services add-on's packaged files), the best times
// each signed-in player set while signed in (play_games_records.cfg, one section per player,
// named by the SHA-256 of the player id), their submission one board at a time with a deadline
// and a retry gate, the world top ten and the platform's own leaderboard screen. Everything that
// reaches the game service goes through AndroidServices. Registered as "LeaderboardService".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/io/json.h"
#include "game/services/android_services.h"

namespace velmora {

class LeaderboardService final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "LeaderboardService";
    static constexpr int TOTAL_LEVELS = 37;
    static constexpr std::string_view RECORDS_PATH = "userdata://play_games_records.cfg";
    static constexpr std::string_view SERVICES_CFG_PATH =
        "assets://addons/velmora_services/services.cfg";
    static constexpr std::string_view LEADERBOARDS_JSON_PATH =
        "assets://addons/velmora_services/leaderboards.json";
    static constexpr std::int64_t SUBMIT_TIMEOUT_MSEC = 30000;
    static constexpr std::int64_t RETRY_GATE_MSEC = 30000;
    static constexpr std::int64_t SUBMIT_INTERVAL_MSEC = 30000;
    static constexpr std::int64_t MAX_RECORD_MSEC = 1000000000000;

    engine::Signal<> changed;
    engine::Signal<std::string> notice;
    engine::Signal<int> privacy_access_requested;
    engine::Signal<int, engine::Json> world_time_submission_finished;

    LeaderboardService();

    // Where the board files are read from at set-up (tests, other deployments).
    void set_board_files(std::string services_cfg, std::string leaderboards_json);

    int completed_count() const;
    double full_game_seconds() const;
    std::int64_t milliseconds_for(int level) const;
    bool available(int level = -1) const;
    bool connected() const;
    engine::Task<TopTimesResult> get_top_times(int level);
    void cancel_top_times();
    void sync_pending_times();
    bool can_open_rankings() const;
    bool connecting() const;
    std::string status_text() const;
    void show_world_rankings(int level = -1);

    // Read-only views for the overlays and tests.
    const std::string &board_id(int level) const;
    using Records = std::map<std::string, std::map<int, std::int64_t>>;
    const Records &owned_records() const { return _records; }
    bool is_submission_pending() const { return _pending.has_value(); }

    static std::string owner_of(const std::string &player_id);
    // Valid: finite, above 0 and below 1e9 s. Milliseconds rounded half away from zero, at least 1.
    static bool is_valid_time(double seconds);
    static std::int64_t to_milliseconds(double seconds);

    const char *class_name() const override { return "LeaderboardService"; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    struct Pending {
        std::int64_t request_id = 0;
        std::string key;
        int board = 0;
        std::int64_t milliseconds = 0;
        std::int64_t deadline = 0;
    };

    AndroidServices *_bridge() const;
    std::int64_t _now_msec() const;
    void _load_records();
    bool _save_records();
    void _load_board_table();
    void _connect_listeners();
    void _record_run(int level, double seconds, const std::string &player_id);
    void _submission_step();
    void _schedule_step();
    void _on_score_result(std::int64_t request_id, bool ok, const std::string &message);

    std::string _services_cfg_path{SERVICES_CFG_PATH};
    std::string _leaderboards_json_path{LEADERBOARDS_JSON_PATH};
    std::array<std::string, TOTAL_LEVELS + 1> _board_ids;
    Records _records;
    std::map<std::string, std::int64_t> _synced;
    std::map<std::string, std::int64_t> _retry_gates;
    std::optional<Pending> _pending;
    std::int64_t _request_counter = 0;
    std::int64_t _next_timer_msec = 0;
    bool _set_up = false;
    bool _step_scheduled = false;
};

}  // namespace velmora
