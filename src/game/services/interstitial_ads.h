// Decides when a full-screen advert comes between courses: counts active play, completed runs,
// restarts, course changes and publications, applies the fixed pacing rules and keeps the
// pacing state across runs in interstitial_cadence.cfg. It shows nothing itself: the platform
// bridge installs the pair that says whether an advert is ready and shows it. Registered as
// "InterstitialAds"; created before the bridge and kept running while the game is paused.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/core/variant.h"
#include "game/core/run_result.h"

namespace velmora {

class InterstitialAds final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "InterstitialAds";
    static constexpr std::string_view SAVE_PATH = "userdata://interstitial_cadence.cfg";
    static constexpr double REQUEST_TIMEOUT_SECONDS = 180.0;
    static constexpr double SAVE_INTERVAL_SECONDS = 30.0;

    // The pacing state, all of it saved. Times are wall-clock seconds.
    struct Cadence {
        static constexpr double FIRST_PLAY_SECONDS = 300.0;
        static constexpr double LATER_PLAY_SECONDS = 240.0;
        static constexpr int COMPLETIONS_REQUIRED = 3;
        static constexpr int RESTARTS_REQUIRED = 4;
        static constexpr int LEVEL_CHANGES_REQUIRED = 3;
        static constexpr double HOUR_SECONDS = 3600.0;
        static constexpr int HOURLY_CAP = 6;
        static constexpr double PUBLICATION_INTERVAL_SECONDS = 600.0;
        static constexpr std::size_t MAX_PUBLICATION_KEYS = 100;

        double active_play_seconds = 0.0;
        int completions_since_automatic = 0;
        int restarts_since_automatic = 0;
        int level_changes_since_automatic = 0;
        bool has_shown_automatic = false;
        bool has_shown_level_ad = false;
        double last_automatic_time = 0.0;
        double last_publication_time = 0.0;
        std::vector<double> impressions;
        std::vector<std::string> publication_keys;

        void prune(double now);
        bool shared_rule(double now);
        bool level_ad_due(double now);
        bool publication_ad_due(double now);
        engine::VariantDictionary to_dictionary() const;
        // Sanitised: bad numbers read as 0, counters capped, lists cleaned; stamps later than
        // `now` are taken as `now`.
        static Cadence from_dictionary(const engine::VariantDictionary &state, double now);
    };

    // Shown (no arguments), closed (no arguments), failed (a message, may be empty).
    using Shown = std::function<void()>;
    using Closed = std::function<void()>;
    using Failed = std::function<void(const std::string &message)>;
    using Availability = std::function<engine::Variant()>;
    using ShowInterstitial = std::function<void(Shown, Closed, Failed)>;

    InterstitialAds();
    ~InterstitialAds() override;

    void set_provider(Availability availability, ShowInterstitial show_interstitial);
    bool is_available() const;
    bool is_request_pending() const { return _request != nullptr; }

    engine::Task<bool> before_level_results(RunResult result, engine::Node *owner_scene);
    engine::Task<bool> before_run_transition(engine::Node *owner_scene, bool restarting);
    engine::Task<bool> after_publication(std::string publication_key, engine::Node *owner);

    const Cadence &cadence() const { return _cadence; }
    // Wall-clock seconds as the pacing compares them.
    double now() const;
    // Writes the whole state; false (with a warning) when the file cannot be written.
    bool save_state();

    const char *class_name() const override { return "InterstitialAds"; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _notification(int what) override;

private:
    struct AdRequest {
        engine::WeakRef<engine::Node> owner_scene;
        bool publication = false;
        bool finished = false;
        bool shown = false;
        bool impression_counted = false;
        engine::Signal<> completed;
        void finish();
    };

    void _load_state();
    bool _owner_in_current_scene(const engine::Node *owner) const;
    bool _valid_run() const;
    std::string _course_key() const;
    bool _may_show() const;
    engine::Task<bool> _show(engine::WeakRef<engine::Node> owner, bool publication);
    void _impression(const std::shared_ptr<AdRequest> &request);

    Cadence _cadence;
    Availability _availability;
    ShowInterstitial _show_interstitial;
    std::shared_ptr<AdRequest> _request;
    bool _foreground = true;
    bool _clock_started = false;
    double _start_unix = 0.0;
    std::uint64_t _start_usec = 0;
    engine::ObjectId _sampled_scene = 0;
    double _sampled_run_time = 0.0;
    engine::ObjectId _last_completion_scene = 0;
    engine::ObjectId _last_transition_scene = 0;
    std::string _last_course_key;
    double _since_save = 0.0;
    bool _loaded = false;
};

}  // namespace velmora
